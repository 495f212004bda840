#pragma once
// One run of the reply benchmark inside the program's own window: Test Engine against one
// address, watching how long the event loop went without running and how much memory the
// process took.

#include <QString>
#include <QUrl>

struct WindowRunResult {
    qint64 longestStallMs = 0;
    qint64 stallEndedAtMs = 0; // since Test Engine was pressed
    qint64 idleKiB = 0;        // resident memory of the program, window up, before the test
    qint64 peakKiB = 0;        // the most resident memory the process had, from the test on
    qint64 elapsedMs = 0;
    qint64 keptBytes = 0; // the reply body kept whole for the raw view and Save Reply
    QString message;      // the error the user saw; empty when none
};

// Runs in a fresh workspace in a temporary folder. Needs a QApplication. An empty action
// presses nothing: the run then measures the idle window, the floor of what this machine
// lets the event loop do.
WindowRunResult runTestEngine(const QUrl& action);
