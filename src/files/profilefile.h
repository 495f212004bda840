#pragma once
// Profile (INI) files: values read and written by section and key, one atomic write per handle.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// A handle serves one sequence of reads and writes. It reads the file once, when created;
// writes change the handle's copy, and commit() puts the whole file on disk in one step.
// Section and key names match without regard to ASCII letter case.
class ProfileFile {
  public:
    explicit ProfileFile(QString path);

    const QString& path() const { return path_; }

    // The value, or `fallback` when the file, the section or the key is missing.
    // A key present with an empty value gives the empty text.
    QByteArray read(const QByteArray& section, const QByteArray& key,
                    const QByteArray& fallback) const;

    // Replaces the value where the key stands, or adds the key (and its section).
    void write(const QByteArray& section, const QByteArray& key, const QByteArray& value);

    // Writes the file whole and atomically when anything was written. Returns the message
    // "Unable to write to PATH" on failure, when the file is left exactly as it was.
    [[nodiscard]] std::optional<QString> commit();

    // The keys of the section in file order with their values as read() gives them; of
    // repeated keys only the first. Empty without the section.
    QList<std::pair<QByteArray, QByteArray>> entries(const QByteArray& section) const;

  private:
    // Where a section lies in text_: its header line, its first key line and its end.
    struct Section {
        qsizetype header = -1; // -1: no such section
        qsizetype body = 0;
        qsizetype end = 0;
    };
    // A key line of a section.
    struct KeyLine {
        qsizetype begin = -1; // -1: no such key
        qsizetype equals = 0;
        qsizetype end = 0; // where its line break starts
    };

    QByteArray fileName(const QByteArray& name) const;
    const Section& findSection(const QByteArray& name) const;
    KeyLine findKey(const Section& section, const QByteArray& key,
                    qsizetype* afterLastKey = nullptr) const;
    QByteArray valueOf(const KeyLine& line) const;

    QString path_;
    QByteArray text_;         // the file's bytes, with the writes applied
    qsizetype start_ = 0;     // where the lines begin, after a byte-order mark
    bool utf8_ = false;       // the file began with a UTF-8 byte-order mark
    bool unreadable_ = false; // the file exists but could not be read: never overwrite it
    bool changed_ = false;
    bool refused_ = false; // a value that a profile file cannot hold was written

    // The last section looked up: a load reads many keys of one section.
    mutable QByteArray cachedName_;
    mutable Section cached_;
    mutable bool cacheValid_ = false;
};
