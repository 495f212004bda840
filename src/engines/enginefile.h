#pragma once
// Engine definitions on disk: the definition file, the catalogue and where they live.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <array>
#include <optional>

#include "engines/categories.h"

class ProfileFile;

// The fifteen standard fields, in the order the definition file stores them.
enum class StandardField {
    Url,
    Title,
    Desc,
    Category,
    Keywords,
    Name,
    Email,
    Company,
    Fax,
    Phone,
    Country,
    Zip,
    State,
    City,
    Address
};
constexpr int StandardFieldCount = 15;

// The key of a standard field in the "FIELDS" section ("URL", "TITLE", ...).
const char* standardFieldKey(StandardField field);

// Choices added to the definition file after its first sections: each has a section of its
// own at the end of the file, written only once it is set, so a file without them reads and
// behaves as before.
struct EngineOptions {
    QByteArray charset;            // [Form] Charset: the form's own; empty for Windows-1252
    bool openAddPageFirst = false; // [Session] OpenAddPage: a test opens the add page first
    QList<QByteArray> freshFields; // [Session] Fresh1..N: fields whose values the page gives
    bool captcha = false;          // [Form] Captcha: the form asked for one when it was read
    bool operator==(const EngineOptions&) const = default;
};

// One engine as the editor holds it; all text in Windows-1252.
struct EngineDefinition {
    QByteArray name;                                      // SITE/SITENAME
    QByteArray addUrl;                                    // SITE/URL
    QByteArray method;                                    // SITE/METHOD
    QByteArray action;                                    // SITE/ACTION
    std::array<QByteArray, StandardFieldCount> fields;    // indexed by StandardField
    std::array<QByteArray, Categories::Count> categories; // indexed by category index
    QList<QByteArray> extraFields;                        // "name,value" entries
    EngineOptions options;

    QByteArray& field(StandardField f) { return fields[static_cast<int>(f)]; }
    const QByteArray& field(StandardField f) const { return fields[static_cast<int>(f)]; }
    bool operator==(const EngineDefinition&) const = default;
};

// Paths below the base directory.
QString dataDirectory(const QString& baseDir);
QString cataloguePath(const QString& baseDir);
QString definitionPath(const QString& baseDir, const QByteArray& engineName);

// False for a name that cannot be a definition's file name: one that would lead out of the
// data directory ("/", "\\", ".", ".."), one whose file would be the catalogue ("custeng" in
// any letter case), and one holding a control character or a character that Windows forbids
// in file names, since the definitions are shared with the Windows companion program.
bool isValidEngineName(const QByteArray& engineName);
// "'NAME' is not a valid engine name."
QString invalidEngineNameMessage(const QByteArray& engineName);
// The same refusal for a typed name that Windows-1252 cannot hold: it names the first
// character that has no place there, or says it is beyond Windows-1252 when it is not even
// one character of the window's text.
QString unencodableEngineNameMessage(const QString& typed);

// A count as stored in the file: an optional sign and decimal digits, within int range.
std::optional<int> parseCount(const QByteArray& text);
// "'VALUE' is not a valid integer value"
QString invalidCountMessage(const QByteArray& value);

// Splits an extra field's "name,value" entry at its first comma: the name may be empty, the
// value holds the rest, further commas included. False for an empty entry or one without a
// comma, which a submission skips.
bool SplitExtraEntry(const QByteArray& entry, QByteArray& name, QByteArray& value);
// The field an entry names: the text before its first comma, else the whole entry.
QByteArray extraFieldName(const QByteArray& entry);

// True when an address box names no page: empty, or the bare "http://" or "https://" a new
// engine starts with (blanks around it and letter case aside).
bool namesNoPage(QByteArrayView address);

// The stored count of extra fields, or nothing with the message in `error`: a count that is
// not a number, or one larger than the limit, which only a damaged file holds and which
// would make a load or a test fill memory with empty entries.
constexpr int MaxExtraFields = 100000;
std::optional<int> extraFieldCount(const QByteArray& text, QString& error);

// Writes every key of the definition in file order, in one atomic write.
// Returns "Unable to write to PATH" on failure; the file is then left as it was.
[[nodiscard]] std::optional<QString> writeEngineDefinition(const QString& path,
                                                           const EngineDefinition& engine);

// The extra fields a definition file holds, by number: the values of the keys "Extra"
// followed by 1, 2, ..., whatever the count says. Read in one pass over the section.
QMap<int, QByteArray> storedExtraFields(const ProfileFile& file);

// The added choices of a definition file; the defaults for a file without them.
EngineOptions readEngineOptions(const ProfileFile& file);

// Reads a definition as Load Engine does: missing keys read empty, a missing count as 0.
// A count that is not a number gives its message and leaves `engine` untouched.
[[nodiscard]] std::optional<QString> readEngineDefinition(const QString& path,
                                                          EngineDefinition& engine);
