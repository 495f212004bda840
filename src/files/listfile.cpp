#include "files/listfile.h"

#include <QDir>
#include <QFile>

#include "files/atomicwrite.h"
#include "files/cp1252.h"

namespace {

// Where the line that starts at `begin` ends (its CR or LF, or the end of the text), and
// where the next line starts: lines end at CR, LF or CR LF.
struct LineSpan {
    qsizetype end;
    qsizetype next;
};
LineSpan lineFrom(QByteArrayView text, qsizetype begin) {
    qsizetype end = begin;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
        ++end;
    qsizetype next = end + 1;
    if (end < text.size() && text[end] == '\r' && next < text.size() && text[next] == '\n')
        ++next;
    return {end, next};
}

// Hands each line of `text` to `add`.
template <typename Add> void forEachLineOf(QByteArrayView text, Add add) {
    for (qsizetype begin = 0; begin < text.size();) {
        const LineSpan span = lineFrom(text, begin);
        add(text.sliced(begin, span.end - begin));
        begin = span.next;
    }
}

// The whole file; nothing when it cannot be read.
std::optional<QByteArray> readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return text;
}

} // namespace

std::optional<QList<QByteArray>> readListFile(const QString& path) {
    const std::optional<QByteArray> text = readWhole(path);
    if (!text) return std::nullopt;
    QList<QByteArray> entries;
    forEachLineOf(*text, [&](QByteArrayView line) { entries.append(line.toByteArray()); });
    return entries;
}

QString ListLines::at(qsizetype line) const {
    qsizetype begin = strideStarts_[line / Stride];
    for (qsizetype skip = line % Stride; skip > 0; --skip)
        begin = lineFrom(bytes_, begin).next;
    return fromCp1252(QByteArrayView(bytes_).sliced(begin, lineFrom(bytes_, begin).end - begin));
}

qsizetype ListLines::indexOf(const QString& line) const {
    const std::optional<QByteArray> wanted = toCp1252(line);
    if (!wanted) return -1;
    qsizetype index = 0;
    qsizetype found = -1;
    forEachLineOf(bytes_, [&](QByteArrayView candidate) {
        if (found < 0 && candidate == *wanted) found = index;
        ++index;
    });
    return found;
}

QStringList ListLines::toStringList() const {
    QStringList lines;
    lines.reserve(count_);
    forEachLineOf(bytes_, [&](QByteArrayView line) { lines.append(fromCp1252(line)); });
    return lines;
}

std::optional<ListLines> readListFileLines(const QString& path) {
    std::optional<QByteArray> bytes = readWhole(path);
    if (!bytes) return std::nullopt;
    ListLines lines;
    lines.bytes_ = std::move(*bytes);
    const char* const first = lines.bytes_.constData();
    forEachLineOf(lines.bytes_, [&](QByteArrayView line) {
        if (lines.count_ % ListLines::Stride == 0) lines.strideStarts_.push_back(line.data() - first);
        ++lines.count_;
    });
    return lines;
}

std::optional<QStringList> readListFileText(const QString& path) {
    const std::optional<ListLines> lines = readListFileLines(path);
    if (!lines) return std::nullopt;
    return lines->toStringList();
}

std::optional<QString> writeListFile(const QString& path, const QList<QByteArray>& entries) {
    QByteArray text;
    for (const QByteArray& entry : entries)
        text += entry + "\r\n";

    if (!writeWholeFile(path, text))
        return QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path);
    return std::nullopt;
}
