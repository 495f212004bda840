#pragma once
// The one way the program writes a file: whole and atomically, or not at all.

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `bytes` through a temporary file renamed over it.
// False when any step fails; the file is then exactly as it was.
[[nodiscard]] bool writeWholeFile(const QString& path, const QByteArray& bytes);
