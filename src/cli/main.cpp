// engbldr-cli: the engine tasks of Tarnil Engine Builder without a window.
#include <QCoreApplication>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/workspace.h"

using namespace Cli;

// Errors are dealt with first, then help, then version, so these three answer without opening a
// workspace. The return value is the exit code a script sees.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("engbldr-cli"));
    // mid(1) drops the program's own name, so the parser sees only what the user typed.
    const Parsed parsed = parseArguments(QCoreApplication::arguments().mid(1));
    const Arguments& arguments = parsed.arguments;
    if (!parsed.error.isEmpty()) {
        printError(usageError(arguments.command, parsed.error));
        return BadUsage;
    }
    if (arguments.help) {
        printOut(helpText(arguments.command));
        return AllWell;
    }
    if (arguments.version) {
        printOut(versionText());
        return AllWell;
    }

    // Reading an add page needs no workspace unless its proposal is saved; a list's names
    // keep clear of the workspace's engines.
    QString baseDir;
    // A plain read-form with neither a save name nor a list leaves baseDir empty; runReadForm
    // passes it on only when there is a save name. For the other cases an unreadable workspace
    // stops the run before a command starts.
    if (arguments.command != Command::ReadForm || !arguments.saveName.isEmpty() ||
        !arguments.fromFile.isEmpty()) {
        const Workspace workspace = openWorkspace(arguments.workspace);
        if (!workspace.error.isEmpty()) {
            printError(QStringLiteral("engbldr-cli: %1\n").arg(workspace.error));
            return WorkspaceUnreadable;
        }
        baseDir = workspace.baseDir;
    }
    switch (arguments.command) {
    case Command::List:
        return runList(arguments, baseDir);
    case Command::Show:
        return runShow(arguments, baseDir);
    case Command::Check:
        return runCheck(arguments, baseDir);
    case Command::ReadForm:
        return arguments.fromFile.isEmpty() ? runReadForm(arguments, baseDir)
                                            : runReadList(arguments, baseDir);
    case Command::Test:
        return runTest(arguments, baseDir);
    case Command::None:
        break;
    }
    // Command::None ends here: neither help nor version was asked for, so there is nothing to run.
    return BadUsage;
}
