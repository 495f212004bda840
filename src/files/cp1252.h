#pragma once
// Conversion between the program's files (Windows-1252 bytes) and the windows' text.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

QString fromCp1252(QByteArrayView bytes);

// The Windows-1252 bytes of a text, or nothing when a character has no place in that set.
std::optional<QByteArray> toCp1252(const QString& text);

// The Windows-1252 bytes of a text, with "?" for each character that has no place in that set.
QByteArray toCp1252Lossy(const QString& text);
