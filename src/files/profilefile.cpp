#include "files/profilefile.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cstring>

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

bool sameName(const char* text, qsizetype length, const QByteArray& name) {
    if (length != name.size()) return false;
    for (qsizetype i = 0; i < length; ++i) {
        if (lowerAscii(text[i]) != lowerAscii(name[i])) return false;
    }
    return true;
}

QByteArray trimmedBlanks(const QByteArray& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool hasLineBreak(const QByteArray& text) {
    return text.contains('\r') || text.contains('\n');
}

bool enclosedInQuotes(const char* text, qsizetype length) {
    return length >= 2 && (text[0] == '"' || text[0] == '\'') && text[length - 1] == text[0];
}

// What a line of the file holds in place of a value, so that it reads back unchanged.
QByteArray storedForm(const QByteArray& value) {
    bool needsQuotes = !value.isEmpty() && (isBlank(value.front()) || isBlank(value.back()) ||
                                            enclosedInQuotes(value.constData(), value.size()));
    return needsQuotes ? '"' + value + '"' : value;
}

// One line of the text: [begin, end) without its line break, `next` after it.
struct Line {
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

Line lineAt(const char* d, qsizetype size, qsizetype pos) {
    qsizetype end = pos;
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
QByteArray ProfileFile::fileName(const QByteArray& name) const {
    QByteArray trimmed = trimmedBlanks(name);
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

void ProfileFile::write(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
    const QByteArray sectionName = fileName(section);
    const QByteArray keyName = fileName(key);
    // Names and values are single lines, and a key name ends at the first "=".
    if (hasLineBreak(value) || hasLineBreak(sectionName) || hasLineBreak(keyName) ||
        keyName.isEmpty() || keyName.contains('=') || keyName.startsWith('[') ||
        keyName.startsWith(';')) {
        refused_ = true;
        return;
    }
    const QByteArray stored = storedForm(utf8_ ? fromCp1252(value).toUtf8() : value);
    changed_ = true;

    const QByteArray sectionKey = folded(sectionName.constData(), sectionName.size());
    qsizetype at = pendingIndex_.value(sectionKey, -1);
    if (at < 0) {
        at = pending_.size();
        pendingIndex_.insert(sectionKey, at);
        pending_.append(PendingSection{sectionName, {}, {}});
    }
    PendingSection& pending = pending_[at];
    const QByteArray keyKey = folded(keyName.constData(), keyName.size());
    if (const qsizetype k = pending.index.value(keyKey, -1); k >= 0) {
        pending.keys[k].second = stored;
    } else {
        pending.index.insert(keyKey, pending.keys.size());
        pending.keys.append({keyName, stored});
    }
}

void ProfileFile::applyPending() const {
    if (pending_.isEmpty()) return;
    const char* d = text_.constData();
    const qsizetype size = text_.size();

    // Where the first section of each written name lies.
    struct Span {
        qsizetype body = -1;
        qsizetype end = 0;
    };
    QList<Span> spans(pending_.size());
    qsizetype open = -1;
    for (auto header = nextHeader(d, size, start_, start_); header;
         header = nextHeader(d, size, start_, header->body)) {
        if (open >= 0) spans[open].end = header->lineBegin;
        open = -1;
        const qsizetype at = pendingIndex_.value(
            folded(d + header->nameBegin, header->nameEnd - header->nameBegin), -1);
        if (at >= 0 && spans[at].body < 0) {
            spans[at].body = header->body;
            open = at;
        }
    }
    if (open >= 0) spans[open].end = size;

    // Each write replaces the value of its key's first line, or joins the keys added after
    // the section's last key; a section not in the file is added at its end.
    struct Edit {
        qsizetype begin;
        qsizetype end;
        QByteArray text;
        bool addsLines;
    };
    QList<Edit> edits;
    QByteArray addedSections;
    for (qsizetype s = 0; s < pending_.size(); ++s) {
        const PendingSection& pending = pending_[s];
        if (spans[s].body < 0) {
            addedSections += '[' + pending.name + "]\r\n";
            for (const auto& [key, stored] : pending.keys)
                addedSections += key + '=' + stored + "\r\n";
            continue;
        }
        QList<bool> placed(pending.keys.size(), false);
        qsizetype afterLastKey = spans[s].body;
        for (qsizetype pos = spans[s].body; pos < spans[s].end;) {
            const Line line = lineAt(d, spans[s].end, pos);
            const KeyName name = keyNameOf(d, line);
            if (name.begin >= 0) {
                afterLastKey = line.next;
                const qsizetype k =
                    pending.index.value(folded(d + name.begin, name.end - name.begin), -1);
                if (k >= 0 && !placed[k]) {
                    placed[k] = true;
                    const QByteArray& stored = pending.keys[k].second;
                    if (name.equals >= 0)
                        edits.append({name.equals + 1, line.end, stored, false});
                    else
                        edits.append({name.end, line.end, '=' + stored, false});
                }
            }
            pos = line.next;
        }
        QByteArray added;
        for (qsizetype k = 0; k < pending.keys.size(); ++k)
            if (!placed[k]) added += pending.keys[k].first + '=' + pending.keys[k].second + "\r\n";
        if (!added.isEmpty()) edits.append({afterLastKey, afterLastKey, added, true});
    }
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit& a, const Edit& b) { return a.begin < b.begin; });

    QByteArray result;
    qsizetype reserve = size + addedSections.size() + 4;
    for (const Edit& edit : edits)
        reserve += edit.text.size() + 2;
    result.reserve(reserve);
    // Added lines start on a line of their own, also after a last line without a break.
    auto startLine = [&] {
        if (result.size() > start_ && !isBreak(result.back())) result += "\r\n";
    };
    qsizetype pos = 0;
    for (const Edit& edit : edits) {
        result.append(d + pos, edit.begin - pos);
        if (edit.addsLines) startLine();
        result += edit.text;
        pos = edit.end;
    }
    result.append(d + pos, size - pos);
    if (!addedSections.isEmpty()) {
        startLine();
        result += addedSections;
    }

    text_ = std::move(result);
    pending_.clear();
    pendingIndex_.clear();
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
