#pragma once
// Profile (INI) files: values read and written by section and key, one atomic write per handle.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/textbuffer.h"

// A handle serves one sequence of reads and writes. It reads the file once, when created.
// Writes that come in the order of the file's key lines are merged into a copy as they come;
// the others are gathered and applied in one pass when next read or committed. Either way
// writing many keys costs about as much as copying the file once; commit() puts the whole
// file on disk in one step. Section and key names match without regard to ASCII letter case.
class ProfileFile {
  public:
    explicit ProfileFile(QString path);

    const QString& path() const { return path_; }

    // The value, or `fallback` when the file, the section or the key is missing, or when the
    // key's first line has no "=". A key present with an empty value gives the empty text.
    QByteArray read(const QByteArray& section, const QByteArray& key,
                    const QByteArray& fallback) const;

    // Replaces the value where the key stands, or adds the key (and its section). The bytes
    // are copied: a caller may pass text it reuses for the next write.
    void write(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    // About `count` writes holding `bytes` of keys and values in all are to follow: room is
    // made once for those that the file does not hold in their order.
    void expectWrites(size_t count, size_t bytes);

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
    // A write not yet applied to text_: its key, as the file spells it, and the form its
    // value takes in the file lie in pendingText_.
    struct PendingWrite {
        qsizetype section; // place in pendingSections_
        qsizetype key;
        qsizetype keyLength;
        qsizetype value;
        qsizetype valueLength;
    };

    // A key line of the section being merged: its trimmed name, its "=" (-1: none) and
    // where its line break starts.
    struct MergeLine {
        qsizetype nameBegin;
        qsizetype nameEnd;
        qsizetype equals;
        qsizetype end;
    };
    // Where the merge of writes in file order stands: merged_ holds text_ up to mergedUpTo_
    // with the merged writes, and the next write may go to lines[next] of `section`.
    struct Merge {
        bool active = false;          // a section has been chosen, and merged_ is in use
        QByteArray section;           // as written
        std::vector<MergeLine> lines; // its key lines, whose keys are all different
        size_t next = 0;
    };

    QByteArray fileName(QByteArrayView name) const;
    void addWrite(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    qsizetype pendingSection(QByteArrayView name);
    bool mergeInOrder(QByteArrayView section, QByteArrayView key, QByteArrayView value,
                      bool quoted);
    bool startMergeSection(QByteArrayView section);
    void finishMerge() const;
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

    mutable TextBuffer merged_;
    mutable qsizetype mergedUpTo_ = 0;
    mutable Merge merge_;

    // Writes not yet applied, in the order made. Their bytes share one buffer, so that a
    // write costs no allocation of its own.
    mutable std::vector<PendingWrite> pending_;
    mutable std::string pendingText_;
    mutable QList<QByteArray> pendingSections_;                // names in the order first written
    mutable QHash<QByteArray, qsizetype> pendingSectionIndex_; // folded name -> place
    mutable qsizetype lastSection_ = -1;                       // the section written last

    // The last section looked up: a load reads many keys of one section.
    mutable QByteArray cachedName_;
    mutable Section cached_;
    mutable bool cacheValid_ = false;
};
