#pragma once
// The command line of engbldr-cli: the subcommand, its options and its arguments, the help of
// each subcommand and the exit codes every subcommand shares.

#include <QString>
#include <QStringList>

namespace Cli {

// What the program's exit code says; the help and the man page list them.
enum Exit {
    AllWell = 0,
    Failed = 1, // a test failed; an engine is Changed, Unreachable or Cannot read; an add page
                // could not be read or has no form; an engine could not be saved
    BadUsage = 2,           // an unknown option, a missing argument, a name that names nothing
    WorkspaceUnreadable = 3 // the workspace folder or its catalogue cannot be read
};

enum class Command { None, List, Show, Test, Check, ReadForm };
enum class Format { Text, Json, Csv, Junit };

struct Arguments {
    Command command = Command::None;
    bool help = false;
    bool version = false;
    bool quiet = false;
    QString workspace; // as given; empty for the current folder
    Format format = Format::Text;
    QStringList names; // the subcommand's own arguments: engine names or the address
    // test
    QString site;
    QString replyFile;
    bool exchange = false;
    bool dryRun = false;
    // read-form
    QString saveName;
    bool replace = false;
    // read-form --from-file: the list of add pages ("-" for the standard input), and whether
    // the Ready ones are saved as Save Selected saves them
    QString fromFile;
    bool saveReady = false;
};

struct Parsed {
    Arguments arguments;
    QString error; // why the line is refused; empty when it is not
};

// `arguments` excludes the program name. Options may stand before or after the subcommand;
// "--name=value" and "--name value" are the same; "--" ends the options.
Parsed parseArguments(const QStringList& arguments);

// The help of a subcommand, or of the program for Command::None.
QString helpText(Command command);
QString versionText();
// The refusal as printed: the reason and where to look for help.
QString usageError(Command command, const QString& reason);
// The subcommand's name as typed ("read-form").
QString commandName(Command command);

} // namespace Cli
