#pragma once
// What engbldr-cli prints: UTF-8 on the standard streams, text tables aligned for people,
// JSON documents and CSV rows for programs.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace Cli {

void printOut(const QByteArray& bytes);
void printOut(const QString& text);
void printError(const QString& text);

// Rows whose columns line up: each cell padded to its column's widest, a row's last one not.
QString alignedRows(const QList<QStringList>& rows);

// The document indented, ended by a line break.
QByteArray jsonText(const QJsonObject& object);

// Text from an engine file's Windows-1252 bytes.
QString text(const QByteArray& cp1252);

// True when the standard error stream is a terminal: the place for a progress line.
bool errorIsTerminal();

} // namespace Cli
