// The writing side of ProfileFile: writes that follow the file's key lines are merged as
// they come, the others are gathered and applied in one pass over the file.

#include "files/profilefile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "files/cp1252.h"
#include "files/profiletext.h"

using namespace profiletext;

namespace {

// A key line of a section: its trimmed name.
struct KeyLineName {
    qsizetype nameBegin;
    qsizetype nameEnd;
};

// Whether no two key lines of the section text [body, end) have the same name, letter case
// aside.
bool keysDistinct(const char* d, qsizetype body, qsizetype end) {
    std::vector<KeyLineName> lines;
    lines.reserve(size_t(std::count(d + body, d + end, '\n')) + 1);
    for (qsizetype pos = body; pos < end;) {
        const auto [line, name] = parseLine(d, end, pos);
        if (name.begin >= 0) lines.push_back({name.begin, name.end});
        pos = line.next;
    }
    if (lines.size() > size_t(std::numeric_limits<qint32>::max())) return false;
    auto nameOf = [&](qint32 i) {
        return QByteArrayView(d + lines[size_t(i)].nameBegin,
                              lines[size_t(i)].nameEnd - lines[size_t(i)].nameBegin);
    };
    std::vector<quint32> hashes(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        hashes[i] = foldedHash(0, nameOf(qint32(i)).data(), nameOf(qint32(i)).size());
    KeyTable table(qint32(lines.size()));
    return table.insertAll(
        hashes,
        [&](qint32 line, qint32 other) {
            return sameName(nameOf(line).data(), nameOf(line).size(), nameOf(other));
        },
        [](qint32, qint32) { return false; });
}

// Whether the text starts with the bytes of `name`, and `name` holds no line break, nor with
// `equalsToo` an "=". One pass for both, eight bytes at a time: a save asks it of each key and
// value it writes.
[[gnu::always_inline]] inline bool spelledAt(const char* text, QByteArrayView name,
                                             bool equalsToo) {
    const char* n = name.data();
    const qsizetype size = name.size();
    if (size < 8) {
        for (qsizetype i = 0; i < size; ++i)
            if (n[i] != text[i] || isBreak(n[i]) || (equalsToo && n[i] == '=')) return false;
        return true;
    }
    auto alike = [&](qsizetype at) {
        quint64 x = 0;
        quint64 y = 0;
        std::memcpy(&x, n + at, 8);
        std::memcpy(&y, text + at, 8);
        return x == y && !holdsBreak(x) && !(equalsToo && bytesEqual(x, '='));
    };
    for (qsizetype at = 0; at + 8 < size; at += 8)
        if (!alike(at)) return false;
    return alike(size - 8);
}

// Copies `name` to `out` while it holds no line break, nor with `equalsToo` an "=", and tells
// whether it did so to the end. Eight bytes at a time: a first save copies each of its keys
// and values.
[[gnu::always_inline]] inline bool copiedIfClean(char* out, QByteArrayView name, bool equalsToo) {
    const char* n = name.data();
    const qsizetype size = name.size();
    if (size < 8) {
        for (qsizetype i = 0; i < size; ++i) {
            if (isBreak(n[i]) || (equalsToo && n[i] == '=')) return false;
            out[i] = n[i];
        }
        return true;
    }
    auto copy = [&](qsizetype at) {
        quint64 x = 0;
        std::memcpy(&x, n + at, 8);
        std::memcpy(out + at, &x, 8);
        return !holdsBreak(x) && !(equalsToo && bytesEqual(x, '='));
    };
    for (qsizetype at = 0; at + 8 < size; at += 8)
        if (!copy(at)) return false;
    return copy(size - 8);
}

} // namespace

void ProfileFile::write(QByteArrayView section, QByteArrayView key, QByteArrayView value) {
    if (writeQuickly(section, key, value)) {
        changed_ = true;
        return;
    }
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

// The usual writes of a save, told and made in a pass over the key and one over the value:
// into the section being merged, with names as given that the file holds as they are and a
// value without quotes. Any other write takes the full way, which would do the same.
bool ProfileFile::writeQuickly(QByteArrayView section, QByteArrayView key, QByteArrayView value) {
    if (utf8_ || !pending_.empty() || !merge_.active || key.isEmpty() || isBlank(key.front()) ||
        isBlank(key.back()) || key.front() == '[' || key.front() == ';' || needsQuotes(value) ||
        section.size() != merge_.section.size() ||
        std::memcmp(section.data(), merge_.section.constData(), size_t(section.size())) != 0)
        return false;
    return merge_.adding ? addLine(key, value) : keepsNextLine(key, value);
}

// Whether the next key line of the section holds the key and the value already: a re-save.
bool ProfileFile::keepsNextLine(QByteArrayView key, QByteArrayView value) {
    const char* d = text_.constData();
    const qsizetype size = text_.size();
    const qsizetype equals = merge_.next + key.size();
    const qsizetype end = equals + 1 + value.size();
    if (end > size || d[equals] != '=' || (end < size && !isBreak(d[end]))) return false;
    if (!spelledAt(d + merge_.next, key, true) || !spelledAt(d + equals + 1, value, false))
        return false;
    merge_.next = lineEndingAt(d, size, merge_.next, end).next;
    return true;
}

// Adds the line to the section the merge adds, unless the key or value cannot be held.
bool ProfileFile::addLine(QByteArrayView key, QByteArrayView value) {
    const qsizetype length = key.size() + value.size() + 3;
    char* out = merged_.room(length);
    if (!copiedIfClean(out, key, true) || !copiedIfClean(out + key.size() + 1, value, false))
        return false;
    out[key.size()] = '=';
    std::memcpy(out + length - 2, "\r\n", 2);
    merged_.grow(length);
    return true;
}

void ProfileFile::addWrite(QByteArrayView section, QByteArrayView key, QByteArrayView value) {
    // Names and values are single lines, and a key name ends at the first "=". A write that
    // the merge puts on a key line names a section and a key that the file holds, which pass
    // by nature; the merge checks the names of a section it adds.
    if (holdsBreak(value) || key.isEmpty() || key.front() == '[' || key.front() == ';') {
        refused_ = true;
        return;
    }
    const bool quoted = needsQuotes(value);
    if (pending_.empty() && mergeInOrder(section, key, value, quoted)) {
        changed_ = true;
        return;
    }
    if (holdsBreak(section) || holdsBreak(key, true)) {
        refused_ = true;
        return;
    }
    if (pending_.size() == size_t(std::numeric_limits<qint32>::max()))
        applyPending(); // the writes of one apply are numbered in 31 bits
    changed_ = true;
    if (pending_.empty()) {
        pending_.reserve(expectedCount_);
        pendingText_.reserve(expectedBytes_);
    }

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

void ProfileFile::expectWrites(size_t count, size_t bytes) {
    expectedCount_ = count;
    expectedBytes_ = bytes;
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
    const qsizetype valueLength = value.size() + (quoted ? 2 : 0);
    if (merge_.adding) {
        // The name does not come from the file: it must be one a key line can hold.
        if (holdsBreak(key, true)) return false;
        merged_.append(key);
        merged_.append('=');
        if (quoted) merged_.append('"');
        merged_.append(value);
        merged_.append(quoted ? "\"\r\n" : "\r\n", quoted ? 3 : 2);
        return true;
    }

    const char* d = text_.constData();
    const qsizetype size = text_.size();
    ParsedLine next;
    for (qsizetype pos = merge_.next;; pos = next.line.next) {
        if (pos == size) return false; // a key the section lacks
        next = parseLine(d, size, pos);
        if (next.key.begin >= 0) break;
    }
    const auto& [line, name] = next;
    // The next section's header, or a key line that no write can name, ends the merge of the
    // section; the write is then left to the pending writes, or refused.
    if (d[name.begin] == '[' || !sameName(d + name.begin, name.end - name.begin, key)) return false;
    merge_.next = line.next;

    if (!copying_ && name.equals >= 0 && line.end - name.equals - 1 == valueLength) {
        char* out = text_.data() + name.equals + 1;
        if (quoted) *out++ = '"';
        std::memcpy(out, value.data(), size_t(value.size()));
        if (quoted) out[value.size()] = '"';
    } else {
        if (!copying_) startCopy();
        const qsizetype kept = (name.equals >= 0 ? name.equals + 1 : name.end) - mergedUpTo_;
        merged_.append(d + mergedUpTo_, kept);
        if (name.equals < 0) merged_.append('=');
        if (quoted) merged_.append('"');
        merged_.append(value);
        if (quoted) merged_.append('"');
    }
    mergedUpTo_ = line.end;
    return true;
}

// From here on the final text is built in merged_.
void ProfileFile::startCopy() {
    merged_ = TextBuffer(text_.size() + text_.size() / 8 + qsizetype(expectedBytes_) + 64);
    merged_.append(text_.constData(), mergedUpTo_);
    copying_ = true;
}

// Moves the merge on to the first section of the name, unless the merge has passed it
// already. Unless each key is written once, a section in which a key repeats is left to the
// pending writes: there a write belongs to the key's first line, which the merge, going
// line by line, may have passed.
bool ProfileFile::startMergeSection(QByteArrayView section) {
    const char* d = text_.constData();
    const qsizetype size = text_.size();
    qsizetype body = -1;
    for (auto header = nextHeader(d, size, start_, start_); header && body < 0;
         header = nextHeader(d, size, start_, header->body)) {
        if (sameName(d + header->nameBegin, header->nameEnd - header->nameBegin, section))
            body = header->body;
    }
    if (body < 0) return startAddedSection(section);
    if (body < mergedUpTo_) return false;
    if (!distinctKeys_) {
        const auto next = nextHeader(d, size, start_, body);
        if (!keysDistinct(d, body, next ? next->lineBegin : size)) return false;
    }

    merge_.active = true;
    merge_.adding = false;
    merge_.section = section.toByteArray();
    merge_.next = body;
    return true;
}

// Adds a section the file lacks at its end, as the pending writes would: its keys, each
// written once, follow as they come.
bool ProfileFile::startAddedSection(QByteArrayView section) {
    if (!distinctKeys_ || holdsBreak(section)) return false;
    for (const QByteArray& added : addedSections_)
        if (sameName(added.constData(), added.size(), section)) return false;
    if (!copying_) startCopy();
    merged_.append(text_.constData() + mergedUpTo_, text_.size() - mergedUpTo_);
    mergedUpTo_ = text_.size();
    if (merged_.size() > start_ && !isBreak(merged_.back())) merged_.append("\r\n", 2);
    merged_.append('[');
    merged_.append(section);
    merged_.append("]\r\n", 3);
    addedSections_.append(section.toByteArray());

    merge_.active = true;
    merge_.adding = true;
    merge_.section = section.toByteArray();
    return true;
}

void ProfileFile::finishMerge() const {
    if (copying_) {
        merged_.append(text_.constData() + mergedUpTo_, text_.size() - mergedUpTo_);
        text_ = merged_.take();
        copying_ = false;
        cacheValid_ = false;
    }
    mergedUpTo_ = 0;
    merge_ = Merge();
    addedSections_.clear();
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

    // One entry per section and key: its first write, holding the value written last.
    std::vector<quint32> hashes(static_cast<size_t>(count));
    for (qint32 i = 0; i < count; ++i) {
        const PendingWrite& w = pending_[size_t(i)];
        hashes[size_t(i)] = foldedHash(w.section, p + w.key, w.keyLength);
    }
    KeyTable table(count);
    table.insertAll(
        hashes,
        [&](qint32 write, qint32 other) {
            const PendingWrite& w = pending_[size_t(write)];
            return sameKey(other, w.section, p + w.key, w.keyLength);
        },
        [&](qint32 write, qint32 entry) {
            PendingWrite& w = pending_[size_t(write)];
            pending_[size_t(entry)].value = w.value;
            pending_[size_t(entry)].valueLength = w.valueLength;
            w.keyLength = -1; // merged into the entry
            return true;
        });
    std::vector<qsizetype> firstOfSection(sectionCount + 1, 0);
    for (const PendingWrite& w : pending_)
        if (w.keyLength >= 0) ++firstOfSection[w.section + 1];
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
