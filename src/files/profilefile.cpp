#include "files/profilefile.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "files/atomicwrite.h"
#include "files/cp1252.h"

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
    for (qsizetype i = 0; i < length; ++i) {
        if (lowerAscii(text[i]) != lowerAscii(name[i])) return false;
    }
    return true;
}

// A hash of a name within a section that ignores ASCII letter case, like sameName().
size_t foldedHash(qsizetype section, const char* text, qsizetype length) {
    size_t hash = 14695981039346656037ull ^ (size_t(section) * 0x9E3779B97F4A7C15ull);
    for (qsizetype i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(lowerAscii(text[i]))) * 1099511628211ull;
    // Names that differ only in their last characters must still spread over the table.
    hash = (hash ^ (hash >> 33)) * 0xFF51AFD7ED558CCDull;
    hash = (hash ^ (hash >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 33);
}

// A cheaper hash for the same purpose, which may also match a few other characters that differ
// in bit 5; sameName() decides.
size_t quickFoldedHash(const char* text, qsizetype length) {
    quint64 hash = quint64(length) * 0x9E3779B97F4A7C15ull;
    for (; length >= 8; text += 8, length -= 8) {
        quint64 word;
        std::memcpy(&word, text, 8);
        hash = ((hash ^ (word | 0x2020202020202020ull)) * 0xFF51AFD7ED558CCDull);
        hash ^= hash >> 32;
    }
    quint64 word = 0;
    std::memcpy(&word, text, size_t(length));
    hash = (hash ^ (word | 0x2020202020202020ull)) * 0xC4CEB9FE1A85EC53ull;
    return size_t(hash ^ (hash >> 29));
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

// Whether any byte of the word is a CR or an LF.
bool holdsBreak(quint64 word) {
    constexpr quint64 Ones = 0x0101010101010101ull;
    constexpr quint64 Highs = 0x8080808080808080ull;
    const quint64 cr = word ^ (Ones * '\r');
    const quint64 lf = word ^ (Ones * '\n');
    return (((cr - Ones) & ~cr) | ((lf - Ones) & ~lf)) & Highs;
}

// Eight bytes at a time: every value of a save passes here.
bool hasLineBreak(QByteArrayView text) {
    const char* d = text.data();
    qsizetype i = 0;
    for (quint64 word; i + 8 <= text.size(); i += 8) {
        std::memcpy(&word, d + i, 8);
        if (holdsBreak(word)) return true;
    }
    for (; i < text.size(); ++i)
        if (isBreak(d[i])) return true;
    return false;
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

Line lineAt(const char* d, qsizetype size, qsizetype pos) {
    // Eight bytes at a time up to the word that holds the break: files are large.
    qsizetype end = pos;
    for (quint64 word; end + 8 <= size; end += 8) {
        std::memcpy(&word, d + end, 8);
        if (holdsBreak(word)) break;
    }
    while (end < size && !isBreak(d[end]))
        ++end;
    qsizetype next = end;
    if (next < size) next += (d[next] == '\r' && next + 1 < size && d[next + 1] == '\n') ? 2 : 1;
    return Line{pos, end, next};
}

// The key of a key line: its trimmed name [begin, end) and where its "=" stands, -1 for
// a line without one (a key that holds no value). begin is -1 for blank lines and comments.
struct KeyName {
    qsizetype begin = -1;
    qsizetype end = 0;
    qsizetype equals = -1;
};

KeyName keyNameOf(const char* d, const Line& line) {
    qsizetype begin = line.begin;
    while (begin < line.end && isBlank(d[begin]))
        ++begin;
    if (begin == line.end || d[begin] == ';') return {};
    const void* eq = std::memchr(d + begin, '=', size_t(line.end - begin));
    const qsizetype equals = eq ? static_cast<const char*>(eq) - d : -1;
    qsizetype end = eq ? equals : line.end;
    while (end > begin && isBlank(d[end - 1]))
        --end;
    return KeyName{begin, end, equals};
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

// Open addressing over entry numbers, for the pending keys of one apply: made once at the
// size it needs, with no allocation per key.
class KeyTable {
  public:
    explicit KeyTable(qsizetype count)
        : slots_(std::bit_ceil(size_t(count) * 2 + 2), -1), mask_(slots_.size() - 1) {}

    // The slot of the first entry for which `matches` holds, or the empty slot where such an
    // entry belongs.
    template <typename Matches> qsizetype& find(size_t hash, Matches matches) {
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            qsizetype& slot = slots_[at];
            if (slot < 0 || matches(slot)) return slot;
        }
    }

  private:
    std::vector<qsizetype> slots_;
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
        const Line line = lineAt(d, section.end, pos);
        const KeyName name = keyNameOf(d, line);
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
        const Line line = lineAt(d, span.end, pos);
        const KeyName key = keyNameOf(d, line);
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
    QByteArrayView sectionName = trimmedBlanks(section);
    QByteArrayView keyName = trimmedBlanks(key);
    // A UTF-8 file holds names and values converted; others hold the bytes as given.
    QByteArray converted[3];
    if (utf8_) {
        sectionName = converted[0] = fromCp1252(sectionName.toByteArray()).toUtf8();
        keyName = converted[1] = fromCp1252(keyName.toByteArray()).toUtf8();
        value = converted[2] = fromCp1252(value.toByteArray()).toUtf8();
    }
    // Names and values are single lines, and a key name ends at the first "=".
    if (hasLineBreak(value) || hasLineBreak(sectionName) || hasLineBreak(keyName) ||
        keyName.isEmpty() || keyName.contains('=') || keyName.startsWith('[') ||
        keyName.startsWith(';')) {
        refused_ = true;
        return;
    }
    changed_ = true;
    const bool quoted = needsQuotes(value);
    if (pending_.empty() && mergeInOrder(sectionName, keyName, value, quoted)) return;

    PendingWrite& added = pending_.emplace_back();
    added.section = pendingSection(sectionName);
    added.key = pendingText_.size();
    added.keyLength = keyName.size();
    pendingText_ += keyName;
    added.value = pendingText_.size();
    if (quoted) pendingText_ += '"';
    pendingText_ += value;
    if (quoted) pendingText_ += '"';
    added.valueLength = pendingText_.size() - added.value;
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
    const char* d = text_.constData();
    const qsizetype size = text_.size();
    if (!merge_.active || !sameName(section.data(), section.size(), merge_.section)) {
        // The first section of the name, unless the merge has passed it already.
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
        if (!merge_.active) {
            merged_.resize(size + size / 8 + 64);
            mergedSize_ = 0;
            merge_.active = true;
        }
        merge_.section = section.toByteArray();
        merge_.body = body;
        merge_.cursor = body;
        merge_.end = end;
        // Room for a key every 32 bytes, so that a usual section never makes it grow.
        merge_.written.assign(
            std::bit_ceil(size_t(std::clamp<qsizetype>((end - body) / 16, 256, 1 << 24))), 0);
        merge_.writtenCount = 0;
    }
    // The next key line must be the key's first line in the section. The key's place in the
    // table of written keys is fetched while the line is looked at: the table is large.
    const quint32 hash = std::max<quint32>(1, quint32(quickFoldedHash(key.data(), key.size())));
    __builtin_prefetch(merge_.written.data() + (hash & (merge_.written.size() - 1)), 1);
    for (qsizetype pos = merge_.cursor; pos < merge_.end;) {
        const Line line = lineAt(d, merge_.end, pos);
        const KeyName name = keyNameOf(d, line);
        if (name.begin < 0) {
            pos = line.next;
            continue;
        }
        if (!sameName(d + name.begin, name.end - name.begin, key) ||
            !firstWriteOfKey(key, hash, line.begin))
            return false;
        const qsizetype kept = (name.equals >= 0 ? name.equals + 1 : name.end) - mergedUpTo_;
        char* out = mergedRoom(kept + 3 + value.size());
        std::memcpy(out, d + mergedUpTo_, size_t(kept));
        out += kept;
        if (name.equals < 0) *out++ = '=';
        if (quoted) *out++ = '"';
        std::memcpy(out, value.data(), size_t(value.size()));
        out += value.size();
        if (quoted) *out++ = '"';
        mergedSize_ = out - merged_.constData();
        mergedUpTo_ = line.end;
        merge_.cursor = line.next;
        return true;
    }
    return false; // a key the section lacks
}

// Notes a key written by the merge; false when the key was written before, so that this line
// is a later one of the key, which a write must leave alone. Only the keys' hashes are kept,
// in a table small enough to stay in the cache; when a hash was seen before, the section's
// lines up to this one are looked through.
bool ProfileFile::firstWriteOfKey(QByteArrayView key, quint32 hash, qsizetype line) {
    auto place = [&](quint32 entry, bool& seen) -> quint32& {
        const size_t mask = merge_.written.size() - 1;
        for (size_t at = entry & mask;; at = (at + 1) & mask) {
            quint32& slot = merge_.written[at];
            if (slot == 0) return slot;
            seen = seen || slot == entry;
        }
    };
    bool seen = false;
    quint32& slot = place(hash, seen);
    if (seen) {
        const char* d = text_.constData();
        for (qsizetype pos = merge_.body; pos < line;) {
            const Line earlier = lineAt(d, line, pos);
            const KeyName name = keyNameOf(d, earlier);
            if (name.begin >= 0 && sameName(d + name.begin, name.end - name.begin, key))
                return false;
            pos = earlier.next;
        }
    }
    slot = hash;
    if (++merge_.writtenCount * 2 > qsizetype(merge_.written.size())) {
        std::vector<quint32> old(merge_.written.size() * 2, 0);
        old.swap(merge_.written);
        for (const quint32 kept : old)
            if (kept) place(kept, seen) = kept;
    }
    return true;
}

// Room for `count` more bytes after the merged text, which grows as a vector does.
char* ProfileFile::mergedRoom(qsizetype count) const {
    if (mergedSize_ + count > merged_.size())
        merged_.resize(std::max(merged_.size() * 2, mergedSize_ + count));
    return merged_.data() + mergedSize_;
}

void ProfileFile::finishMerge() const {
    if (!merge_.active) return;
    const qsizetype rest = text_.size() - mergedUpTo_;
    std::memcpy(mergedRoom(rest), text_.constData() + mergedUpTo_, size_t(rest));
    merged_.resize(mergedSize_ + rest);
    text_ = std::move(merged_);
    merged_ = QByteArray();
    mergedUpTo_ = 0;
    merge_ = Merge();
    cacheValid_ = false;
}

void ProfileFile::applyPending() const {
    finishMerge();
    if (pending_.empty()) return;
    const char* d = text_.constData();
    const qsizetype size = text_.size();
    const char* p = pendingText_.constData();
    const qsizetype sectionCount = pendingSections_.size();

    // One entry per section and key, in the order first written, holding the value written
    // last. Entries are listed by section.
    KeyTable table(qsizetype(pending_.size()));
    auto lookUp = [&](qsizetype section, const char* name, qsizetype length) -> qsizetype& {
        return table.find(foldedHash(section, name, length), [&](qsizetype entry) {
            const PendingWrite& w = pending_[entry];
            return w.section == section &&
                   sameName(name, length, QByteArrayView(p + w.key, w.keyLength));
        });
    };
    std::vector<qsizetype> firstOfSection(sectionCount + 1, 0);
    for (qsizetype i = 0; i < qsizetype(pending_.size()); ++i) {
        PendingWrite& w = pending_[i];
        qsizetype& entry = lookUp(w.section, p + w.key, w.keyLength);
        if (entry < 0) {
            entry = i;
            ++firstOfSection[w.section + 1];
        } else {
            pending_[entry].value = w.value;
            pending_[entry].valueLength = w.valueLength;
            w.keyLength = -1; // merged into the entry
        }
    }
    for (qsizetype s = 0; s < sectionCount; ++s)
        firstOfSection[s + 1] += firstOfSection[s];
    std::vector<qsizetype> entries(firstOfSection[sectionCount]);
    {
        std::vector<qsizetype> next(firstOfSection.begin(), firstOfSection.end() - 1);
        for (qsizetype i = 0; i < qsizetype(pending_.size()); ++i)
            if (pending_[i].keyLength >= 0) entries[next[pending_[i].section]++] = i;
    }

    // Enough for every write to add a line and every section a header, so the text never
    // moves while it grows.
    qsizetype reserve = size + pendingText_.size() + 3 * qsizetype(pending_.size()) + 4;
    for (const QByteArray& name : pendingSections_)
        reserve += name.size() + 4;
    QByteArray result;
    result.reserve(reserve);
    auto appendLine = [&](const PendingWrite& w) {
        result.append(p + w.key, w.keyLength);
        result += '=';
        result.append(p + w.value, w.valueLength);
        result += "\r\n";
    };

    // Each write replaces the value of its key's first line in the first section of its
    // name; the keys that section lacks follow its last key.
    std::vector<char> placed(pending_.size(), 0);
    std::vector<char> inFile(sectionCount, 0);
    QByteArray foldBuffer;
    qsizetype copied = 0; // text_ up to here is in result
    for (auto header = nextHeader(d, size, start_, start_); header;) {
        const auto next = nextHeader(d, size, start_, header->body);
        const qsizetype s = pendingSectionIndex_.value(
            foldedInto(foldBuffer, d + header->nameBegin, header->nameEnd - header->nameBegin), -1);
        if (s >= 0 && !inFile[s]) {
            inFile[s] = 1;
            const qsizetype end = next ? next->lineBegin : size;
            result.append(d + copied, header->body - copied);
            qsizetype afterLastKey = result.size();
            for (qsizetype pos = header->body; pos < end;) {
                const Line line = lineAt(d, end, pos);
                const KeyName name = keyNameOf(d, line);
                qsizetype k = -1;
                if (name.begin >= 0) {
                    k = lookUp(s, d + name.begin, name.end - name.begin);
                    if (k >= 0 && placed[k]) k = -1;
                }
                if (k >= 0) {
                    placed[k] = 1;
                    if (name.equals >= 0) {
                        result.append(d + pos, name.equals + 1 - pos);
                    } else {
                        result.append(d + pos, name.end - pos);
                        result += '=';
                    }
                    result.append(p + pending_[k].value, pending_[k].valueLength);
                    result.append(d + line.end, line.next - line.end);
                } else {
                    result.append(d + pos, line.next - pos);
                }
                if (name.begin >= 0) afterLastKey = result.size();
                pos = line.next;
            }
            copied = end;
            // Added lines start on a line of their own, also after a last line without a
            // break; they are appended and then turned to their place.
            const qsizetype tail = result.size();
            for (qsizetype e = firstOfSection[s]; e < firstOfSection[s + 1]; ++e) {
                if (placed[entries[e]]) continue;
                if (result.size() == tail && afterLastKey > start_ &&
                    !isBreak(result[afterLastKey - 1]))
                    result += "\r\n";
                appendLine(pending_[entries[e]]);
            }
            std::rotate(result.begin() + afterLastKey, result.begin() + tail, result.end());
        }
        header = next;
    }
    result.append(d + copied, size - copied);

    // Sections the file lacks follow at its end, each written in one go.
    bool lineStarted = false;
    for (qsizetype s = 0; s < sectionCount; ++s) {
        if (inFile[s]) continue;
        if (!lineStarted && result.size() > start_ && !isBreak(result.back())) result += "\r\n";
        lineStarted = true;
        result += '[';
        result += pendingSections_[s];
        result += "]\r\n";
        for (qsizetype e = firstOfSection[s]; e < firstOfSection[s + 1]; ++e)
            appendLine(pending_[entries[e]]);
    }

    text_ = std::move(result);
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
