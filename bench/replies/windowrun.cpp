/*
 * Runs one engine test in a real window and measures how long the event loop stalls and how much
 * memory the process reaches. A temporary workspace with one site profile is prepared, the window
 * is filled in and left to settle, and only then are the memory peak and the clocks started. A
 * short timer detects stalls while the loop waits for the test to end and a little longer. An
 * empty action gives the idle run, in which nothing is pressed.
 */
#include "windowrun.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "../procstatus.h"
#include "engines/enginefile.h"
#include "shell/messages.h"
#include "shell/tmain.h"
#include "testrun/enginetest.h"

namespace {

// After the reply, the page may still lay out or load its images: watch a while longer.
constexpr int AfterglowMs = 1500;
// Shorter than the 300 seconds the parent process allows, so a slow test can still report its
// figures before it is killed.
constexpr int GiveUpMs = 180 * 1000;
constexpr int TickMs = 5;
// Counted from 0, so the fourth tab; it must follow the order of the window's tabs.
constexpr int CreateTestPageIndex = 3;
// How long the idle run watches before its afterglow.
constexpr int IdleRunMs = 500;

// From now on the peak counts afresh (Linux: "5" resets the high-water mark).
void writeWorkspace(const QString& dir) {
    QDir(dir).mkpath(QStringLiteral("sites"));
    QFile profiles(dir + QStringLiteral("/sites/tnxprofiles.tnx"));
    profiles.open(QIODevice::WriteOnly);
    // The section name must equal the text put into the site box below.
    profiles.write("[Bench Site]\r\nFORWARD=http://\r\nURL=www.bench.example/\r\n"
                   "TITLE=Bench Site\r\nEMAIL=bench@site.example\r\n");
    QDir(dir).mkpath(dataDirectory(dir));
}

EngineDefinition benchEngine(const QUrl& action) {
    EngineDefinition engine;
    engine.name = "Bench Engine";
    engine.addUrl = "http://engine.example/add.html";
    engine.method = "POST";
    engine.action = action.toEncoded();
    engine.field(StandardField::Url) = "url";
    engine.field(StandardField::Title) = "title";
    engine.field(StandardField::Email) = "email";
    return engine;
}

} // namespace

WindowRunResult runTestEngine(const QUrl& action) {
    WindowRunResult result;
    QTemporaryDir workspace;
    writeWorkspace(workspace.path());
    const QString startDir = QDir::currentPath();
    QDir::setCurrent(workspace.path());

    // Answers each box with true and keeps the text of an error for the result. It refers to local
    // variables, so it is taken away before the function returns.
    Messages::setAnswerer([&](const Messages::Box& box) {
        if (box.text.startsWith(QStringLiteral("The following error occurred: ")))
            result.message = box.text;
        return true;
    });
    {
        // The inner block destroys the window while the answerer is still set and the workspace
        // still exists.
        Tmain window;
        const EngineDefinition engine = benchEngine(action);
        window.fillEditor(engine);
        if (writeEngineDefinition(definitionPath(window.baseDir(), engine.name), engine))
            qFatal("the benchmark's engine could not be saved");
        window.show();
        // On the Create / Test page, as for a user: the reply is laid out and painted.
        window.findChild<QTabWidget*>(QStringLiteral("pages"))
            ->setCurrentIndex(CreateTestPageIndex);
        auto* siteBox = window.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        siteBox->setEditText(QStringLiteral("Bench Site"));
        auto* engineTest = window.findChild<EngineTest*>(QStringLiteral("engineTest"));
        auto* testButton = window.findChild<QToolButton*>(QStringLiteral("btn1"));

        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        // Taken after the window has settled; the peak restarts from here, so start-up memory does
        // not count as the reply's.
        result.idleKiB = statusKiB("VmRSS");
        resetPeak();

        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QElapsedTimer clock;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // The timer cannot fire while the event loop is blocked, so a late tick shows the
            // stall: a gap of 305 ms counts as 300.
            const qint64 stall = sinceTick.elapsed() - TickMs;
            if (stall > result.longestStallMs) {
                result.longestStallMs = stall;
                result.stallEndedAtMs = clock.elapsed();
            }
            sinceTick.restart();
        });
        clock.start();
        sinceTick.start();
        ticker.start(TickMs);
        bool pressed = action.isEmpty();
        if (!pressed)
            QTimer::singleShot(0, testButton, [&] {
                testButton->click();
                // Set only after the click, so that a test not yet started is not taken for one
                // that has ended.
                pressed = true;
            });

        qint64 endedAt = -1;
        while (clock.elapsed() < GiveUpMs) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            const bool over = action.isEmpty() ? clock.elapsed() > IdleRunMs
                                               : pressed && !engineTest->isRunning();
            // Keeps the first moment the run was seen to be over; the afterglow is counted from
            // it.
            if (endedAt < 0 && over) endedAt = clock.elapsed();
            if (endedAt >= 0 && clock.elapsed() > endedAt + AfterglowMs) break;
        }
        ticker.stop();
        // Gives -1 for the idle run, and also when the test was still running at GiveUpMs.
        result.elapsedMs = action.isEmpty() ? -1 : endedAt;
        result.keptBytes = engineTest->replyBuffer().size();
        result.peakKiB = statusKiB("VmHWM");
    }
    Messages::setAnswerer(nullptr);
    QDir::setCurrent(startDir);
    return result;
}
