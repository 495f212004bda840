// Read Form in the program's window against hostile add pages: 300,000 nested elements,
// 60,000 nested <div>s, a select of 100,000 options, 100,000 controls and 100,000 forms. For
// each, the longest time the window's event loop did not run, from the click until the review
// (or the message) is up, and the peak memory above the idle program. Each page is read in a
// process of its own, so that one page's memory cannot hide in another's peak.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <httplib.h>

#include <cstdio>
#include <string>
#include <thread>

#include "../procstatus.h"
#include "shell/messages.h"
#include "shell/readform/readform.h"
#include "shell/tmain.h"

namespace {

constexpr qint64 StallLimitMs = 100;
constexpr int TickMs = 5;
// The child stops waiting after this and still prints its line. The parent's limit below is 60
// seconds longer, which leaves time for starting up and covers a child whose event loop never
// returns.
constexpr int GiveUpMs = 120 * 1000;
constexpr int ChildLimitMs = 180 * 1000;

std::string repeated(const std::string& unit, int count) {
    std::string text;
    text.reserve(unit.size() * count);
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

// Builds the body for one case around the same small form with url and title. A name that matches
// no case gives an empty body.
std::string page(const std::string& name) {
    const std::string form = "<form action=/add method=post><input name=url><input name=title>";
    // The tags are never closed, so each one opens inside the one before and the form sits at the
    // bottom of the nesting.
    if (name == "nested300k") return repeated("<b>", 300'000) + form + "</form>";
    if (name == "divs60k") return repeated("<div>", 60'000) + form + "</form>";
    if (name == "options100k") {
        std::string options;
        for (int i = 0; i < 100'000; ++i)
            options += "<option value=" + std::to_string(i) + ">Category " + std::to_string(i);
        return form + "<select name=category>" + options + "</select></form>";
    }
    if (name == "controls100k") {
        std::string controls;
        for (int i = 0; i < 100'000; ++i)
            controls += "<input name=f" + std::to_string(i) + ">";
        return form + controls + "</form>";
    }
    // The single-field forms come first, so the form with url, title and email is reached only
    // after all 100,000 of them.
    if (name == "forms100k") {
        std::string forms;
        for (int i = 0; i < 100'000; ++i)
            forms += "<form action=/f" + std::to_string(i) + "><input name=q></form>";
        return forms + form + "<input name=email></form>";
    }
    return {};
}

// Each name but the first is both the path asked of the server and the key page() looks up. "idle"
// becomes an empty address: nothing is clicked, which shows the stall and memory of the window by
// itself.
const char* const Cases[] = {"idle",        "nested300k",   "divs60k",
                             "options100k", "controls100k", "forms100k"};

// One reading in the window; prints "stall idleKiB peakKiB elapsedMs outcome".
int runChild(const QString& address) {
    QTemporaryDir workspace;
    QDir(workspace.path()).mkpath(QStringLiteral("sites"));
    QDir(workspace.path()).mkpath(QStringLiteral("data"));
    QDir::setCurrent(workspace.path());
    QString outcome = QStringLiteral("-");
    // Answers message boxes in place of a user and keeps the start of their text as the outcome.
    // It refers to a local variable, so it is taken out again before this function returns.
    Messages::setAnswerer([&](const Messages::Box& box) {
        outcome = QStringLiteral("message: ") + box.text.left(110);
        return true;
    });
    Tmain window;
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("aeurl"))->setText(address);
    auto* button = window.findChild<QPushButton*>(QStringLiteral("btnReadForm"));
    auto* command = window.findChild<ReadForm*>(QStringLiteral("readForm"));
    // Half a second of events lets the window finish its start-up work, so that it counts neither
    // as idle memory growth nor as a stall.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 idle = statusKiB("VmRSS");
    resetPeak();

    qint64 longest = 0;
    QElapsedTimer sinceTick, clock;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    // With no address there is nothing to wait for, so the run is over from the start and lasts
    // only the closing half second.
    bool over = address.isEmpty();
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // A tick is due every 5 ms, so only the time beyond that is a stall: a tick that comes 45
        // ms after the last one counts as 40.
        longest = std::max(longest, sinceTick.elapsed() - TickMs);
        sinceTick.restart();
        // The review is up: it counts as the end, and is closed.
        if (QWidget* review = QApplication::activeModalWidget()) {
            outcome = QStringLiteral("review");
            // Queued, so the dialog closes after this tick's handler has returned.
            QMetaObject::invokeMethod(review, "reject", Qt::QueuedConnection);
            over = true;
        }
    });
    clock.start();
    sinceTick.start();
    ticker.start(TickMs);
    // The click is made from within the event loop once the clocks run, so work done directly in
    // its handler shows up as a late tick.
    if (!address.isEmpty()) QTimer::singleShot(0, button, [button] { button->click(); });
    qint64 endedAt = -1;
    while (clock.elapsed() < GiveUpMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        // A reading that ends in a message opens no review. It is over when the command has
        // stopped and the answerer has left a text; without the test on the outcome, a command
        // that has not begun yet would pass for a finished one.
        if (!over && clock.elapsed() > 100 && !command->isRunning() && outcome != u"-") over = true;
        if (address.isEmpty() && clock.elapsed() > 500) over = true;
        // Only the first end is kept. The loop then runs 500 ms more, so that the closing of the
        // review and any late tick are still measured. If no end came in time, -1 is printed.
        if (over && endedAt < 0) endedAt = clock.elapsed();
        if (endedAt >= 0 && clock.elapsed() > endedAt + 500) break;
    }
    // The outcome goes last because a message holds spaces; the parent joins everything from the
    // fifth field on.
    std::printf("%lld %lld %lld %lld %s\n", longest, idle, statusKiB("VmHWM"), endedAt,
                qPrintable(outcome));
    Messages::setAnswerer(nullptr);
    return 0;
}

int runAll(const QString& program) {
    httplib::Server server;
    server.Get(R"(/(\w+))", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(page(request.matches[1]), "text/html; charset=utf-8");
    });
    // Binding before the thread starts makes the port known here for the addresses below.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    std::printf("%-14s %9s %9s %10s %8s  %s\n", "page", "stall ms", "idle MiB", "peak +MiB",
                "time ms", "outcome");
    bool within = true;
    for (const char* name : Cases) {
        const QString address = QString::fromLatin1(name) == u"idle"
                                    ? QString()
                                    : QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(name);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(program, {QStringLiteral("--run"), address});
        if (!child.waitForFinished(ChildLimitMs)) {
            // The second wait collects the killed process before child is destroyed, and the
            // remaining pages are still measured.
            child.kill();
            child.waitForFinished();
            std::printf("%-14s did not end within %d seconds\n", name, ChildLimitMs / 1000);
            within = false;
            continue;
        }
        const QStringList f =
            QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u' ');
        // Four numbers and at least one word of outcome; a child that ended early printed fewer.
        if (f.size() < 5) {
            std::printf("%-14s failed to run (exit %d)\n", name, child.exitCode());
            within = false;
            continue;
        }
        const qint64 stall = f[0].toLongLong();
        // The stall alone is held to a limit; memory, time and outcome are only printed.
        const bool ok = stall <= StallLimitMs;
        within = within && ok;
        std::printf("%-14s %9lld %9.1f %10.1f %8s  %s%s\n", name, stall, f[1].toLongLong() / 1024.0,
                    (f[2].toLongLong() - f[1].toLongLong()) / 1024.0, qPrintable(f[3]),
                    qPrintable(f.mid(4).join(u' ')), ok ? "" : "  << over the limit");
    }
    // Stopping the server makes listen_after_bind return, which join waits for.
    server.stop();
    serving.join();
    std::printf("limit: the window's event loop stalls at most %lld ms: %s\n", StallLimitMs,
                within ? "all within" : "EXCEEDED");
    return within ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    // The platform must be chosen before QApplication is built. A value already set in the
    // environment is kept, for instance to watch the window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    // The program starts itself for each page. The empty address of the idle case still counts as
    // an argument, so the size is 3 there too.
    if (args.size() == 3 && args[1] == QStringLiteral("--run")) return runChild(args[2]);
    return runAll(QApplication::applicationFilePath());
}
