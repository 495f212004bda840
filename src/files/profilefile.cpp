#include "files/profilefile.h"

#include <QDir>
#include <QFile>
#include <QSet>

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

// The key of a key line: its trimmed name [begin, end) and where its "=" stands.
// begin is -1 for blank lines, comments and lines without "=".
struct KeyName {
    qsizetype begin = -1;
    qsizetype end = 0;
    qsizetype equals = 0;
};

KeyName keyNameOf(const char* d, const Line& line) {
    qsizetype begin = line.begin;
    while (begin < line.end && isBlank(d[begin]))
        ++begin;
    if (begin == line.end || d[begin] == ';') return {};
    const void* eq = std::memchr(d + begin, '=', size_t(line.end - begin));
    if (!eq) return {};
    const qsizetype equals = static_cast<const char*>(eq) - d;
    qsizetype end = equals;
    while (end > begin && isBlank(d[end - 1]))
        --end;
    return KeyName{begin, end, equals};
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
    if (cacheValid_ && cachedName_ == name) return cached_;

    const char* d = text_.constData();
    const qsizetype size = text_.size();
    Section found;
    // A header is a line whose first character other than blanks is "[". Only those
    // brackets are looked at, never the lines between them.
    qsizetype pos = start_;
    while (pos < size) {
        const void* hit = std::memchr(d + pos, '[', size_t(size - pos));
        if (!hit) break;
        const qsizetype bracket = static_cast<const char*>(hit) - d;
        qsizetype lineBegin = bracket;
        while (lineBegin > start_ && isBlank(d[lineBegin - 1]))
            --lineBegin;
        if (lineBegin > start_ && !isBreak(d[lineBegin - 1])) {
            pos = bracket + 1;
            continue;
        }
        if (found.header >= 0) {
            found.end = lineBegin;
            break;
        }
        const Line line = lineAt(d, size, bracket);
        // The name runs to the last "]" of the line, or to its end without one.
        qsizetype nameEnd = line.end;
        while (nameEnd > bracket + 1 && d[nameEnd - 1] != ']')
            --nameEnd;
        if (nameEnd == bracket + 1)
            nameEnd = line.end;
        else
            --nameEnd;
        qsizetype nameBegin = bracket + 1;
        while (nameBegin < nameEnd && isBlank(d[nameBegin]))
            ++nameBegin;
        while (nameEnd > nameBegin && isBlank(d[nameEnd - 1]))
            --nameEnd;
        if (sameName(d + nameBegin, nameEnd - nameBegin, name)) {
            found.header = lineBegin;
            found.body = line.next;
            found.end = size;
        }
        pos = line.next;
    }

    cachedName_ = name;
    cached_ = found;
    cacheValid_ = true;
    return cached_;
}

ProfileFile::KeyLine ProfileFile::findKey(const Section& section, const QByteArray& key,
                                          qsizetype* afterLastKey) const {
    const char* d = text_.constData();
    if (afterLastKey) *afterLastKey = section.body;
    for (qsizetype pos = section.body; pos < section.end;) {
        const Line line = lineAt(d, section.end, pos);
        const KeyName name = keyNameOf(d, line);
        if (name.begin >= 0) {
            if (sameName(d + name.begin, name.end - name.begin, key))
                return KeyLine{line.begin, name.equals, line.end};
            if (afterLastKey) *afterLastKey = line.next;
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
    if (line.begin < 0) return fallback;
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
            QByteArray folded = name;
            for (char& c : folded)
                c = lowerAscii(c);
            if (!seen.contains(folded)) {
                seen.insert(folded);
                if (utf8_) name = toCp1252Lossy(QString::fromUtf8(name));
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

    const Section found = findSection(sectionName);
    cacheValid_ = false;
    changed_ = true;
    if (found.header < 0) {
        if (text_.size() > start_ && !isBreak(text_.back())) text_ += "\r\n";
        text_ += '[' + sectionName + "]\r\n" + keyName + '=' + stored + "\r\n";
        return;
    }
    qsizetype afterLastKey = found.body;
    const KeyLine line = findKey(found, keyName, &afterLastKey);
    if (line.begin >= 0) {
        text_.replace(line.equals + 1, line.end - line.equals - 1, stored);
        return;
    }
    QByteArray added = keyName + '=' + stored + "\r\n";
    // The header or the last key may be the file's last line, without a line break.
    if (afterLastKey > start_ && !isBreak(text_[afterLastKey - 1])) added.prepend("\r\n");
    text_.insert(afterLastKey, added);
}

std::optional<QString> ProfileFile::commit() {
    const QString failure = QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(path_);
    if (refused_ || (changed_ && unreadable_)) return failure;
    if (!changed_) return std::nullopt;
    if (!writeWholeFile(path_, text_)) return failure;
    changed_ = false;
    return std::nullopt;
}
