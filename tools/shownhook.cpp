// Preloaded into a process under test or measurement: once the process's first window has
// been exposed and painted, writes the monotonic clock and the process's memory to the file
// that ENGBLDR_SHOWN_REPORT names, and ends the process at once.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

qint64 statusKiB(const QByteArray& status, const QByteArray& key) {
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ')[0].toLongLong();
    return -1;
}

void reportAndExit() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    QFile status(QStringLiteral("/proc/self/status"));
    const QByteArray figures = status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
    QFile report(qEnvironmentVariable("ENGBLDR_SHOWN_REPORT"));
    if (report.open(QIODevice::WriteOnly)) {
        report.write(QByteArray::number(qint64(now.tv_sec) * 1000000000 + now.tv_nsec) + ' ' +
                     QByteArray::number(statusKiB(figures, "VmRSS")) + ' ' +
                     QByteArray::number(statusKiB(figures, "VmHWM")) + '\n');
        report.close();
    }
    // Nothing after the window counts: no teardown.
    _exit(0);
}

class ExposeWatch : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && !seen_ && qobject_cast<QWindow*>(watched)) {
            seen_ = true;
            // The expose paints the window; report once that has happened.
            QTimer::singleShot(0, &reportAndExit);
        }
        return false;
    }

  private:
    bool seen_ = false;
};

void watchForExpose() {
    QCoreApplication::instance()->installEventFilter(new ExposeWatch);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForExpose)
