/*
 * Turns the words of a command line into Arguments, or into the reason they are refused, and
 * builds the help, version and usage error texts. The Commands table ties each subcommand to its
 * name, its argument counts and its help. parseArguments() first looks ahead for --from-file, then
 * walks the words, storing values through the pointers that flagTarget() and valueTarget() return,
 * and last checks what depends on the whole line. Nothing is printed or run here: the results go
 * back to the caller.
 */
#include "cli/arguments.h"

#include <array>
#include <optional>

namespace Cli {

namespace {

// One row of the table that both the parser and the help read. The options text is only for the
// help: a new option also needs its line in flagTarget() or valueTarget(), or the parser refuses
// it as unknown.
struct CommandInfo {
    Command command;
    const char* name;
    int minNames; // arguments after the subcommand
    int maxNames; // -1: any number
    const char* usage;
    const char* summary;
    const char* options; // the subcommand's own options, as the help lists them
    const char* otherUsage = nullptr; // a second way to call it
};

// The array size must match the number of rows, since a larger one would leave a row with null
// strings. A summary ends without a line break because helpText() adds one, while each line of
// options carries its own. The counts for read-form hold for its URL form only; parseArguments()
// returns before checking them when --from-file is given.
const std::array<CommandInfo, 5> Commands{{
    {Command::List, "list", 0, 0, "list",
     "List the engines of the catalogue: name, add page, action and method.", ""},
    {Command::Show, "show", 1, 1, "show NAME", "Show the definition of the engine NAME.", ""},
    {Command::Test, "test", 1, 1, "test NAME --site SITE [--reply FILE] [--exchange] [--dry-run]",
     "Test the engine NAME with the site SITE as Test Engine does, without saving anything:\n"
     "the same checks, the same request, the add page first when the definition asks.\n"
     "Prints the status, the reply's size and where the test failed.",
     "  --site SITE      the site to submit: a profile name or its address (required)\n"
     "  --reply FILE     save the reply body to FILE, byte for byte\n"
     "  --exchange       print every request and reply as the Exchange tab shows them\n"
     "  --dry-run        print the request and its curl command; send nothing\n"},
    {Command::Check, "check", 0, -1, "check [NAME...]",
     "Check All Engines, or the engines named: open each add page (GET only) and compare\n"
     "its form with the definition. Nothing is submitted. At most 8 pages at once, one per\n"
     "host. On a terminal a progress line is shown on the error output.",
     ""},
    {Command::ReadForm, "read-form", 1, 1, "read-form URL [--save NAME [--replace]]",
     "Read the add page at URL as Read Form does and print what its form proposes: the\n"
     "forms, the chosen one, action, method, charset, the control for each standard field,\n"
     "the extra fields, the categories' options and the warnings.\n"
     "With --from-file, read every add page listed in FILE as New Engines from Addresses\n"
     "does (at most 8 pages at once, one per host) and print a line for each: the proposed\n"
     "name, the verdict, the standard fields found and the warnings. Lines that hold no\n"
     "address are listed as skipped, with the reason.",
     "  --save NAME      save the proposal as the new engine NAME\n"
     "  --replace        with --save, replace the engine NAME when it exists\n"
     "  --from-file FILE read the add pages listed in FILE: one address a line, or the\n"
     "                   rows of a CSV file; - reads the standard input\n"
     "  --save           with --from-file, save the Ready pages as new engines, as Save\n"
     "                   Selected saves them (not those on a host listed before)\n",
     "read-form --from-file FILE [--save]"},
}};

// Command::None has no row and gives null, which parseArguments() takes as "no command given" and
// helpText() as the call for the general help.
const CommandInfo* infoOf(Command command) {
    for (const CommandInfo& info : Commands)
        if (info.command == command) return &info;
    return nullptr;
}

// The match is exact and minds case: "List" is not "list".
const CommandInfo* infoNamed(const QString& name) {
    for (const CommandInfo& info : Commands)
        if (name == QLatin1String(info.name)) return &info;
    return nullptr;
}

// Text for the help only; nothing here returns these numbers, so a change of exit code elsewhere
// has to be repeated in it.
const char* const ExitCodes = "Exit codes:\n"
                              "  0  all well\n"
                              "  1  a test failed, or an engine is Changed, Unreachable or Cannot "
                              "read,\n"
                              "     or an add page could not be read or has no form, or an engine\n"
                              "     could not be saved\n"
                              "  2  bad usage: an unknown option, a missing argument, a NAME or "
                              "SITE\n"
                              "     that names nothing\n"
                              "  3  the workspace cannot be read\n";

// helpText() fills the %1 with the extra formats the command takes, so the text must go through
// arg() before it is shown.
const char* const CommonOptions =
    "  --workspace DIR  the folder holding data/ and sites/ (default: the current folder)\n"
    "  --format FORMAT  text (default), json or csv%1\n"
    "  -q, --quiet      no progress line or summary: check prints only the engines\n"
    "                   that need attention, test prints only a failure\n"
    "  -h, --help       show this help and exit\n"
    "  --version        show the version and exit\n";

// An option that takes a value, and where the value goes.
QString* valueTarget(Arguments& arguments, const QString& name, Command command, bool listed) {
    // Null means that the option takes no value under this command, or is not known at all.
    // `command` is the one found so far, so a subcommand's option placed before it is refused: in
    // "--site X test A", the command is still None when --site is met.
    if (name == QLatin1String("--workspace")) return &arguments.workspace;
    if (command == Command::Test && name == QLatin1String("--site")) return &arguments.site;
    if (command == Command::Test && name == QLatin1String("--reply")) return &arguments.replyFile;
    if (command == Command::ReadForm && name == QLatin1String("--from-file"))
        return &arguments.fromFile;
    // The counterpart of the first test in flagTarget(): `listed` decides which of the two answers
    // for --save, so they never both claim it.
    if (command == Command::ReadForm && !listed && name == QLatin1String("--save"))
        return &arguments.saveName;
    return nullptr;
}

// A switch, and the flag it sets. `listed`: read-form reads a list, where --save names no
// engine.
bool* flagTarget(Arguments& arguments, const QString& name, Command command, bool listed) {
    // Writes to saveReady, not saveName: in a list the names come from the proposals, so --save is
    // a plain yes.
    if (command == Command::ReadForm && listed && name == QLatin1String("--save"))
        return &arguments.saveReady;
    if (name == QLatin1String("--quiet") || name == QLatin1String("-q")) return &arguments.quiet;
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) return &arguments.help;
    if (name == QLatin1String("--version")) return &arguments.version;
    if (command == Command::Test && name == QLatin1String("--exchange")) return &arguments.exchange;
    if (command == Command::Test && name == QLatin1String("--dry-run")) return &arguments.dryRun;
    if (command == Command::ReadForm && name == QLatin1String("--replace"))
        return &arguments.replace;
    return nullptr;
}

} // namespace

QString commandName(Command command) {
    const CommandInfo* info = infoOf(command);
    return info ? QString::fromLatin1(info->name) : QString();
}

// Returns at the first fault with its reason in `error`; on success `error` is left untouched.
// Checks that need one word are made in the loop, those that need the whole line after it.
Parsed parseArguments(const QStringList& line) {
    Parsed parsed;
    Arguments& arguments = parsed.arguments;
    QString format;
    bool formatGiven = false;
    bool optionsEnded = false;
    QStringList positional;
    // A subcommand's own options follow it; the common ones may stand anywhere.
    auto refuse = [&](const QString& reason) {
        // The result still carries what was parsed so far, the command included, from which
        // usageError() can point to that command's help.
        parsed.error = reason;
        return parsed;
    };
    // Whether --save takes a name depends on --from-file, which may stand after it.
    bool listed = false;
    // In "read-form --save --from-file list.txt", the scan sets `listed` before --save is reached,
    // making it a switch. Without the scan, --save would take "--from-file" as the engine's name.
    // Words after "--" are not options, so the scan stops there.
    for (const QString& word : line) {
        if (word == QLatin1String("--")) break;
        listed = listed || word == QLatin1String("--from-file") ||
                 word.startsWith(QLatin1String("--from-file="));
    }

    for (int i = 0; i < line.size(); ++i) {
        const QString& word = line[i];
        // A lone "-" is an ordinary word, not an option. After "--" a leading dash no longer
        // matters, so "show -- -x" asks for the engine "-x". The first ordinary word must be the
        // command; later ones are its arguments, counted after the loop.
        if (optionsEnded || !word.startsWith(u'-') || word == QLatin1String("-")) {
            if (arguments.command == Command::None) {
                const CommandInfo* info = infoNamed(word);
                if (!info) return refuse(QStringLiteral("unknown command '%1'").arg(word));
                arguments.command = info->command;
            } else {
                positional.append(word);
            }
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name = word;
        std::optional<QString> value;
        // Splits at the first equals sign only: "--site=a=b" gives the name "--site" and the value
        // "a=b". Short options are not split, so "-q=1" stays whole and is refused as unknown.
        if (const qsizetype equals = word.indexOf(u'=');
            word.startsWith(QLatin1String("--")) && equals > 0) {
            name = word.left(equals);
            value = word.mid(equals + 1);
        }
        // Only noted here, as junit is allowed for check alone and the command may come later, as
        // in "--format junit check". When the option is repeated, the last value counts.
        if (name == QLatin1String("--format")) {
            if (!value) {
                if (i + 1 >= line.size())
                    return refuse(QStringLiteral("the option '--format' needs a value"));
                // The next word is the value whatever it looks like, and moving `i` on keeps the
                // loop from reading it again as an option or a name.
                value = line[++i];
            }
            format = *value;
            formatGiven = true;
            continue;
        }
        if (bool* flag = flagTarget(arguments, name, arguments.command, listed)) {
            // An optional that is set but empty counts as well, so "--quiet=" is refused just like
            // "--quiet=yes".
            if (value) return refuse(QStringLiteral("the option '%1' takes no value").arg(name));
            *flag = true;
            continue;
        }
        if (QString* target = valueTarget(arguments, name, arguments.command, listed)) {
            // "--site=" supplies an empty value and does not take the next word; the checks after
            // the loop decide whether an empty value will do.
            if (!value) {
                if (i + 1 >= line.size())
                    return refuse(QStringLiteral("the option '%1' needs a value").arg(name));
                value = line[++i];
            }
            *target = *value;
            continue;
        }
        return refuse(QStringLiteral("unknown option '%1'").arg(name));
    }
    // For read-form the single entry is the page's address, not an engine's name.
    arguments.names = positional;
    // A separate flag, because an empty `format` could also come from "--format=", which has to be
    // refused and not pass for the default. This runs before the help is answered, so a bad format
    // is refused even beside --help.
    if (formatGiven) {
        if (format == QLatin1String("text"))
            arguments.format = Format::Text;
        else if (format == QLatin1String("json"))
            arguments.format = Format::Json;
        else if (format == QLatin1String("csv"))
            arguments.format = Format::Csv;
        else if (format == QLatin1String("junit") && arguments.command == Command::Check)
            arguments.format = Format::Junit;
        else
            return refuse(QStringLiteral("unknown format '%1'").arg(format));
    }
    // Help and the version answer whatever else the line holds, once every word is known.
    if (arguments.help || arguments.version) return parsed;
    const CommandInfo* info = infoOf(arguments.command);
    if (!info) return refuse(QStringLiteral("no command given"));
    // The list form has rules of its own and returns before the counts below, which would demand
    // an address. An empty file name can still get this far through "--from-file=".
    if (arguments.command == Command::ReadForm && listed) {
        if (arguments.fromFile.isEmpty())
            return refuse(QStringLiteral("the option '--from-file' needs a value"));
        if (!positional.isEmpty())
            return refuse(
                QStringLiteral("unexpected argument '%1': '--from-file' reads the addresses "
                               "of its file")
                    .arg(positional.first()));
        if (arguments.replace)
            return refuse(QStringLiteral("the option '--replace' does not go with "
                                         "'--from-file': its names never replace an engine"));
        return parsed;
    }
    if (positional.size() < info->minNames)
        return refuse(info->command == Command::ReadForm ? QStringLiteral("no address given")
                                                         : QStringLiteral("no engine name given"));
    // The index is that of the first surplus word: "show A B" allows one name, so positional[1],
    // "B", is reported. A maximum of -1 skips the test, which also keeps it from being used as an
    // index.
    if (info->maxNames >= 0 && positional.size() > info->maxNames)
        return refuse(QStringLiteral("unexpected argument '%1'").arg(positional[info->maxNames]));
    if (arguments.command == Command::Test && arguments.site.isEmpty())
        return refuse(QStringLiteral("the option '--site' is required"));
    // No test of the command is needed, since flagTarget() sets `replace` for read-form only. The
    // switch form of --save does not reach this line.
    if (arguments.replace && arguments.saveName.isEmpty())
        return refuse(QStringLiteral("the option '--replace' needs '--save NAME'"));
    // Both are set for test only. A dry run sends nothing, so there would be no reply to write.
    if (arguments.dryRun && !arguments.replyFile.isEmpty())
        return refuse(QStringLiteral("'--reply' has no reply to save with '--dry-run'"));
    return parsed;
}

// Command::None gives the general help with the usage lines of the table; another command gives
// its own options followed by the common ones. Both end with the exit codes.
QString helpText(Command command) {
    const CommandInfo* info = infoOf(command);
    if (!info) {
        QString text = QStringLiteral(
            "Usage: engbldr-cli COMMAND [OPTION]... [ARGUMENT]...\n"
            "Tarnil Engine Builder's engine tasks from the command line: for scripts,\n"
            "scheduled checks and machines without a display.\n"
            "\n"
            "Commands:\n");
        for (const CommandInfo& each : Commands) {
            text += QStringLiteral("  %1\n").arg(QString::fromLatin1(each.usage));
            if (each.otherUsage)
                text += QStringLiteral("  %1\n").arg(QString::fromLatin1(each.otherUsage));
        }
        text +=
            QStringLiteral("\nOptions of every command:\n") +
            QString::fromLatin1(CommonOptions).arg(QStringLiteral(" (check: also junit)")) +
            QStringLiteral("\n'engbldr-cli COMMAND --help' tells a command's own options.\n\n") +
            QString::fromLatin1(ExitCodes);
        return text;
    }
    QString text = QStringLiteral("Usage: engbldr-cli %1 [OPTION]...\n")
                       .arg(QString::fromLatin1(info->usage));
    if (info->otherUsage)
        text += QStringLiteral("  or:  engbldr-cli %1 [OPTION]...\n")
                    .arg(QString::fromLatin1(info->otherUsage));
    text += QString::fromLatin1(info->summary) + QStringLiteral("\n\nOptions:\n");
    text += QString::fromLatin1(info->options);
    // For the other commands the %1 is replaced by an empty string, so that the marker itself does
    // not show.
    text += QString::fromLatin1(CommonOptions)
                .arg(command == Command::Check ? QStringLiteral(", or junit") : QString());
    text += u'\n' + QString::fromLatin1(ExitCodes);
    return text;
}

QString versionText() {
    // ENGBLDR_VERSION has to be a string literal, as it is joined to its neighbours at compile
    // time.
    return QStringLiteral("engbldr-cli " ENGBLDR_VERSION "\n");
}

QString usageError(Command command, const QString& reason) {
    const QString help = command == Command::None
                             ? QStringLiteral("engbldr-cli --help")
                             : QStringLiteral("engbldr-cli %1 --help").arg(commandName(command));
    // Both texts go into one arg() call because the reason may quote what the user typed. Chained
    // calls would search the inserted reason again, and a "%2" typed as a command name would be
    // replaced by the help hint.
    return QStringLiteral("engbldr-cli: %1\nTry '%2'.\n").arg(reason, help);
}

} // namespace Cli
