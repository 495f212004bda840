// New Engines from Addresses against 20 local hosts (127.0.0.1 to 127.0.0.20) whose add pages
// each answer after 50 ms. Prints the time to read the whole list against the ideal (the total
// delay divided by the requests allowed at once), which must stay at or below 1.5, and the
// peak memory above the idle program: for the run alone with 500 and with 5,000 addresses,
// which must stay flat (the run holds only the pages in flight and the list itself), and for
// the window with 500, whose table keeps every row. Each run has a process of its own; the
// hosts run in this process.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "../procstatus.h"
#include "check/bulkread.h"
#include "hostservers.h"
#include "shell/newengines/newengineswindow.h"

namespace {

constexpr int Hosts = 20;
constexpr int DelayMs = 50;
constexpr double RatioLimit = 1.5;
// The peak above idle with 5,000 addresses may exceed the one with 500 by this much: the
// list and the names given grow with it, a few hundred bytes an address.
constexpr double FlatSlackMiB = 4.0;

// Every host's add page: a form that is Ready. Its title names the engine, as the hosts are
// numbers.
const std::string Page = R"(<html><head><title>Bench Links</title></head><body>
<form method="post" action="/add.cgi"><table>
<tr><td>Site address</td><td><input name="url"></td></tr>
<tr><td>Title</td><td><input name="title"></td></tr>
<tr><td>Description</td><td><textarea name="desc"></textarea></td></tr>
<tr><td>E-mail</td><td><input name="email"></td></tr>
<tr><td>Category</td><td><select name="cat"><option>Arts</option><option>Business</option>
<option>Computers</option><option>Games</option><option>Health</option></select></td></tr>
</table><input type="submit" value="Add"></form></body></html>)";

// The child: the window, or the run alone, reads the list; prints the time, the idle and the
// peak memory, how many pages were Ready and how many rows came.
int runChild(const QString& listPath, const QString& baseDir, bool withWindow) {
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QString text = QString::fromUtf8(file.readAll());
    std::unique_ptr<NewEnginesWindow> window;
    std::unique_ptr<BulkRead> bare;
    if (withWindow) {
        window = std::make_unique<NewEnginesWindow>(baseDir);
        window->show();
        window->addresses->setPlainText(text);
    } else {
        bare = std::make_unique<BulkRead>();
    }
    BulkRead* bulk = withWindow ? window->bulk() : bare.get();
    QApplication::processEvents();
    const qint64 idleKiB = statusKiB("VmRSS");
    resetPeak(); // the peak counts from here
    int ready = 0;
    QObject::connect(bulk, &BulkRead::read, [&ready](const NewEngineRow& row) {
        ready += row.verdict == NewEngineVerdict::Ready;
    });
    QObject::connect(bulk, &BulkRead::finished, qApp, &QApplication::quit, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    if (withWindow)
        window->readButton->click();
    else if (bulk->start(baseDir, parseAddressList(text).addresses))
        return 1;
    QApplication::exec();
    std::printf("%lld %lld %lld %d %d\n", clock.elapsed(), idleKiB, statusKiB("VmHWM"), ready,
                bulk->done());
    return 0;
}

int runAll(const QString& program) {
    HostServers servers(
        Hosts,
        [](int, const httplib::Request&, httplib::Response& response) {
            response.set_content(Page, "text/html");
        },
        std::chrono::milliseconds(DelayMs));
    std::printf("%d hosts, each page after %d ms, %d requests at once, 1 per host\n", Hosts,
                DelayMs, PoliteFetch::MaxRunning);
    std::printf("%-7s %9s %9s %9s %7s %9s %10s %6s\n", "what", "addresses", "time ms", "ideal ms",
                "ratio", "idle MiB", "peak +MiB", "Ready");
    bool within = true;
    double runPeak[2] = {0, 0};
    const struct {
        bool withWindow;
        int count;
    } runs[] = {{false, 500}, {false, 5000}, {true, 500}};
    for (const auto& run : runs) {
        QTemporaryDir dir;
        QStringList lines;
        for (int i = 0; i < run.count; ++i)
            lines.append(servers.url(i % Hosts, QStringLiteral("add%1.html").arg(i)).toString());
        const QString listPath = dir.filePath(QStringLiteral("addresses.txt"));
        QFile list(listPath);
        if (!list.open(QIODevice::WriteOnly) || list.write(lines.join(u'\n').toUtf8()) < 0)
            return 2;
        list.close();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(program,
                    {run.withWindow ? QStringLiteral("--run") : QStringLiteral("--run-only"),
                     listPath, dir.path()});
        child.waitForFinished(600 * 1000);
        const QStringList fields =
            QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u' ');
        if (fields.size() < 5) {
            std::printf("%9d failed to run\n", run.count);
            within = false;
            continue;
        }
        const qint64 elapsed = fields[0].toLongLong();
        const double ideal = double(run.count) * DelayMs / PoliteFetch::MaxRunning;
        const double ratio = elapsed / ideal;
        const qint64 idle = fields[1].toLongLong();
        const double above = (fields[2].toLongLong() - idle) / 1024.0;
        if (!run.withWindow) runPeak[run.count == 5000] = above;
        const bool allRead = fields[3].toInt() == run.count && fields[4].toInt() == run.count;
        const bool held = ratio <= RatioLimit;
        within = within && allRead && held;
        std::printf("%-7s %9d %9lld %9.0f %7.2f %9.1f %10.1f %6s%s\n",
                    run.withWindow ? "window" : "run", run.count, elapsed, ideal, ratio,
                    idle / 1024.0, above, qPrintable(fields[3]), held ? "" : "  << over the limit");
    }
    const bool flat = runPeak[1] <= runPeak[0] + FlatSlackMiB;
    std::printf("limit: time <= %.1f x the ideal: %s\n", RatioLimit,
                within ? "within" : "EXCEEDED");
    std::printf("limit: the run's peak with 5,000 addresses <= with 500 + %.0f MiB: %s\n",
                FlatSlackMiB, flat ? "within" : "EXCEEDED");
    return within && flat ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() == 4 && args[1] == QStringLiteral("--run"))
        return runChild(args[2], args[3], true);
    if (args.size() == 4 && args[1] == QStringLiteral("--run-only"))
        return runChild(args[2], args[3], false);
    return runAll(QApplication::applicationFilePath());
}
