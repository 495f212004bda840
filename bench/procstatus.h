#pragma once
// Reads this process's own memory figures from /proc/self/status (Linux).

#include <QByteArray>
#include <QFile>

// The figure of `key` ("VmHWM", "VmRSS", ...) in KiB, or -1 when it cannot be read.
inline qint64 statusKiB(const QByteArray& key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ')[0].toLongLong();
    return -1;
}

// Starts this process's peak memory (VmHWM) again from what it holds now.
inline void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}
