/*
 * Writes the program's results to standard output and its messages to standard error, both as
 * UTF-8, and formats the tables and JSON that the commands hand to these printers.
 */
#include "cli/output.h"

#include <QJsonDocument>

#include <cstdio>
#include <unistd.h>

#include "files/cp1252.h"

namespace Cli {

void printOut(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void printOut(const QString& text) {
    printOut(text.toUtf8());
}

void printError(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // Standard output is buffered, so it is flushed first to keep a message behind the text
    // printed before it.
    std::fflush(stdout);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

QString alignedRows(const QList<QStringList>& rows) {
    QList<qsizetype> widths;
    for (const QStringList& row : rows)
        // A row's last cell is not padded, so it widens no column.
        for (qsizetype c = 0; c + 1 < row.size(); ++c) {
            // c climbs from 0 one by one, so a single append always reaches it.
            if (c == widths.size()) widths.append(0);
            widths[c] = qMax(widths[c], row[c].size());
        }
    QString text;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c].leftJustified(widths[c] + 2) : row[c];
        // Empty cells at a row's end would otherwise leave their padding behind.
        while (line.endsWith(u' '))
            line.chop(1);
        text += line + u'\n';
    }
    return text;
}

QByteArray jsonText(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QString text(const QByteArray& cp1252) {
    return fromCp1252(cp1252);
}

bool errorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

} // namespace Cli
