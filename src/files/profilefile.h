#pragma once
// Profile (INI) files: values read and written by section and key, one atomic write per handle.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// A handle serves one sequence of reads and writes. It reads the file once, when created;
// writes are gathered and applied to the handle's copy in one pass when next read or
// committed, so that writing many keys costs no more than copying the file once; commit()
// puts the whole file on disk in one step. Section and key names match without regard to
// ASCII letter case.
class ProfileFile {
  public:
    explicit ProfileFile(QString path);

    const QString& path() const { return path_; }

    // The value, or `fallback` when the file, the section or the key is missing, or when the
    // key's first line has no "=". A key present with an empty value gives the empty text.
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
        qsizetype equals = 0; // -1: a key line without "=", which holds no value
        qsizetype end = 0;    // where its line break starts
    };
    // Writes not yet applied to text_, by section in the order first written.
    struct PendingSection {
        QByteArray name;
        QList<std::pair<QByteArray, QByteArray>> keys; // name as written, stored form
        QHash<QByteArray, qsizetype> index;            // folded key name -> place in keys
    };

    QByteArray fileName(const QByteArray& name) const;
    const Section& findSection(const QByteArray& name) const;
    KeyLine findKey(const Section& section, const QByteArray& key) const;
    QByteArray valueOf(const KeyLine& line) const;
    // Applies the pending writes to text_ in one pass over the file.
    void applyPending() const;

    QString path_;
    mutable QByteArray text_; // the file's bytes, with the applied writes
    qsizetype start_ = 0;     // where the lines begin, after a byte-order mark
    bool utf8_ = false;       // the file began with a UTF-8 byte-order mark
    bool unreadable_ = false; // the file exists but could not be read: never overwrite it
    bool changed_ = false;
    bool refused_ = false; // a value that a profile file cannot hold was written

    mutable QList<PendingSection> pending_;
    mutable QHash<QByteArray, qsizetype> pendingIndex_; // folded section name -> pending_

    // The last section looked up: a load reads many keys of one section.
    mutable QByteArray cachedName_;
    mutable Section cached_;
    mutable bool cacheValid_ = false;
};
