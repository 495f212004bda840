#pragma once
// The bytes of a profile file as lines, keys and section headers, found in place: a profiles
// file may hold thousands of sections, and a save may write a hundred thousand keys. Shared
// by the reading and the writing side of ProfileFile.

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

namespace profiletext {

inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
inline bool isBreak(char c) {
    return c == '\r' || c == '\n';
}
inline char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

inline bool sameName(const char* text, qsizetype length, QByteArrayView name) {
    if (length != name.size()) return false;
    if (std::memcmp(text, name.data(), size_t(length)) == 0) return true; // spelt alike, as usual
    for (qsizetype i = 0; i < length; ++i) {
        if (lowerAscii(text[i]) != lowerAscii(name[i])) return false;
    }
    return true;
}

inline QByteArrayView trimmedBlanks(QByteArrayView text) {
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
template <typename Take> inline bool anyWord(const char* d, qsizetype size, Take take) {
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
inline quint64 bytesEqual(quint64 word, char c) {
    const quint64 x = word ^ (Ones * static_cast<unsigned char>(c));
    return (x - Ones) & ~x & (Ones * 0x80);
}

inline quint64 breaksIn(quint64 word) {
    return bytesEqual(word, '\r') | bytesEqual(word, '\n');
}

inline bool holdsBreak(quint64 word) {
    return breaksIn(word) != 0;
}

// Whether the text holds a line break, or with `equalsToo` an "=".
inline bool holdsBreak(QByteArrayView text, bool equalsToo = false) {
    return anyWord(text.data(), text.size(), [equalsToo](quint64 word) {
        return holdsBreak(word) || (equalsToo && bytesEqual(word, '='));
    });
}

// A hash of a key name within a section that ignores ASCII letter case, like sameName().
// It may also match a few other characters that differ in bit 5; sameName() decides.
inline quint32 foldedHash(qsizetype section, const char* text, qsizetype length) {
    quint64 hash = (quint64(length) ^ quint64(section) << 32) * 0x9E3779B97F4A7C15ull;
    anyWord(text, length, [&hash](quint64 word) {
        hash = (hash ^ (word | Ones * 0x20)) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
        return false;
    });
    hash *= 0xC4CEB9FE1A85EC53ull;
    return quint32(hash ^ (hash >> 29));
}

inline bool enclosedInQuotes(const char* text, qsizetype length) {
    return length >= 2 && (text[0] == '"' || text[0] == '\'') && text[length - 1] == text[0];
}

// A value that a plain line would change on the way back is stored inside double quotes.
inline bool needsQuotes(QByteArrayView value) {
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
inline qsizetype findBreak(const char* d, qsizetype size, qsizetype pos, bool equalsToo) {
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
inline Line lineEndingAt(const char* d, qsizetype size, qsizetype begin, qsizetype end) {
    qsizetype next = end;
    if (next < size) next += (d[next] == '\r' && next + 1 < size && d[next + 1] == '\n') ? 2 : 1;
    return Line{begin, end, next};
}

inline Line lineAt(const char* d, qsizetype size, qsizetype pos) {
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
inline ParsedLine parseLine(const char* d, qsizetype size, qsizetype pos) {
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

inline QByteArray folded(const char* text, qsizetype length) {
    QByteArray name(text, length);
    for (char& c : name)
        c = lowerAscii(c);
    return name;
}

// Folds into a buffer kept between calls, so that looking up many names allocates nothing.
inline const QByteArray& foldedInto(QByteArray& buffer, const char* text, qsizetype length) {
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

    // Puts the names numbered 0, 1, ... in, in that order, with their hashes given. For a name
    // equal to an earlier one, `repeated(number, earlier)` is called instead, and the filling
    // stops when that returns false. Returns whether it went through every name.
    template <typename Same, typename Repeated>
    bool insertAll(const std::vector<quint32>& hashes, Same same, Repeated repeated) {
        // The slots are fetched a few names ahead of use: a large table is far out of the cache.
        constexpr size_t Ahead = 8;
        for (size_t i = 0; i < hashes.size(); ++i) {
            if (i + Ahead < hashes.size()) __builtin_prefetch(&slots_[hashes[i + Ahead] & mask_]);
            const qint32 number = qint32(i);
            const qint32 earlier =
                insert(hashes[i], number, [&](qint32 other) { return same(number, other); });
            if (earlier >= 0 && !repeated(number, earlier)) return false;
        }
        return true;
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
inline std::optional<Header> nextHeader(const char* d, qsizetype size, qsizetype start,
                                        qsizetype pos) {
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

} // namespace profiletext
