#include "files/listfile.h"

#include <QDir>
#include <QFile>

#include "files/atomicwrite.h"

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
        if (c == '\r' && pos + 1 < size && text[pos + 1] == '\n') ++pos;
        begin = pos + 1;
    }
    if (begin < size) entries.append(text.mid(begin));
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
