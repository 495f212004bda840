#pragma once
// List files: one entry per line, always read and written whole.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The lines of the file (split at CR, LF or CR LF; empty lines are entries),
// or nothing when the file does not exist or cannot be read.
std::optional<QList<QByteArray>> readListFile(const QString& path);

// The same lines as the text they stand for in Windows-1252, each decoded straight from the
// file's bytes: a list may hold a hundred thousand names.
std::optional<QStringList> readListFileText(const QString& path);

// Writes every entry followed by CR LF, whole and atomically. Returns the message
// "Cannot create file PATH" on failure, when the file is left exactly as it was.
[[nodiscard]] std::optional<QString> writeListFile(const QString& path,
                                                   const QList<QByteArray>& entries);
