// The program's command line: its own options, refusals, and when it may go without a display.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <optional>
#include <vector>

#include "shell/commandline.h"

namespace {

using CommandLine::Action;

// One row of the parser's table. The arguments leave out the program's own name, so an empty list
// stands for a plain start. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores.
struct LineCase {
    const char* name;
    QStringList arguments;
    Action action;
    QString refused;
};
// GoogleTest finds this overload by argument type and prints the row's name in place of its raw
// bytes.
void PrintTo(const LineCase& line, std::ostream* out) {
    *out << line.name;
}

class CommandLineParse : public ::testing::TestWithParam<LineCase> {};

// Both parts of the result are compared for each row. In the row with an empty argument the
// refused text is empty, just as in the accepted rows, so there the action alone shows the
// refusal.
TEST_P(CommandLineParse, ReadsTheProgramsOwnOptionsAndRefusesTheFirstUnknownOne) {
    const CommandLine::Request request = CommandLine::parse(GetParam().arguments);
    EXPECT_EQ(request.action, GetParam().action);
    EXPECT_EQ(request.refused, GetParam().refused);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineParse,
    ::testing::Values(
        LineCase{"nothing", {}, Action::Run, {}},
        LineCase{"help", {"--help"}, Action::ShowHelp, {}},
        LineCase{"short_help", {"-h"}, Action::ShowHelp, {}},
        LineCase{"version", {"--version"}, Action::ShowVersion, {}},
        LineCase{"help_after_version", {"--version", "--help"}, Action::ShowHelp, {}},
        LineCase{"help_before_version", {"--help", "--version"}, Action::ShowHelp, {}},
        LineCase{"unknown_option", {"--bogus"}, Action::Refuse, "--bogus"},
        LineCase{"file_name", {"Demo Directory.tnx"}, Action::Refuse, "Demo Directory.tnx"},
        LineCase{"empty_argument", {""}, Action::Refuse, ""},
        LineCase{"other_case", {"--Version"}, Action::Refuse, "--Version"},
        LineCase{"unknown_after_help", {"--help", "x", "--y"}, Action::Refuse, "x"},
        LineCase{"qt_option_left_over", {"-platform"}, Action::Refuse, "-platform"}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds the writable argc/argv pair that main() would receive. The pointers lead into the buffers
// of words, so words must stay unchanged while argv() is in use.
struct Argv {
    explicit Argv(std::vector<QByteArray> words) : words(std::move(words)) {
        // The parameter of the same name has been moved from by now, so the member must be named
        // through this.
        for (QByteArray& word : this->words)
            pointers.push_back(word.data());
    }
    int argc() const { return int(pointers.size()); }
    char** argv() { return pointers.data(); }
    std::vector<QByteArray> words;
    std::vector<char*> pointers;
};

TEST(CommandLineAnswer, FoundAnywhereAfterTheProgramName) {
    Argv withQtOptions({"engbldr", "-platform", "offscreen", "--version"});
    EXPECT_TRUE(CommandLine::asksForAnswer(withQtOptions.argc(), withQtOptions.argv()));
    Argv shortHelp({"engbldr", "-h"});
    EXPECT_TRUE(CommandLine::asksForAnswer(shortHelp.argc(), shortHelp.argv()));
    Argv onlyQtOptions({"engbldr", "-style", "fusion"});
    EXPECT_FALSE(CommandLine::asksForAnswer(onlyQtOptions.argc(), onlyQtOptions.argv()));
    // The option stands in argv[0] here, the program's own name, which must not count as a
    // question.
    Argv programNamed({"--help"});
    EXPECT_FALSE(CommandLine::asksForAnswer(programNamed.argc(), programNamed.argv()));
}

// Sets the display variables for one case and puts the test program's own back after it.
class DisplayEnvironment : public ::testing::Test {
  protected:
    // The order links each name to its entry in saved: TearDown() restores names[i] from saved[i].
    static constexpr const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    void SetUp() override {
        for (const char* name : names) {
            // An unset variable is kept as nullopt, apart from one set to an empty value, so that
            // TearDown() can restore either state exactly.
            saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                            : std::nullopt);
            qunsetenv(name);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < saved.size(); ++i) {
            if (saved[i])
                qputenv(names[i], *saved[i]);
            else
                qunsetenv(names[i]);
        }
    }
    static bool hasDisplay(std::vector<QByteArray> words) {
        Argv line(std::move(words));
        return CommandLine::hasDisplay(line.argc(), line.argv());
    }
    std::vector<std::optional<QByteArray>> saved;
};

TEST_F(DisplayEnvironment, NoneWithoutVariablesOrPlatformOption) {
    EXPECT_FALSE(hasDisplay({"engbldr", "--bogus"}));
    qputenv("DISPLAY", "");
    EXPECT_FALSE(hasDisplay({"engbldr", "--bogus"})) << "an empty DISPLAY names no display";
    EXPECT_FALSE(hasDisplay({"engbldr", "-style", "fusion"}));
}

TEST_F(DisplayEnvironment, AnyVariableOrPlatformOptionGivesOne) {
    // One variable is set at a time and removed again, so each has to be enough by itself.
    for (const char* name : names) {
        qputenv(name, ":1");
        EXPECT_TRUE(hasDisplay({"engbldr", "--bogus"})) << name;
        qunsetenv(name);
    }
    EXPECT_TRUE(hasDisplay({"engbldr", "-platform", "offscreen"}));
    EXPECT_TRUE(hasDisplay({"engbldr", "--platform", "offscreen"}));
}

} // namespace
