/*
 * Splits a file into byte strings, one per line, and writes such a list back with CR LF after each
 * entry. Mind the opposite meanings of nullopt: failure from readListFile(), success from
 * writeListFile().
 */
#include "shell/listfile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

std::optional<QList<QByteArray>> readListFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;

    QList<QByteArray> entries;
    const qsizetype size = text.size();
    qsizetype begin = 0;
    for (qsizetype pos = 0; pos < size; ++pos) {
        const char c = text[pos];
        if (c != '\r' && c != '\n') continue;
        entries.append(text.mid(begin, pos - begin));
        // CR LF is one break: "a\r\nb" gives "a" and "b", with no empty entry between them.
        if (c == '\r' && pos + 1 < size && text[pos + 1] == '\n') ++pos;
        begin = pos + 1;
    }
    // Keeps a last line that has no break; a final break adds no empty entry, and an empty file
    // gives an empty list.
    if (begin < size) entries.append(text.mid(begin));
    return entries;
}

std::optional<QString> writeListFile(const QString& path, const QList<QByteArray>& entries) {
    QByteArray text;
    for (const QByteArray& entry : entries)
        text += entry + "\r\n";

    const QString failure = QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path);
    QSaveFile file(path);
    // With the fallback off, open() fails where no temporary file can be created, instead of
    // overwriting the target in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) return failure;
    // commit() does not notice a failure while it flushes its buffer, and would put a
    // cut-off file in place: flush first and look.
    if (file.write(text) != text.size() || !file.flush()) {
        file.cancelWriting();
        return failure;
    }
    if (!file.commit()) return failure;
    return std::nullopt;
}
