// Test Engine against hostile replies: 16 MiB of ordinary HTML, a 16 MiB single word, 16 MiB
// of binary and an endless body. For each, the longest time the window's event loop did not
// run and the peak memory above the idle program. Each run has a process of its own, so
// that one run's memory cannot hide in another's peak.

#include <QApplication>
#include <QProcess>
#include <QTextStream>

#include <cstdio>

#include "replyserver.h"
#include "net/httpclient.h"
#include "windowrun.h"

namespace {

// The window never stalls longer than this on any reply.
constexpr qint64 StallLimitMs = 100;
// A run that takes longer has frozen the window far beyond any limit.
constexpr int ChildLimitMs = 300 * 1000;
constexpr qint64 PeakLimitKiB = 3 * HttpClient::DefaultMaxReplyBytes / 1024;

struct Case {
    const char* name;
    const char* path;
};
constexpr Case Cases[] = {{"idle window (floor)", nullptr},
                          {"16 MiB ordinary HTML", ReplyServer::HtmlPath},
                          {"16 MiB single word", ReplyServer::WordPath},
                          {"16 MiB binary", ReplyServer::BinaryPath},
                          {"endless body", ReplyServer::EndlessPath}};

int runChild(const QUrl& action) {
    const WindowRunResult r = runTestEngine(action);
    std::printf("%lld %lld %lld %lld %lld %lld %s\n", r.longestStallMs, r.stallEndedAtMs, r.idleKiB,
                r.peakKiB, r.elapsedMs, r.keptBytes,
                qPrintable(r.message.isEmpty() ? "-" : r.message));
    return 0;
}

int runAll(const QString& program) {
    ReplyServer server;
    std::printf("%-22s %9s %9s %9s %10s %8s %10s  %s\n", "reply", "stall ms", "at ms", "idle MiB",
                "peak +MiB", "time ms", "kept", "message");
    bool allWithin = true;
    for (const Case& c : Cases) {
        const QString action =
            c.path ? QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(c.path)
                   : QString();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(program, {QStringLiteral("--run"), action});
        if (!child.waitForFinished(ChildLimitMs)) {
            child.kill();
            child.waitForFinished();
            std::printf("%-22s did not end within %d seconds\n", c.name, ChildLimitMs / 1000);
            allWithin = false;
            continue;
        }
        const QStringList fields =
            QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u' ');
        if (fields.size() < 7) {
            std::printf("%-22s failed to run\n", c.name);
            allWithin = false;
            continue;
        }
        const qint64 stall = fields[0].toLongLong();
        const qint64 idle = fields[2].toLongLong();
        const qint64 above = fields[3].toLongLong() - idle;
        const bool within = stall <= StallLimitMs && above <= PeakLimitKiB;
        allWithin = allWithin && within;
        std::printf("%-22s %9lld %9s %9.1f %10.1f %8s %10s  %s%s\n", c.name, stall,
                    qPrintable(fields[1]), idle / 1024.0, above / 1024.0, qPrintable(fields[4]),
                    qPrintable(fields[5]), qPrintable(fields.mid(6).join(u' ')),
                    within ? "" : "  << over the limit");
    }
    std::printf("limits: stall <= %lld ms, peak <= %lld MiB above the idle program (3 x the "
                "reply cap): %s\n",
                StallLimitMs, PeakLimitKiB / 1024, allWithin ? "all within" : "EXCEEDED");
    return allWithin ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    // The window need not be seen; it runs as on a desktop either way.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() == 3 && args[1] == QStringLiteral("--run")) return runChild(QUrl(args[2]));
    return runAll(QApplication::applicationFilePath());
}
