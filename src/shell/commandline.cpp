// The program's command line: its own options, read after Qt has taken the options it knows.
#include "shell/commandline.h"

#include <cstdlib>
#include <cstring>

namespace CommandLine {

namespace {
bool isHelp(const QString& argument) {
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}
bool isVersion(const QString& argument) {
    return argument == QLatin1String("--version");
}
// getenv gives null for an unset variable. A variable set to an empty text counts as unset too.
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}
} // namespace

// An empty list leaves the default action, Run.
Request parse(const QStringList& arguments) {
    Request request;
    for (const QString& argument : arguments) {
        if (isHelp(argument)) {
            request.action = Action::ShowHelp;
        } else if (isVersion(argument)) {
            // Help wins in either order: "--version --help" overwrites the version request above,
            // and "--help --version" is kept by this test.
            if (request.action != Action::ShowHelp) request.action = Action::ShowVersion;
        } else {
            // Leaves at once, dropping what was found so far: "--help foo" is refused because of
            // foo.
            return {Action::Refuse, argument};
        }
    }
    return request;
}

// Works on the raw argv, so it needs no application object. Counting from 1 skips the program
// name.
bool asksForAnswer(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (isHelp(argument) || isVersion(argument)) return true;
    }
    return false;
}

// Looks only at whether a setting is present, not at whether a display answers.
bool hasDisplay(int argc, char** argv) {
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i) {
        // Qt takes its options with one dash or two.
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

QString helpText() {
    return QStringLiteral(
        "Usage: engbldr [OPTION]\n"
        "Tarnil Engine Builder: describe how a search engine or web directory accepts new\n"
        "sites, save each engine as an INI file, and test it live with one of your sites.\n"
        "\n"
        "The program works in the current folder: engines in data/, site profiles in sites/.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "  --version      show the version and exit\n"
        "\n"
        "Qt's own options, such as -platform NAME or -style NAME, are accepted too.\n");
}

QString versionText() {
    // The three pieces are joined at compile time, so ENGBLDR_VERSION must be defined as a quoted
    // string literal.
    return QStringLiteral("engbldr " ENGBLDR_VERSION "\n");
}

QString refusalText(const QString& argument) {
    return QStringLiteral("engbldr: unknown argument '%1'\nTry 'engbldr --help'.\n").arg(argument);
}

} // namespace CommandLine
