// Start-up to the first exposed window: the real program against a bare Qt window with four
// tabs made by this same binary, alternately, each run a fresh process. The same bare window
// in a program linked like ours shows what loading the libraries alone costs. A preloaded
// hook stamps the moment the window is exposed and painted and the memory then.
//
// The windows are mapped on an X server of the benchmark's own (Xvfb), as on a desktop; the
// medians' ratios there must stay within 1.1 (time) and 1.2 (peak memory). The same runs on
// the offscreen platform, which has no server to talk to and so makes the program's own
// share look larger, are printed for the record. Without Xvfb the offscreen figures are
// the ones held to the limits.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "barewindow.h"

namespace {

constexpr int Runs = 21;
constexpr double TimeLimit = 1.1;
constexpr double MemoryLimit = 1.2;
constexpr unsigned long ServerSettleMs = 200;

struct Run {
    double ms = 0;
    double rssMiB = 0;
    double peakMiB = 0;
};

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Where the windows are shown: a platform plugin and, for xcb, the display.
struct Screen {
    const char* name;
    QString platform;
    QString display;
};

// Starts `program` in `workDir` with the hook and waits for its report.
bool measure(const Screen& screen, const QString& program, const QStringList& arguments,
             const QString& workDir, const QString& reportPath, Run& run) {
    QFile::remove(reportPath);
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", screen.platform);
    if (!screen.display.isEmpty()) env.insert("DISPLAY", screen.display);
    env.insert("LD_PRELOAD", ENGBLDR_SHOWN_HOOK);
    env.insert("ENGBLDR_SHOWN_REPORT", reportPath);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    const qint64 start = monotonicNs();
    process.start();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    QFile report(reportPath);
    if (!report.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> figures = report.readAll().trimmed().split(' ');
    if (figures.size() != 3) return false;
    run.ms = double(figures[0].toLongLong() - start) / 1e6;
    run.rssMiB = figures[1].toDouble() / 1024;
    run.peakMiB = figures[2].toDouble() / 1024;
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Medians {
    double ms, rssMiB, peakMiB;
};

Medians medians(const std::vector<Run>& runs) {
    std::vector<double> ms, rss, peak;
    for (const Run& r : runs) {
        ms.push_back(r.ms);
        rss.push_back(r.rssMiB);
        peak.push_back(r.peakMiB);
    }
    return {median(ms), median(rss), median(peak)};
}

// Starts an X server of our own; it tells the display it took on its standard output.
bool startXvfb(QProcess& server, QString& display) {
    const QString program = QStandardPaths::findExecutable("Xvfb");
    if (program.isEmpty()) return false;
    server.setProgram(program);
    server.setArguments({"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start();
    if (!server.waitForStarted()) return false;
    QByteArray number;
    while (!number.endsWith('\n') && server.waitForReadyRead(10000))
        number += server.readAllStandardOutput();
    if (number.trimmed().isEmpty()) return false;
    display = ':' + QString::fromLatin1(number.trimmed());
    return true;
}

struct Outcome {
    double timeRatio, peakRatio;
};

// The three programs in turn on one screen; prints their medians and returns the ratios.
std::optional<Outcome> compare(const Screen& screen, const QString& workDir,
                               const QString& reportPath) {
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // Each round starts with another of the three in turn, so none always meets a warm cache.
    const QString programs[] = {ENGBLDR_PROGRAM, self, ENGBLDR_LINKED_WINDOW};
    const QStringList arguments[] = {{}, {"--bare-window"}, {}};
    const char* const names[] = {"the program", "the bare window", "the linked bare window"};
    std::vector<Run> runs[3];
    for (int i = 0; i < Runs; ++i) {
        for (int turn = 0; turn < 3; ++turn) {
            const int which = (i + turn) % 3;
            // The X server takes a moment to let go of a client that ended without closing
            // its connection; a window shown sooner waits some 20 ms for it, whichever
            // program shows it.
            if (!screen.display.isEmpty()) QThread::msleep(ServerSettleMs);
            Run run;
            if (!measure(screen, programs[which], arguments[which], workDir, reportPath, run)) {
                std::fprintf(stderr, "%s did not report its window (%s)\n", names[which],
                             screen.name);
                return std::nullopt;
            }
            runs[which].push_back(run);
        }
    }
    const Medians p = medians(runs[0]);
    const Medians b = medians(runs[1]);
    const Medians l = medians(runs[2]);
    std::printf("start-up to the exposed window, %s, median of %d runs each\n", screen.name, Runs);
    for (const auto& [name, m] :
         {std::pair{"program", p}, {"bare window", b}, {"bare window linked like the program", l}})
        std::printf("  %-36s %7.1f ms  RSS %5.1f MiB  peak %5.1f MiB\n", name, m.ms, m.rssMiB,
                    m.peakMiB);
    const Outcome outcome{p.ms / b.ms, p.peakMiB / b.peakMiB};
    std::printf("  program/bare window: time %.2f, peak memory %.2f\n", outcome.timeRatio,
                outcome.peakRatio);
    std::printf("  for the record, linked bare window/bare window: time %.2f, peak memory %.2f; "
                "program/linked bare window: time %.2f, peak memory %.2f\n",
                l.ms / b.ms, l.peakMiB / b.peakMiB, p.ms / l.ms, p.peakMiB / l.peakMiB);
    return outcome;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--bare-window") == 0) return runBareWindow(argc, argv);

    // An empty working folder: the program finds no engines and no sites, as on a first start.
    QTemporaryDir workDir;
    QTemporaryDir reports;
    if (!workDir.isValid() || !reports.isValid()) return 1;
    const QString reportPath = reports.filePath("shown");

    const std::optional<Outcome> offscreen =
        compare({"offscreen platform", "offscreen", {}}, workDir.path(), reportPath);
    if (!offscreen) return 1;
    QProcess server;
    QString display;
    std::optional<Outcome> judged = offscreen;
    if (startXvfb(server, display)) {
        judged = compare({"X server (Xvfb)", "xcb", display}, workDir.path(), reportPath);
        server.terminate();
        server.waitForFinished();
        if (!judged) return 1;
    } else {
        std::printf("no Xvfb: the offscreen figures are held to the limits\n");
    }
    std::printf("start-up program/bare window time ratio: %.2f (limit %g)\n", judged->timeRatio,
                TimeLimit);
    std::printf("start-up program/bare window peak memory ratio: %.2f (limit %g)\n",
                judged->peakRatio, MemoryLimit);
    return judged->timeRatio <= TimeLimit && judged->peakRatio <= MemoryLimit ? 0 : 2;
}
