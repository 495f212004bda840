// Takes the pictures of the main window's pages that the README shows: the sample
// workspace with "Demo Directory" loaded and a test answered by the demo engine.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <thread>

#include "demoengine.h"
#include "engines/enginefile.h"
#include "engines/saveengine.h"
#include "shell/checkall/checkallwindow.h"
#include "shell/newengines/newengineswindow.h"
#include "shell/messages.h"
#include "shell/statusled.h"
#include "shell/tmain.h"

namespace {

// Copies a folder with all its subfolders and stops at the first entry that fails, leaving what
// was copied so far. QFile::copy does not overwrite, so the target should be empty.
bool copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir source(from);
    // Without NoDotAndDotDot the list would hold the folder itself, and the recursion would not
    // end.
    for (const QFileInfo& entry : source.entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
        const QString target = to + "/" + entry.fileName();
        if (entry.isDir() ? !copyTree(entry.filePath(), target)
                          : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// Keeps the event loop turning for the given time, where a plain sleep would hold up painting,
// timers and network replies.
void settle(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The engine is taken by value, so the caller's definition keeps its own name.
void saveAs(const QString& baseDir, EngineDefinition engine, const QByteArray& name) {
    engine.name = name;
    if (const auto failure = saveEngine(baseDir, engine))
        std::fprintf(stderr, "%s\n", qPrintable(*failure));
}

bool save(QWidget& window, const QString& folder, const QString& name) {
    // Gives layout and painting time to finish before the widget is drawn into the picture.
    settle(300);
    const QString path = folder + "/" + name + ".png";
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        // The caller notes the failure in its exit code and goes on with the remaining pictures.
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    // Made absolute before the current folder changes below; a relative path would otherwise end
    // up in the temporary workspace and be deleted with it.
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(output);

    // The window works on a copy, since the engines saved further down would change the sample
    // itself. The folder is deleted when main returns.
    QTemporaryDir workspace;
    if (!copyTree(EXAMPLES_DIR "/workspace", workspace.path()) ||
        !QDir::setCurrent(workspace.path())) {
        std::fprintf(stderr, "cannot prepare the sample workspace\n");
        return 1;
    }

    httplib::Server demoEngine;
    demo::setUpDemoEngine(demoEngine, [](const std::string&) {});
    // Bound before the thread starts, so the port is known here. Listening blocks until the server
    // is stopped and therefore gets a thread of its own.
    const int port = demoEngine.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { demoEngine.listen_after_bind(); });

    // Answers every message box with true, as nobody is there to click one away.
    Messages::setAnswerer([](const Messages::Box&) { return true; });
    int result = 0;
    {
        // The window has a block of its own, so it is gone before the server is stopped.
        Tmain window;
        window.show();
        settle(300);

        EngineDefinition engine;
        const auto error =
            readEngineDefinition(definitionPath(window.baseDir(), "Demo Directory"), engine);
        if (error) {
            std::fprintf(stderr, "%s\n", qPrintable(*error));
            result = 1;
        } else {
            window.fillEditor(engine);
            window.setEngineLabel("Demo Directory");

            auto* pages = window.findChild<QTabWidget*>();
            const char* names[] = {"engine-data", "field-translations", "category-translations"};
            for (int page = 0; page < 3; ++page) {
                pages->setCurrentIndex(page);
                if (!save(window, output, names[page])) result = 1;
            }

            // The sample engine names the demo engine's usual port; test on the one it got here.
            engine.action = "http://127.0.0.1:" + QByteArray::number(port) + "/submit";
            // The editor still shows the address from the file, so it is filled again with the
            // changed one.
            window.fillEditor(engine);
            pages->setCurrentIndex(3);
            auto* siteBox = window.findChild<QComboBox*>("ComboBox1");
            siteBox->setCurrentIndex(siteBox->findText("Fish & Chips Shop"));
            // Qt sends textActivated only when a user picks an entry, not for setCurrentIndex, so
            // it is sent by hand.
            emit siteBox->textActivated(siteBox->currentText());
            window.findChild<QToolButton*>("btn1")->click();
            auto* led = window.findChild<StatusLed*>("Led");
            QDeadlineTimer deadline(20000);
            // Lets the click take effect first; otherwise the loop could find the light not yet at
            // Sending and end at once.
            settle(200);
            while (led->state() == StatusLed::State::Sending && !deadline.hasExpired())
                settle(50);
            // Also taken when the 20 seconds ran out, and then it shows the test as far as it got.
            if (!save(window, output, "create-test")) result = 1;
            window.findChild<QTabWidget*>("replyTabs")->setCurrentIndex(1);
            if (!save(window, output, "create-test-exchange")) result = 1;

            // Read Form on the demo engine's guarded add page: the review before anything
            // changes, on its Fields tab.
            window.clearAllFields();
            pages->setCurrentIndex(0);
            window.findChild<QLineEdit*>("aeurl")->setText(
                QStringLiteral("http://127.0.0.1:%1/guarded/add").arg(port));
            bool reviewed = false;
            // The review is a modal dialog, and the click that opens it may not return until it is
            // closed. So a timer, set up before the click, finds the dialog, takes its picture and
            // closes it from inside the dialog's own event loop.
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* review = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!review || reviewed) return;
                // Set before the picture is taken: save runs the event loop, so this timer fires
                // again while it is still at work.
                reviewed = true;
                review->findChild<QTabWidget*>()->setCurrentIndex(1);
                if (!save(*review, output, "read-form")) result = 1;
                // Closes the review without accepting it, so the read values are not taken over.
                review->reject();
            });
            poll.start(50);
            window.findChild<QPushButton*>("btnReadForm")->click();
            QDeadlineTimer readDeadline(20000);
            // Needed when the click returns before the review is up; if it has already been shown,
            // the loop ends at once.
            while (!reviewed && !readDeadline.hasExpired())
                settle(50);
            if (!reviewed) {
                std::fprintf(stderr, "the Read Form review did not show\n");
                result = 1;
            }

            // Check All Engines over the sample engine, on the demo engine's port here, and a
            // few engines whose pages changed or went away.
            const QByteArray demo = "http://127.0.0.1:" + QByteArray::number(port);
            engine.addUrl = demo + "/";
            engine.action = demo + "/submit";
            saveAs(window.baseDir(), engine, "Demo Directory");
            engine.action = demo + "/cgi-bin/add.pl";
            saveAs(window.baseDir(), engine, "Old Links Index");
            engine.addUrl = demo + "/closed/add.html";
            saveAs(window.baseDir(), engine, "Gone Directory");
            engine.addUrl = "http://";
            saveAs(window.baseDir(), engine, "New Engine");
            window.checkAllEngines();
            auto* check = window.findChild<CheckAllWindow*>("CheckAllWindow");
            QDeadlineTimer checkDeadline(20000);
            // The check goes on inside the event loop, so settle both waits for it and drives it.
            while (check->check()->isRunning() && !checkDeadline.hasExpired())
                settle(50);
            // A fixed size keeps the picture the same whatever size the window opened with.
            check->resize(900, 300);
            if (!save(*check, output, "check-all-engines")) result = 1;
            check->close();

            // New Engines from Addresses over the demo engine's pages and a line that holds
            // no address.
            window.findChild<QAction*>("actionNewEngines")->trigger();
            auto* fresh = window.findChild<NewEnginesWindow*>("NewEnginesWindow");
            fresh->addresses->setPlainText(QStringList{demo + "/", demo + "/guarded/add",
                                                       "the forum's list, page 2",
                                                       demo + "/closed/add.html"}
                                               .join(u'\n'));
            // Reads the four lines entered above; the loop below waits at most 20 seconds for
            // them.
            fresh->readButton->click();
            QDeadlineTimer readAllDeadline(20000);
            while (fresh->bulk()->isRunning() && !readAllDeadline.hasExpired())
                settle(50);
            fresh->resize(900, 560);
            if (!save(*fresh, output, "new-engines")) result = 1;
        }
    }
    // Stopping makes the listening call return, so the join can finish. The join has to come
    // before main returns, because destroying a thread that is still joinable ends the program.
    demoEngine.stop();
    serving.join();
    return result;
}
