/*
 * Checks engine names, builds the paths of engine files, and converts an EngineDefinition to and
 * from its sections and keys on disk. Writing and reading go through a ProfileFile and share the
 * same key tables, so a key changed for one changes for the other. The path functions do not check
 * names: isValidEngineName() has to pass first. Counts read from a file go through parseCount(),
 * and the count of extra fields also through a limit, before they drive a loop.
 */
#include "engines/enginefile.h"

#include <QDir>

#include <cstring>

#include "files/cp1252.h"
#include "files/profilefile.h"

namespace {

// Indexed by StandardField, so the order must match the enum: Category is 3 and gives "CATEGORY".
// Renaming a key would make the values in existing files read empty.
constexpr std::array<const char*, StandardFieldCount> FieldKeys{
    "URL", "TITLE", "DESC",    "CATEGORY", "KEYWORDS", "NAME", "EMAIL",  "COMPANY",
    "FAX", "PHONE", "COUNTRY", "ZIP",      "STATE",    "CITY", "ADDRESS"};

// Caps the loop in readEngineOptions(), so that a damaged count cannot cause millions of lookups.
constexpr int MaxFreshFields = 1000;

// Stands for a key that the file lacks: no stored value can hold a line break.
const QByteArray Absent = "\n";

// The added sections are written once they hold something, or when the file has them
// already (a choice turned off must be stored as off). Which keys the file has is asked
// before anything is written: a read between writes costs a pass over the whole file.
class OptionWriter {
  public:
    // Construct it before the first write to the file; the flags are not refreshed afterwards.
    explicit OptionWriter(const ProfileFile& file)
        : hasCharset_(has(file, "Form", "Charset")), hasCaptcha_(has(file, "Form", "Captcha")),
          hasOpenAddPage_(has(file, "Session", "OpenAddPage")),
          hasFreshFields_(has(file, "Session", "FreshFields")) {}

    void write(ProfileFile& file, const EngineOptions& options) const {
        if (!options.charset.isEmpty() || hasCharset_)
            file.write("Form", "Charset", options.charset);
        if (options.captcha || hasCaptcha_)
            file.write("Form", "Captcha", options.captcha ? "1" : "0");
        if (options.openAddPageFirst || hasOpenAddPage_)
            file.write("Session", "OpenAddPage", options.openAddPageFirst ? "1" : "0");
        // The count is written even when it is 0 if the file had one, which switches off any old
        // Fresh keys: readEngineOptions() goes no further than the count.
        if (!options.freshFields.isEmpty() || hasFreshFields_)
            file.write("Session", "FreshFields", QByteArray::number(options.freshFields.size()));
        for (qsizetype i = 0; i < options.freshFields.size(); ++i)
            file.write("Session", "Fresh" + QByteArray::number(i + 1), options.freshFields[i]);
    }

  private:
    static bool has(const ProfileFile& file, const char* section, const char* key) {
        // A key that is present but empty reads as empty, not as Absent, and so counts as there.
        return file.read(section, key, Absent) != Absent;
    }
    bool hasCharset_;
    bool hasCaptcha_;
    bool hasOpenAddPage_;
    bool hasFreshFields_;
};

// Adds one to the decimal number in `digits`, which has room for one digit more.
void countUp(char* digits, qsizetype& length) {
    qsizetype at = length - 1;
    // Trailing nines become zeros and the carry moves left: "199" turns into "100" here, and the
    // step below makes it "200".
    while (at >= 0 && digits[at] == '9')
        digits[at--] = '0';
    if (at >= 0) {
        ++digits[at];
    } else {
        // The digits were all nines and are now all zeros, so a leading 1 and one more zero give
        // the next number: "99" went to "00" and becomes "100".
        digits[0] = '1';
        digits[length++] = '0';
    }
}

// Characters that Windows forbids in file names, besides the control characters.
constexpr char ForbiddenInFileNames[] = "\\/:*?\"<>|";

// Bytes that Windows-1252 leaves unassigned read as C1 control characters.
bool isControl(unsigned char c) {
    // Takes an unsigned char because a plain char may be signed: bytes from 0x80 up would then be
    // negative and pass the first test.
    return c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

} // namespace

const char* standardFieldKey(StandardField field) {
    return FieldKeys[static_cast<int>(field)];
}

QString dataDirectory(const QString& baseDir) {
    return baseDir + QDir::separator() + "data";
}

QString cataloguePath(const QString& baseDir) {
    return dataDirectory(baseDir) + QDir::separator() + "custeng.tnx";
}

// The name goes in as it is. "custeng" would give the very path of cataloguePath(), and saving
// that engine would overwrite the list.
QString definitionPath(const QString& baseDir, const QByteArray& engineName) {
    return dataDirectory(baseDir) + QDir::separator() + fromCp1252(engineName) + ".tnx";
}

bool isValidEngineName(const QByteArray& engineName) {
    if (engineName == "." || engineName == ".." || engineName.toLower() == "custeng") return false;
    // isControl() has to come first: strchr() also finds the terminating zero, so a zero byte
    // would otherwise count as a listed character.
    for (const char c : engineName)
        if (isControl(static_cast<unsigned char>(c)) || std::strchr(ForbiddenInFileNames, c))
            return false;
    return true;
}

namespace {

// Why a name that isValidEngineName() refuses cannot be an engine's.
QString refusalReason(const QByteArray& engineName) {
    if (engineName == "." || engineName == "..")
        return QStringLiteral("it names a folder, not a file");
    if (engineName.toLower() == "custeng")
        return QStringLiteral("custeng is the name of the list of saved engines");
    // Reports the first offending character. Line breaks and tabs come before the general control
    // test to get a readable wording; others appear in hex, such as 0x07.
    for (const char c : engineName) {
        if (c == '\r' || c == '\n') return QStringLiteral("it may not hold a line break");
        if (c == '\t') return QStringLiteral("it may not hold a tab");
        if (isControl(static_cast<unsigned char>(c)))
            return QStringLiteral("it may not hold the control character %1")
                .arg(QStringLiteral("0x%1").arg(int(static_cast<unsigned char>(c)), 2, 16,
                                                QLatin1Char('0')));
        if (std::strchr(ForbiddenInFileNames, c))
            return QStringLiteral("it may not hold the character %1").arg(QLatin1Char(c));
    }
    // Reached for a name that has nothing wrong with it; invalidEngineNameMessage() then ends the
    // sentence without a reason.
    return {};
}

} // namespace

QString invalidEngineNameMessage(const QByteArray& engineName) {
    const QString name =
        '\'' + fromCp1252(engineName) + QStringLiteral("' is not a valid engine name");
    const QString reason = refusalReason(engineName);
    return reason.isEmpty() ? name + '.' : name + QStringLiteral(": ") + reason + '.';
}

QString unencodableEngineNameMessage(const QString& typed) {
    // Goes by UTF-16 units, so a character outside the basic plane arrives as two surrogates. Half
    // of one cannot be shown, hence the general wording.
    for (const QChar c : typed)
        if (!toCp1252(QString(c)))
            return QStringLiteral("'%1' is not a valid engine name: it may not hold the "
                                  "character %2.")
                .arg(typed, c.isSurrogate() ? QStringLiteral("beyond Windows-1252") : QString(c));
    return invalidEngineNameMessage(toCp1252Lossy(typed));
}

std::optional<int> parseCount(const QByteArray& text) {
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Covers both an empty text and a lone sign.
    if (pos == text.size()) return std::nullopt;
    qint64 value = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Stopping here keeps the next multiplication far from overflowing. The one extra value,
        // 2147483648, is let through because "-2147483648" is valid; without the minus sign the
        // range test below refuses it.
        if (value > qint64(INT_MAX) + 1) return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > INT_MAX || value < INT_MIN) return std::nullopt;
    return int(value);
}

QString invalidCountMessage(const QByteArray& value) {
    return '\'' + fromCp1252(value) + QStringLiteral("' is not a valid integer value");
}

// "a,b,c" gives "a" and "b,c". Without a comma, `name` and `value` keep what they held.
bool SplitExtraEntry(const QByteArray& entry, QByteArray& name, QByteArray& value) {
    const qsizetype comma = entry.indexOf(',');
    if (comma < 0) return false;
    name = entry.left(comma);
    value = entry.mid(comma + 1);
    return true;
}

QByteArray extraFieldName(const QByteArray& entry) {
    QByteArray name;
    QByteArray value;
    return SplitExtraEntry(entry, name, value) ? name : entry;
}

bool namesNoPage(QByteArrayView address) {
    const QByteArrayView text = address.trimmed();
    return text.isEmpty() || text.compare("http://", Qt::CaseInsensitive) == 0 ||
           text.compare("https://", Qt::CaseInsensitive) == 0;
}

std::optional<int> extraFieldCount(const QByteArray& text, QString& error) {
    const std::optional<int> count = parseCount(text);
    if (!count)
        error = invalidCountMessage(text);
    else if (*count > MaxExtraFields)
        error = '\'' + fromCp1252(text) + QStringLiteral("' is too large a number of extra fields");
    else
        return count;
    return std::nullopt;
}

std::optional<QString> writeEngineDefinition(const QString& path, const EngineDefinition& engine) {
    // One handle and one commit: the file is read once and written whole.
    ProfileFile file(path);
    // Must stand before the writes below, since it records which optional keys the file already
    // has.
    const OptionWriter options(file);
    size_t extraBytes = 0;
    for (const QByteArray& extra : engine.extraFields)
        extraBytes += size_t(extra.size()) + 16;
    file.expectWrites(size_t(engine.extraFields.size()) + 256, extraBytes + 16 * 1024);
    file.expectDistinctKeys(); // every key below is written once
    file.write("SITE", "SITENAME", engine.name);
    file.write("SITE", "URL", engine.addUrl);
    file.write("SITE", "METHOD", engine.method);
    file.write("SITE", "ACTION", engine.action);
    for (int i = 0; i < StandardFieldCount; ++i)
        file.write("FIELDS", FieldKeys[i], engine.fields[i]);
    for (int i = 0; i < Categories::Count; ++i)
        file.write("Categories", Categories::keyText(i), engine.categories[i]);
    file.write("ExtraFields", "extrafields", QByteArray::number(engine.extraFields.size()));
    // An engine may have very many extra fields: their keys are spelt in place, the number
    // counted up digit by digit.
    const QByteArrayView extraSection("ExtraFields");
    // The "0" is only a start value: countUp() runs before each write, so the first key is
    // "extra1". The digits begin at offset 5, right after "extra".
    char extraKey[32] = "extra0";
    qsizetype digits = 1;
    for (const QByteArray& extra : engine.extraFields) {
        countUp(extraKey + 5, digits);
        file.write(extraSection, QByteArrayView(extraKey, 5 + digits), extra);
    }
    options.write(file, engine.options);
    return file.commit();
}

QMap<int, QByteArray> storedExtraFields(const ProfileFile& file) {
    QMap<int, QByteArray> extras;
    for (const auto& [key, value] : file.entries("ExtraFields")) {
        if (key.size() <= 5 || key.left(5).toLower() != "extra") continue;
        const QByteArray digits = key.mid(5);
        // This also drops the count's own key, "extrafields", whose sixth character is a letter.
        if (digits[0] < '1' || digits[0] > '9')
            continue; // "Extra" followed by a number never has a sign or a leading zero
        // Keys differing only in letter case, such as "Extra2" and "extra2", share a number, and
        // the later one replaces the earlier.
        if (auto number = parseCount(digits)) extras.insert(*number, value);
    }
    return extras;
}

EngineOptions readEngineOptions(const ProfileFile& file) {
    EngineOptions options;
    options.charset = file.read("Form", "Charset", {}).trimmed();
    options.captcha = file.read("Form", "Captcha", "0").trimmed() == "1";
    options.openAddPageFirst = file.read("Session", "OpenAddPage", "0").trimmed() == "1";
    const int fresh = parseCount(file.read("Session", "FreshFields", "0")).value_or(0);
    // A negative count gives no rounds. Empty names are skipped, so the list may be shorter than
    // the count.
    for (int i = 1; i <= qBound(0, fresh, MaxFreshFields); ++i)
        if (QByteArray name = file.read("Session", "Fresh" + QByteArray::number(i), {});
            !name.isEmpty())
            options.freshFields.append(name);
    return options;
}

std::optional<QString> readEngineDefinition(const QString& path, EngineDefinition& engine) {
    const ProfileFile file(path);
    // Filled separately and moved to `engine` at the end, so that a bad count leaves the caller's
    // definition whole.
    EngineDefinition read;
    read.name = file.read("SITE", "SITENAME", {});
    read.addUrl = file.read("SITE", "URL", {});
    read.method = file.read("SITE", "METHOD", {});
    read.action = file.read("SITE", "ACTION", {});
    for (int i = 0; i < StandardFieldCount; ++i)
        read.fields[i] = file.read("FIELDS", FieldKeys[i], {});
    for (int i = 0; i < Categories::Count; ++i)
        read.categories[i] = file.read("Categories", Categories::keyText(i), {});

    const QByteArray countText = file.read("ExtraFields", "extrafields", "0");
    QString countError;
    const std::optional<int> count = extraFieldCount(countText, countError);
    if (!count) return countError;
    const QMap<int, QByteArray> stored = storedExtraFields(file);
    // The stored count decides: with a count of 3 and only Extra1, Extra3 and Extra4 stored, the
    // list has three entries, the second one empty, and Extra4 is left out.
    for (int i = 1; i <= *count; ++i)
        read.extraFields.append(stored.value(i)); // a missing one reads empty
    read.options = readEngineOptions(file);
    engine = std::move(read);
    return std::nullopt;
}
