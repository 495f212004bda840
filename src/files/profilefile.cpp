#include "files/profilefile.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "files/atomicwrite.h"
#include "files/cp1252.h"
#include "files/textbuffer.h"

// The file is kept as its bytes and searched in place: a profiles file may hold
// thousands of sections, and a load wants one of them.

namespace {

const QByteArray Utf8Mark("\xEF\xBB\xBF");

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isBreak(char c) {
    return c == '\r' || c == '\n';
}
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool sameName(const char* text, qsizetype length, QByteArrayView name) {
    if (length != name.size()) return false;
    if (std::memcmp(text, name.data(), size_t(length)) == 0) return true; // spelt alike, as usual
    for (qsizetype i = 0; i < length; ++i) {
        if (lowerAscii(text[i]) != lowerAscii(name[i])) return false;
    }
    return true;
}

QByteArrayView trimmedBlanks(QByteArrayView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Hands the text to `take` eight bytes at a time until it returns true, the last eight
// overlapping the ones before; a shorter text comes as one word padded with zero bytes.
// Every name and value of a save passes here, and bytes one at a time cost too much.
template <typename Take> bool anyWord(const char* d, qsizetype size, Take take) {
    quint64 word = 0;
    if (size < 8) {
        for (qsizetype i = 0; i < size; ++i)
            word = word << 8 | static_cast<unsigned char>(d[i]);
        return take(word);
    }
    for (qsizetype i = 0; i + 8 < size; i += 8) {
        std::memcpy(&word, d + i, 8);
        if (take(word)) return true;
    }
    std::memcpy(&word, d + size - 8, 8);
    return take(word);
}

constexpr quint64 Ones = 0x0101010101010101ull;

// The high bit of each byte of the word that is `c`, and maybe of bytes after such a byte:
// the lowest bit set is always exact.
quint64 bytesEqual(quint64 word, char c) {
    const quint64 x = word ^ (Ones * static_cast<unsigned char>(c));
    return (x - Ones) & ~x & (Ones * 0x80);
}

quint64 breaksIn(quint64 word) {
    return bytesEqual(word, '\r') | bytesEqual(word, '\n');
}

bool holdsBreak(quint64 word) {
    return breaksIn(word) != 0;
}

// Whether the text holds a line break, or with `equalsToo` an "=".
bool holdsBreak(QByteArrayView text, bool equalsToo = false) {
    return anyWord(text.data(), text.size(), [equalsToo](quint64 word) {
        return holdsBreak(word) || (equalsToo && bytesEqual(word, '='));
    });
}

// A hash of a key name within a section that ignores ASCII letter case, like sameName().
// It may also match a few other characters that differ in bit 5; sameName() decides.
quint32 foldedHash(qsizetype section, const char* text, qsizetype length) {
    quint64 hash = (quint64(length) ^ quint64(section) << 32) * 0x9E3779B97F4A7C15ull;
    anyWord(text, length, [&hash](quint64 word) {
        hash = (hash ^ (word | Ones * 0x20)) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
        return false;
    });
    hash *= 0xC4CEB9FE1A85EC53ull;
    return quint32(hash ^ (hash >> 29));
}

bool enclosedInQuotes(const char* text, qsizetype length) {
    return length >= 2 && (text[0] == '"' || text[0] == '\'') && text[length - 1] == text[0];
}

// A value that a plain line would change on the way back is stored inside double quotes.
bool needsQuotes(QByteArrayView value) {
    return !value.isEmpty() && (isBlank(value.front()) || isBlank(value.back()) ||
                                enclosedInQuotes(value.data(), value.size()));
}

// One line of the text: [begin, end) without its line break, `next` after it.
struct Line {
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

// The first line break at or after `pos`, or with `equalsToo` the first "=" or line break;
// `size` when there is none. Eight bytes at a time: files are large.
qsizetype findBreak(const char* d, qsizetype size, qsizetype pos, bool equalsToo) {
    for (quint64 word; pos + 8 <= size; pos += 8) {
        std::memcpy(&word, d + pos, 8);
        const quint64 found = breaksIn(word) | (equalsToo ? bytesEqual(word, '=') : 0);
        if (found) {
            if constexpr (std::endian::native == std::endian::little)
                return pos + std::countr_zero(found) / 8;
            break;
        }
    }
    while (pos < size && !isBreak(d[pos]) && !(equalsToo && d[pos] == '='))
        ++pos;
    return pos;
}

// The line from `begin` whose break starts at `end`.
Line lineEndingAt(const char* d, qsizetype size, qsizetype begin, qsizetype end) {
    qsizetype next = end;
    if (next < size) next += (d[next] == '\r' && next + 1 < size && d[next + 1] == '\n') ? 2 : 1;
    return Line{begin, end, next};
}

Line lineAt(const char* d, qsizetype size, qsizetype pos) {
    return lineEndingAt(d, size, pos, findBreak(d, size, pos, false));
}

// The key of a key line: its trimmed name [begin, end) and where its "=" stands, -1 for
// a line without one (a key that holds no value). begin is -1 for blank lines and comments.
struct KeyName {
    qsizetype begin = -1;
    qsizetype end = 0;
    qsizetype equals = -1;
};

struct ParsedLine {
    Line line;
    KeyName key;
};

// The line at `pos` and its key, in one pass over its bytes.
ParsedLine parseLine(const char* d, qsizetype size, qsizetype pos) {
    qsizetype begin = pos;
    while (begin < size && isBlank(d[begin]))
        ++begin;
    if (begin == size || isBreak(d[begin]) || d[begin] == ';')
        return {lineEndingAt(d, size, pos, findBreak(d, size, begin, false)), {}};
    const qsizetype stop = findBreak(d, size, begin, true);
    const bool equals = stop < size && d[stop] == '=';
    qsizetype end = stop;
    while (end > begin && isBlank(d[end - 1]))
        --end;
    const qsizetype lineEnd = equals ? findBreak(d, size, stop + 1, false) : stop;
    return {lineEndingAt(d, size, pos, lineEnd), KeyName{begin, end, equals ? stop : -1}};
}

QByteArray folded(const char* text, qsizetype length) {
    QByteArray name(text, length);
    for (char& c : name)
        c = lowerAscii(c);
    return name;
}

// Folds into a buffer kept between calls, so that looking up many names allocates nothing.
const QByteArray& foldedInto(QByteArray& buffer, const char* text, qsizetype length) {
    buffer.resize(length);
    char* out = buffer.data();
    for (qsizetype i = 0; i < length; ++i)
        out[i] = lowerAscii(text[i]);
    return buffer;
}

// Open addressing over numbered names (writes, or key lines), made once at the size it
// needs. A slot keeps its name's hash beside the number, so that a probe rarely has to look
// at a name.
class KeyTable {
  public:
    explicit KeyTable(qsizetype count)
        : slots_(std::bit_ceil(size_t(count) * 2 + 2)), mask_(slots_.size() - 1) {}

    // Fetched a few names ahead of use: a large table is far out of the cache.
    void prefetch(quint32 hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

    // The number for which `matches` holds, or -1.
    template <typename Matches> qint32 find(quint32 hash, Matches matches) const {
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.number < 0 || (slot.hash == hash && matches(slot.number))) return slot.number;
        }
    }

    // As find(), but when there is no such number, `number` goes in and -1 comes out.
    template <typename Matches> qint32 insert(quint32 hash, qint32 number, Matches matches) {
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            Slot& slot = slots_[at];
            if (slot.number < 0) {
                slot = Slot{hash, number};
                return -1;
            }
            if (slot.hash == hash && matches(slot.number)) return slot.number;
        }
    }

  private:
    struct Slot {
        quint32 hash = 0;
        qint32 number = -1;
    };
    std::vector<Slot> slots_;
    size_t mask_;
};

// A section header: a line whose first character other than blanks is "[" and that holds a
// "]" after it. The name runs to the last "]" of the line.
struct Header {
    qsizetype lineBegin;
    qsizetype body; // the line after it
    qsizetype nameBegin;
    qsizetype nameEnd;
};

// The first header at or after `pos`. Only the brackets are looked at, never the lines
// between them.
std::optional<Header> nextHeader(const char* d, qsizetype size, qsizetype start, qsizetype pos) {
    while (pos < size) {
        const void* hit = std::memchr(d + pos, '[', size_t(size - pos));
        if (!hit) return std::nullopt;
        const qsizetype bracket = static_cast<const char*>(hit) - d;
        qsizetype lineBegin = bracket;
        while (lineBegin > start && isBlank(d[lineBegin - 1]))
            --lineBegin;
        if (lineBegin > start && !isBreak(d[lineBegin - 1])) {
            pos = bracket + 1;
            continue;
        }
        const Line line = lineAt(d, size, bracket);
        qsizetype nameEnd = line.end;
        while (nameEnd > bracket + 1 && d[nameEnd - 1] != ']')
            --nameEnd;
        if (nameEnd == bracket + 1) { // no "]": a key line of the section it stands in
            pos = line.next;
            continue;
        }
        --nameEnd;
        qsizetype nameBegin = bracket + 1;
        while (nameBegin < nameEnd && isBlank(d[nameBegin]))
            ++nameBegin;
        while (nameEnd > nameBegin && isBlank(d[nameEnd - 1]))
            --nameEnd;
        return Header{lineBegin, line.next, nameBegin, nameEnd};
    }
    return std::nullopt;
}

// Whether no two of the key lines have the same name, letter case aside. The hashes are
// taken first so that the table, larger than the cache for a big section, is fetched ahead.
template <typename KeyLines> bool keysDistinct(const char* d, const KeyLines& lines) {
    if (lines.size() > size_t(std::numeric_limits<qint32>::max())) return false;
    const qint32 count = qint32(lines.size());
    auto nameOf = [&](qint32 i) {
        return QByteArrayView(d + lines[size_t(i)].nameBegin,
                              lines[size_t(i)].nameEnd - lines[size_t(i)].nameBegin);
    };
    std::vector<quint32> hashes(lines.size());
    for (qint32 i = 0; i < count; ++i)
        hashes[size_t(i)] = foldedHash(0, nameOf(i).data(), nameOf(i).size());
    KeyTable table(count);
    constexpr qint32 Ahead = 8;
    for (qint32 i = 0; i < count; ++i) {
        if (i + Ahead < count) table.prefetch(hashes[size_t(i + Ahead)]);
        const QByteArrayView name = nameOf(i);
        const auto same = [&](qint32 earlier) {
            return sameName(name.data(), name.size(), nameOf(earlier));
        };
        if (table.insert(hashes[size_t(i)], i, same) >= 0) return false;
    }
    return true;
}

} // namespace

ProfileFile::ProfileFile(QString path) : path_(std::move(path)) {
    QFile file(path_);
    if (file.open(QIODevice::ReadOnly)) {
        text_ = file.readAll();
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

const ProfileFile::Section& ProfileFile::findSection(const QByteArray& name) const {
    applyPending();
    if (cacheValid_ && cachedName_ == name) return cached_;

    const char* d = text_.constData();
    const qsizetype size = text_.size();
    Section found;
    for (auto header = nextHeader(d, size, start_, start_); header;
         header = nextHeader(d, size, start_, header->body)) {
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

void ProfileFile::write(QByteArrayView section, QByteArrayView key, QByteArrayView value) {
    const QByteArrayView sectionName = trimmedBlanks(section);
    const QByteArrayView keyName = trimmedBlanks(key);
    // A UTF-8 file holds names and values converted; others hold the bytes as given.
    if (utf8_)
        addWrite(fromCp1252(sectionName.toByteArray()).toUtf8(),
                 fromCp1252(keyName.toByteArray()).toUtf8(),
                 fromCp1252(value.toByteArray()).toUtf8());
    else
        addWrite(sectionName, keyName, value);
}

void ProfileFile::addWrite(QByteArrayView section, QByteArrayView key, QByteArrayView value) {
    // Names and values are single lines, and a key name ends at the first "=".
    if (holdsBreak(value) || holdsBreak(section) || holdsBreak(key, true) || key.isEmpty() ||
        key.front() == '[' || key.front() == ';') {
        refused_ = true;
        return;
    }
    if (pending_.size() == size_t(std::numeric_limits<qint32>::max()))
        applyPending(); // the writes of one apply are numbered in 31 bits
    changed_ = true;
    const bool quoted = needsQuotes(value);
    if (pending_.empty() && mergeInOrder(section, key, value, quoted)) return;

    PendingWrite& added = pending_.emplace_back();
    added.section = pendingSection(section);
    added.key = qsizetype(pendingText_.size());
    added.keyLength = key.size();
    pendingText_.append(key.data(), size_t(key.size()));
    added.value = qsizetype(pendingText_.size());
    if (quoted) pendingText_ += '"';
    pendingText_.append(value.data(), size_t(value.size()));
    if (quoted) pendingText_ += '"';
    added.valueLength = qsizetype(pendingText_.size()) - added.value;
}

qsizetype ProfileFile::pendingSection(QByteArrayView name) {
    // Writes come in runs of one section: only a change of section is looked up.
    if (lastSection_ >= 0 && sameName(name.data(), name.size(), pendingSections_[lastSection_]))
        return lastSection_;
    const QByteArray key = folded(name.data(), name.size());
    qsizetype at = pendingSectionIndex_.value(key, -1);
    if (at < 0) {
        at = pendingSections_.size();
        pendingSectionIndex_.insert(key, at);
        pendingSections_.append(name.toByteArray());
    }
    lastSection_ = at;
    return at;
}

bool ProfileFile::mergeInOrder(QByteArrayView section, QByteArrayView key, QByteArrayView value,
                               bool quoted) {
    if ((!merge_.active || !sameName(section.data(), section.size(), merge_.section)) &&
        !startMergeSection(section))
        return false;
    if (merge_.next == merge_.lines.size()) return false; // a key the section lacks
    const MergeLine& line = merge_.lines[merge_.next];
    const char* d = text_.constData();
    if (!sameName(d + line.nameBegin, line.nameEnd - line.nameBegin, key)) return false;
    const qsizetype kept = (line.equals >= 0 ? line.equals + 1 : line.nameEnd) - mergedUpTo_;
    merged_.append(d + mergedUpTo_, kept);
    if (line.equals < 0) merged_.append('=');
    if (quoted) merged_.append('"');
    merged_.append(value);
    if (quoted) merged_.append('"');
    mergedUpTo_ = line.end;
    ++merge_.next;
    return true;
}

// Moves the merge on to the first section of the name, unless the merge has passed it
// already. A section in which a key repeats is left to the pending writes: there a write
// belongs to the key's first line, which the merge, going line by line, may have passed.
bool ProfileFile::startMergeSection(QByteArrayView section) {
    const char* d = text_.constData();
    const qsizetype size = text_.size();
    qsizetype body = -1;
    qsizetype end = size;
    for (auto header = nextHeader(d, size, start_, start_); header;
         header = nextHeader(d, size, start_, header->body)) {
        if (body >= 0) {
            end = header->lineBegin;
            break;
        }
        if (sameName(d + header->nameBegin, header->nameEnd - header->nameBegin, section))
            body = header->body;
    }
    if (body < mergedUpTo_) return false;

    std::vector<MergeLine> lines;
    for (qsizetype pos = body; pos < end;) {
        const auto [line, name] = parseLine(d, end, pos);
        if (name.begin >= 0) lines.push_back({name.begin, name.end, name.equals, line.end});
        pos = line.next;
    }
    if (!keysDistinct(d, lines)) return false;

    if (!merge_.active) {
        merged_ = TextBuffer(size + size / 8 + 64);
        merge_.active = true;
    }
    merge_.section = section.toByteArray();
    merge_.lines = std::move(lines);
    merge_.next = 0;
    return true;
}

void ProfileFile::finishMerge() const {
    if (!merge_.active) return;
    merged_.append(text_.constData() + mergedUpTo_, text_.size() - mergedUpTo_);
    text_ = merged_.take();
    mergedUpTo_ = 0;
    merge_ = Merge();
    cacheValid_ = false;
}

void ProfileFile::applyPending() const {
    finishMerge();
    if (pending_.empty()) return;
    const char* d = text_.constData();
    const qsizetype size = text_.size();
    const char* p = pendingText_.data();
    const qint32 count = qint32(pending_.size());
    const qsizetype sectionCount = pendingSections_.size();

    auto sameKey = [&](qint32 write, qsizetype section, const char* name, qsizetype length) {
        const PendingWrite& w = pending_[size_t(write)];
        return w.section == section &&
               sameName(name, length, QByteArrayView(p + w.key, w.keyLength));
    };

    // One entry per section and key: its first write, holding the value written last. The
    // hashes come first so that the table can be fetched a few writes ahead.
    std::vector<quint32> hashes(static_cast<size_t>(count));
    for (qint32 i = 0; i < count; ++i) {
        const PendingWrite& w = pending_[size_t(i)];
        hashes[size_t(i)] = foldedHash(w.section, p + w.key, w.keyLength);
    }
    KeyTable table(count);
    std::vector<qsizetype> firstOfSection(sectionCount + 1, 0);
    constexpr qint32 Ahead = 8;
    for (qint32 i = 0; i < count; ++i) {
        if (i + Ahead < count) table.prefetch(hashes[size_t(i + Ahead)]);
        PendingWrite& w = pending_[size_t(i)];
        const qint32 entry = table.insert(hashes[size_t(i)], i, [&](qint32 earlier) {
            return sameKey(earlier, w.section, p + w.key, w.keyLength);
        });
        if (entry < 0) {
            ++firstOfSection[w.section + 1];
        } else {
            pending_[size_t(entry)].value = w.value;
            pending_[size_t(entry)].valueLength = w.valueLength;
            w.keyLength = -1; // merged into the entry
        }
    }
    for (qsizetype s = 0; s < sectionCount; ++s)
        firstOfSection[s + 1] += firstOfSection[s];
    // The entries by section, each section's in the order first written.
    std::vector<qint32> entries(firstOfSection[sectionCount]);
    {
        std::vector<qsizetype> next(firstOfSection.begin(), firstOfSection.end() - 1);
        for (qint32 i = 0; i < count; ++i)
            if (pending_[size_t(i)].keyLength >= 0)
                entries[next[pending_[size_t(i)].section]++] = i;
    }

    qsizetype reserve = size + qsizetype(pendingText_.size()) + 3 * qsizetype(count) + 4;
    for (const QByteArray& name : pendingSections_)
        reserve += name.size() + 4;
    TextBuffer out(reserve);
    auto appendLine = [&](const PendingWrite& w) {
        out.append(p + w.key, w.keyLength);
        out.append("=", 1);
        out.append(p + w.value, w.valueLength);
        out.append("\r\n", 2);
    };

    // Each entry replaces the value of its key's first line in the first section of its
    // name; the keys that section lacks follow its last key.
    std::vector<char> placed(static_cast<size_t>(count), 0);
    std::vector<char> inFile(sectionCount, 0);
    QByteArray foldBuffer;
    qsizetype copied = 0; // text_ up to here is in out
    for (auto header = nextHeader(d, size, start_, start_); header;) {
        const auto next = nextHeader(d, size, start_, header->body);
        const qsizetype s = pendingSectionIndex_.value(
            foldedInto(foldBuffer, d + header->nameBegin, header->nameEnd - header->nameBegin), -1);
        if (s >= 0 && !inFile[s]) {
            inFile[s] = 1;
            const qsizetype end = next ? next->lineBegin : size;
            out.append(d + copied, header->body - copied);
            qsizetype afterLastKey = out.size();
            // Keys mostly stand in the order they were written: the section's first entry not
            // yet placed is tried before the table.
            qsizetype expected = firstOfSection[s];
            for (qsizetype pos = header->body; pos < end;) {
                const auto [line, name] = parseLine(d, end, pos);
                qint32 k = -1;
                if (name.begin >= 0) {
                    const char* n = d + name.begin;
                    const qsizetype length = name.end - name.begin;
                    while (expected < firstOfSection[s + 1] && placed[size_t(entries[expected])])
                        ++expected;
                    if (expected < firstOfSection[s + 1] &&
                        sameKey(entries[expected], s, n, length))
                        k = entries[expected];
                    else
                        k = table.find(foldedHash(s, n, length),
                                       [&](qint32 write) { return sameKey(write, s, n, length); });
                    if (k >= 0 && placed[size_t(k)]) k = -1; // a later line of a written key
                }
                if (k >= 0) {
                    placed[size_t(k)] = 1;
                    if (name.equals >= 0) {
                        out.append(d + pos, name.equals + 1 - pos);
                    } else {
                        out.append(d + pos, name.end - pos);
                        out.append("=", 1);
                    }
                    const PendingWrite& w = pending_[size_t(k)];
                    out.append(p + w.value, w.valueLength);
                    out.append(d + line.end, line.next - line.end);
                } else {
                    out.append(d + pos, line.next - pos);
                }
                if (name.begin >= 0) afterLastKey = out.size();
                pos = line.next;
            }
            copied = end;
            // Added lines start on a line of their own, also after a last line without a
            // break; they are appended and then turned to their place.
            const qsizetype tail = out.size();
            for (qsizetype e = firstOfSection[s]; e < firstOfSection[s + 1]; ++e) {
                if (placed[size_t(entries[e])]) continue;
                if (out.size() == tail && afterLastKey > start_ &&
                    !isBreak(out.data()[afterLastKey - 1]))
                    out.append("\r\n", 2);
                appendLine(pending_[size_t(entries[e])]);
            }
            std::rotate(out.data() + afterLastKey, out.data() + tail, out.data() + out.size());
        }
        header = next;
    }
    out.append(d + copied, size - copied);

    // Sections the file lacks follow at its end, each written in one go.
    bool lineStarted = false;
    for (qsizetype s = 0; s < sectionCount; ++s) {
        if (inFile[s]) continue;
        if (!lineStarted && out.size() > start_ && !isBreak(out.back())) out.append("\r\n", 2);
        lineStarted = true;
        out.append("[", 1);
        out.append(pendingSections_[s]);
        out.append("]\r\n", 3);
        for (qsizetype e = firstOfSection[s]; e < firstOfSection[s + 1]; ++e)
            appendLine(pending_[size_t(entries[e])]);
    }

    text_ = out.take();
    pending_.clear();
    pendingText_.clear();
    pendingSections_.clear();
    pendingSectionIndex_.clear();
    lastSection_ = -1;
    cacheValid_ = false;
}

std::optional<QString> ProfileFile::commit() {
    applyPending();
    const QString failure = QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(path_);
    if (refused_ || (changed_ && unreadable_)) return failure;
    if (!changed_) return std::nullopt;
    if (!writeWholeFile(path_, text_)) return failure;
    changed_ = false;
    return std::nullopt;
}
