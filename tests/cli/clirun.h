#pragma once
// engbldr-cli run as a user runs it: a process of its own, without a display.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <ostream>

struct CliResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    QJsonObject json() const;
    QString text() const { return QString::fromUtf8(out); }
};

// Runs the built program with `arguments`, DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset,
// in `workingDir` (the test's own when empty), and waits for it to end.
CliResult runCli(const QStringList& arguments, const QString& workingDir = {});

void PrintTo(const CliResult& result, std::ostream* out);
