#pragma once
// The program's command line: its own options, read after Qt has taken the options it knows.

#include <QString>
#include <QStringList>

namespace CommandLine {

enum class Action { Run, ShowHelp, ShowVersion, Refuse };

struct Request {
    Action action = Action::Run;
    QString refused; // the first argument the program does not know, for Refuse
};

// `arguments` excludes the program name. Any unknown argument refuses the whole line, so
// nothing is ignored silently; otherwise help wins over the version.
Request parse(const QStringList& arguments);

// True when argv holds one of the program's own options: they answer on the terminal and
// never open a window, so they must work without a display.
bool asksForAnswer(int argc, char** argv);

// True when Qt has somewhere to open a window: a display, a platform chosen through the
// environment, or a -platform option.
bool hasDisplay(int argc, char** argv);

QString helpText();
QString versionText();
QString refusalText(const QString& argument);

} // namespace CommandLine
