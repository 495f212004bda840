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
// Writes that come in the order of the file's key lines are merged as they come: in place
// while each value keeps its length, else into a copy. The others are gathered and applied in
// one pass when next read or committed. Either way writing many keys costs at most about as
// much as copying the file once; commit() puts the whole file on disk in one step. Section
// and key names match without regard to ASCII letter case.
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
    // The writes to follow name no key of a section twice, letter case aside. Then a write
    // that follows the file's key lines cannot belong to an earlier line of its key, and the
    // keys of a section the file lacks can be added as they come.
    void expectDistinctKeys() { distinctKeys_ = true; }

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

    // Where the merge of writes in file order stands: text_ up to mergedUpTo_ is final,
    // with the merged writes, and the next write may go to the section's next key line. Once
    // a value changes length, or a section is added, merged_ holds that final text in place
    // of text_.
    struct Merge {
        bool active = false; // a section has been chosen
        bool adding = false; // the section is one the file lacks, added at its end
        QByteArray section;  // as written
        qsizetype next = 0;  // where the section's next line begins
    };

    QByteArray fileName(QByteArrayView name) const;
    bool writeQuickly(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    bool keepsNextLine(QByteArrayView key, QByteArrayView value);
    bool addLine(QByteArrayView key, QByteArrayView value);
    void addWrite(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    qsizetype pendingSection(QByteArrayView name);
    bool mergeInOrder(QByteArrayView section, QByteArrayView key, QByteArrayView value,
                      bool quoted);
    bool startMergeSection(QByteArrayView section);
    bool startAddedSection(QByteArrayView section);
    void startCopy();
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

    bool distinctKeys_ = false;
    // What expectWrites() announced: room is made when first needed.
    size_t expectedCount_ = 0;
    size_t expectedBytes_ = 0;

    mutable TextBuffer merged_;
    mutable bool copying_ = false; // merged_ is in use
    mutable qsizetype mergedUpTo_ = 0;
    mutable Merge merge_;
    mutable QList<QByteArray> addedSections_; // sections the merge added, as written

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
