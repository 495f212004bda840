/*
 * Loads a profile file into one byte buffer and answers lookups with offsets into it. A lookup
 * first finds the section's span, then scans its lines for the key, and only then cuts out the
 * value. Names are converted to the file's encoding before the search and values back to
 * Windows-1252 after it. Waiting writes are merged into the buffer before a section lookup or a
 * commit, since offsets taken earlier would no longer fit.
 */
#include "files/profilefile.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include "files/atomicwrite.h"
#include "files/cp1252.h"
#include "files/profiletext.h"

// The file is kept as its bytes and searched in place; the writes are in profilewrite.cpp.

using namespace profiletext;

namespace {

const QByteArray Utf8Mark("\xEF\xBB\xBF");

} // namespace

ProfileFile::ProfileFile(QString path) : path_(std::move(path)) {
    QFile file(path_);
    if (file.open(QIODevice::ReadOnly)) {
        text_ = file.readAll();
        // A file that cannot be opened or read in full is marked, so that commit() does not
        // replace it with partial text. A missing file is not marked and simply starts empty.
        if (file.error() != QFileDevice::NoError) unreadable_ = true;
    } else if (file.exists()) {
        unreadable_ = true;
    }
    if (text_.startsWith(Utf8Mark)) {
        utf8_ = true;
        start_ = Utf8Mark.size();
    }
}

// A name as the file spells it: trimmed, and in UTF-8 when the file is.
QByteArray ProfileFile::fileName(QByteArrayView name) const {
    const QByteArray trimmed = trimmedBlanks(name).toByteArray();
    return utf8_ ? fromCp1252(trimmed).toUtf8() : trimmed;
}

// The result refers to the one cached section, so the next lookup of another name overwrites it.
// The cache compares names exactly; another letter case only costs a new scan.
const ProfileFile::Section& ProfileFile::findSection(const QByteArray& name) const {
    applyPending();
    if (cacheValid_ && cachedName_ == name) return cached_;

    const char* d = text_.constData();
    const qsizetype size = text_.size();
    Section found;
    for (auto header = nextHeader(d, size, start_, start_); header;
         header = nextHeader(d, size, start_, header->body)) {
        // The header after the match ends the section; without one it runs to the end of the text.
        // Stopping here also means that the first of several sections with the same name is used.
        if (found.header >= 0) {
            found.end = header->lineBegin;
            break;
        }
        if (sameName(d + header->nameBegin, header->nameEnd - header->nameBegin, name)) {
            found.header = header->lineBegin;
            found.body = header->body;
            found.end = size;
        }
    }

    cachedName_ = name;
    cached_ = found;
    cacheValid_ = true;
    return cached_;
}

// The first line with the key wins, even one without "=", whose equals is then -1.
ProfileFile::KeyLine ProfileFile::findKey(const Section& section, const QByteArray& key) const {
    const char* d = text_.constData();
    for (qsizetype pos = section.body; pos < section.end;) {
        const auto [line, name] = parseLine(d, section.end, pos);
        if (name.begin >= 0) {
            if (sameName(d + name.begin, name.end - name.begin, key))
                return KeyLine{line.begin, name.equals, line.end};
        }
        pos = line.next;
    }
    return KeyLine{};
}

// Needs a line that has an "=". Blanks are trimmed before one pair of quotes is removed, so blanks
// inside the quotes survive: for k = " a " the result is a with a blank on each side.
QByteArray ProfileFile::valueOf(const KeyLine& line) const {
    const char* d = text_.constData();
    qsizetype begin = line.equals + 1;
    qsizetype end = line.end;
    while (begin < end && isBlank(d[begin]))
        ++begin;
    while (end > begin && isBlank(d[end - 1]))
        --end;
    if (enclosedInQuotes(d + begin, end - begin)) {
        ++begin;
        --end;
    }
    QByteArray value(d + begin, end - begin);
    return utf8_ ? toCp1252Lossy(QString::fromUtf8(value)) : value;
}

QByteArray ProfileFile::read(const QByteArray& section, const QByteArray& key,
                             const QByteArray& fallback) const {
    const Section& found = findSection(fileName(section));
    if (found.header < 0) return fallback;
    KeyLine line = findKey(found, fileName(key));
    if (line.begin < 0 || line.equals < 0) return fallback;
    return valueOf(line);
}

QList<std::pair<QByteArray, QByteArray>> ProfileFile::entries(const QByteArray& section) const {
    QList<std::pair<QByteArray, QByteArray>> found;
    const Section span = findSection(fileName(section));
    if (span.header < 0) return found;
    const char* d = text_.constData();
    QSet<QByteArray> seen;
    for (qsizetype pos = span.body; pos < span.end;) {
        const auto [line, key] = parseLine(d, span.end, pos);
        if (key.begin >= 0) {
            QByteArray name(d + key.begin, key.end - key.begin);
            const QByteArray foldedName = folded(name.constData(), name.size());
            // The name is marked as seen before its "=" is checked, so a bare "k" line suppresses
            // a later "K=1", just as read() would give the fallback.
            if (!seen.contains(foldedName)) {
                seen.insert(foldedName);
                if (utf8_) name = toCp1252Lossy(QString::fromUtf8(name));
                // A key without "=" holds no value, and hides the later lines of its key.
                if (key.equals >= 0)
                    found.append({name, valueOf(KeyLine{line.begin, key.equals, line.end})});
            }
        }
        pos = line.next;
    }
    return found;
}

std::optional<QString> ProfileFile::commit() {
    applyPending();
    const QString failure = QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(path_);
    // A refused value fails each commit of this handle, while an unreadable file fails it only if
    // something was changed.
    if (refused_ || (changed_ && unreadable_)) return failure;
    if (!changed_) return std::nullopt;
    if (!writeWholeFile(path_, text_)) return failure;
    // Cleared only after a successful write, so a failed commit can be tried again with the same
    // text.
    changed_ = false;
    return std::nullopt;
}
