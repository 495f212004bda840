#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QThreadPool>

#include <cstdio>

#include "shell/commandline.h"
#include "shell/editorstyle.h"
#include "shell/fontwarmup.h"
#include "shell/tmain.h"
#include "testrun/replyfiles.h"

namespace {
int print(FILE* stream, const QString& text, int exitCode) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    return exitCode;
}
} // namespace

int main(int argc, char* argv[]) {
    // Help, the version and a refused argument end the program before any window opens.
    // Qt must still see the whole line, to take its own options out of it, but it cannot
    // start without a display: there, the offscreen platform stands in for one, and the
    // window is refused with a message of ours instead of Qt's abort.
    const bool windowless =
        CommandLine::asksForAnswer(argc, argv) || !CommandLine::hasDisplay(argc, argv);
    if (windowless) qputenv("QT_QPA_PLATFORM", "offscreen");

    FontConfigWarmUp fonts(!windowless);
    QApplication app(argc, argv);
    const CommandLine::Request request = CommandLine::parse(QApplication::arguments().mid(1));
    switch (request.action) {
    case CommandLine::Action::ShowHelp:
        return print(stdout, CommandLine::helpText(), 0);
    case CommandLine::Action::ShowVersion:
        return print(stdout, CommandLine::versionText(), 0);
    case CommandLine::Action::Refuse:
        return print(stderr, CommandLine::refusalText(request.refused), 2);
    case CommandLine::Action::Run:
        break;
    }
    if (windowless)
        return print(stderr,
                     QStringLiteral("engbldr: no display to open the window on (DISPLAY and "
                                    "WAYLAND_DISPLAY are not set). Start it from a desktop "
                                    "session, or under a virtual display with xvfb-run.\n"),
                     1);

    QApplication::setApplicationName("Tarnil EngineBuilder");
    QApplication::setStyle(new EditorStyle(QApplication::style()->name()));
    fonts.wait();
    Tmain window;
    window.show();
    // Replies handed to the browser or kept out of memory are removed at exit; a crash or a
    // kill leaves them. They are looked for beside the window, not before it: a temporary
    // folder of ten thousand entries takes longer to list than the window takes to show.
    QThreadPool::globalInstance()->start(
        [now = QDateTime::currentDateTime(),
         cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation)] {
            removeStaleReplyFiles(QDir::tempPath(), now);
            removeStaleReplyFiles(cache, now);
        });
    return app.exec();
}
