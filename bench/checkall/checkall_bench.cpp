// Check All Engines against 20 local hosts (127.0.0.1 to 127.0.0.20) whose add pages each
// answer after 50 ms. Prints the whole check's time against the ideal (the total delay divided
// by the requests allowed at once), which must stay at or below 1.5, and the peak memory above
// the idle program for 200 and for 2,000 engines: once in the window with its table, once for
// the run alone, which holds no more than the pages in flight. Each run has a process of its
// own, so that one run's memory cannot hide in another's peak; the hosts run in this process.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "../checkworkspace.h"
#include "../procstatus.h"
#include "check/enginecheck.h"
#include "shell/checkall/checkallwindow.h"

namespace {

constexpr int Hosts = 20;
constexpr int DelayMs = 50;
constexpr double RatioLimit = 1.5;
constexpr int RatioCount = 200; // the run the ratio is held to
constexpr int Counts[] = {200, 2000};

// The child: the window, or the run alone, checks the workspace; prints the time, the idle
// and the peak memory and how many engines came out OK.
int runChild(const QString& baseDir, bool withWindow) {
    std::unique_ptr<CheckAllWindow> window;
    std::unique_ptr<EngineCheck> bare;
    if (withWindow) {
        window = std::make_unique<CheckAllWindow>(
            baseDir,
            CheckAllWindow::Editor{[](const QByteArray&) {}, [](const EngineDefinition&) {}});
        window->show();
    } else {
        bare = std::make_unique<EngineCheck>();
    }
    EngineCheck* check = withWindow ? window->check() : bare.get();
    QApplication::processEvents();
    const qint64 idleKiB = statusKiB("VmRSS");
    resetPeak(); // the peak counts from here
    int ok = 0;
    QObject::connect(check, &EngineCheck::checked,
                     [&ok](const EngineCheckRow& row) { ok += row.verdict == CheckVerdict::Ok; });
    QObject::connect(check, &EngineCheck::finished, qApp, &QApplication::quit,
                     Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    if (withWindow)
        window->start();
    else if (check->start(baseDir))
        return 1;
    QApplication::exec();
    std::printf("%lld %lld %lld %d %d\n", clock.elapsed(), idleKiB, statusKiB("VmHWM"), ok,
                check->done());
    return 0;
}

int runAll(const QString& program) {
    HostServers servers(
        Hosts,
        [](int, const httplib::Request&, httplib::Response& response) {
            response.set_content(CheckPage, "text/html");
        },
        std::chrono::milliseconds(DelayMs));
    std::printf("%d hosts, each page after %d ms, %d requests at once, 1 per host\n", Hosts,
                DelayMs, EngineCheck::MaxRunning);
    std::printf("%-7s %8s %9s %9s %7s %9s %10s %6s\n", "what", "engines", "time ms", "ideal ms",
                "ratio", "idle MiB", "peak +MiB", "OK");
    bool within = true;
    for (const bool withWindow : {true, false})
        for (const int count : Counts) {
            QTemporaryDir dir;
            writeCheckWorkspace(dir.path(), servers, Hosts, count);
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(
                program,
                {withWindow ? QStringLiteral("--run") : QStringLiteral("--run-only"), dir.path()});
            child.waitForFinished(600 * 1000);
            const QStringList fields =
                QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u' ');
            if (fields.size() < 5) {
                std::printf("%8d failed to run\n", count);
                within = false;
                continue;
            }
            const qint64 elapsed = fields[0].toLongLong();
            const double ideal = double(count) * DelayMs / EngineCheck::MaxRunning;
            const double ratio = elapsed / ideal;
            const qint64 idle = fields[1].toLongLong();
            const qint64 above = fields[2].toLongLong() - idle;
            const bool allOk = fields[3].toInt() == count && fields[4].toInt() == count;
            const bool held = count != RatioCount || ratio <= RatioLimit;
            within = within && allOk && held;
            std::printf("%-7s %8d %9lld %9.0f %7.2f %9.1f %10.1f %6s%s\n",
                        withWindow ? "window" : "run", count, elapsed, ideal, ratio, idle / 1024.0,
                        above / 1024.0, qPrintable(fields[3]), held ? "" : "  << over the limit");
        }
    std::printf("limit: time <= %.1f x the ideal for %d engines: %s\n", RatioLimit, RatioCount,
                within ? "within" : "EXCEEDED");
    return within ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() == 3 && args[1] == QStringLiteral("--run")) return runChild(args[2], true);
    if (args.size() == 3 && args[1] == QStringLiteral("--run-only"))
        return runChild(args[2], false);
    return runAll(QApplication::applicationFilePath());
}
