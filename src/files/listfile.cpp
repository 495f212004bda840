/*
 * Splits a file's bytes into lines in one shared loop, from which the two readers collect either
 * raw bytes or decoded text. Writing joins the entries into one buffer and replaces the file in a
 * single step.
 */
#include "files/listfile.h"

#include <QDir>
#include <QFile>

#include "files/atomicwrite.h"
#include "files/cp1252.h"

namespace {

// Reads the file and hands each line to `add`; false when the file cannot be read.
template <typename Add> bool forEachLine(const QString& path, Add add) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = file.readAll();
    // readAll() returns what it got even when it fails midway, so only error() tells a short read
    // from a complete one.
    if (file.error() != QFileDevice::NoError) return false;

    const char* d = text.constData();
    const qsizetype size = text.size();
    qsizetype begin = 0;
    for (qsizetype pos = 0; pos < size; ++pos) {
        const char c = d[pos];
        if (c != '\r' && c != '\n') continue;
        // The view points into the local buffer, so add must copy or decode it before returning.
        add(QByteArrayView(d + begin, pos - begin));
        if (c == '\r' && pos + 1 < size && d[pos + 1] == '\n') ++pos;
        begin = pos + 1;
    }
    // Only a last line without a break is left here: "a\r\n\nb" gives "a", "" and "b", while
    // "a\r\n" gives just "a" and an empty file gives nothing.
    if (begin < size) add(QByteArrayView(d + begin, size - begin));
    return true;
}

} // namespace

std::optional<QList<QByteArray>> readListFile(const QString& path) {
    QList<QByteArray> entries;
    if (!forEachLine(path, [&](QByteArrayView line) { entries.append(line.toByteArray()); }))
        return std::nullopt;
    return entries;
}

std::optional<QStringList> readListFileText(const QString& path) {
    QStringList entries;
    if (!forEachLine(path, [&](QByteArrayView line) { entries.append(fromCp1252(line)); }))
        return std::nullopt;
    return entries;
}

std::optional<QString> writeListFile(const QString& path, const QList<QByteArray>& entries) {
    QByteArray text;
    for (const QByteArray& entry : entries)
        text += entry + "\r\n";

    if (!writeWholeFile(path, text))
        return QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path);
    return std::nullopt;
}
