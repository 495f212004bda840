// engbldr-cli's command line, its exit codes, its workspace and the list and show commands.

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "checkpages.h"
#include "clirun.h"
#include "enginefixture.h"
#include "tempfiles.h"

namespace {

// Each test works in a temporary folder of its own, used as the workspace either as the current
// folder or through --workspace. The exit codes under test are 0 for success, 1 when a definition
// cannot be read, 2 for bad usage and 3 for a workspace or catalogue that cannot be read.
class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so no test writes to a path
        // built from an invalid folder.
        ASSERT_TRUE(dir.isValid());
        base = dir.path();
    }
    // Two engines saved as Save Engine saves them, and one whose file is damaged.
    void saveEngines() {
        EngineDefinition first = CheckPages::engine("First", QUrl("http://one.example/add"),
                                                    QUrl("http://one.example/go"));
        // Only this engine gets a charset, which the show test then looks for.
        first.options.charset = "UTF-8";
        CheckPages::save(base, first);
        // The name is held as single bytes, here 0xFC for u with diaeresis. The program prints it
        // as UTF-8, so the expected output has the two bytes C3 BC.
        CheckPages::save(base, CheckPages::engine("Zweite \xfc", QUrl("http://two.example/add"),
                                                  QUrl("http://two.example/go")));
        // Saved properly first, so that the name enters the catalogue. Overwriting the file
        // afterwards leaves an engine that is listed but whose count "many" is no number.
        CheckPages::save(base, CheckPages::engine("Broken", {}, QUrl("http://three.example/")));
        writeBytes(base + "/data/Broken.tnx", "[ExtraFields]\r\nextrafields=many\r\n");
    }

    // Deletes the folder and its content when the test object is destroyed, so the folder must be
    // accessible again by then.
    QTemporaryDir dir;
    QString base;
};

TEST_F(CliTest, RefusesBadUsageAndAnswersHelpAndVersion) {
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* stream; // "out" or "err"
        QString expected;   // a line the stream holds
    };
    // Some rows fix an order of checks. Help is given even when a required argument is absent, as
    // in read-form without an address, but an unknown option beside --help is still refused.
    // Options belong to their command: --site is unknown to list, and junit is a format for check
    // but not for list. Both spellings, "--format xml" and "--format=junit", must be understood. A
    // missing workspace gives 3 and not 2, because the command line itself was well formed.
    const QList<Case> cases{
        {{"--help"}, 0, "out", "Usage: engbldr-cli COMMAND [OPTION]... [ARGUMENT]..."},
        {{"--help"}, 0, "out", "  3  the workspace cannot be read"},
        {{"check", "--help"}, 0, "out", "  --format FORMAT  text (default), json or csv, or junit"},
        {{"test", "-h"},
         0,
         "out",
         "  --dry-run        print the request and its curl command; send nothing"},
        {{"read-form", "--help", "--save", "X"},
         0,
         "out",
         "Usage: engbldr-cli read-form URL [--save NAME [--replace]] [OPTION]..."},
        {{"--version"}, 0, "out", "engbldr-cli " ENGBLDR_VERSION},
        {{"list", "--version"}, 0, "out", "engbldr-cli " ENGBLDR_VERSION},
        {{}, 2, "err", "engbldr-cli: no command given"},
        {{"lsit"}, 2, "err", "engbldr-cli: unknown command 'lsit'"},
        {{"list", "--bogus"}, 2, "err", "engbldr-cli: unknown option '--bogus'"},
        {{"list", "--help", "--bogus"}, 2, "err", "Try 'engbldr-cli list --help'."},
        {{"list", "--site", "x"}, 2, "err", "engbldr-cli: unknown option '--site'"},
        {{"list", "extra"}, 2, "err", "engbldr-cli: unexpected argument 'extra'"},
        {{"list", "--format", "xml"}, 2, "err", "engbldr-cli: unknown format 'xml'"},
        {{"list", "--format=junit"}, 2, "err", "engbldr-cli: unknown format 'junit'"},
        {{"list", "--format"}, 2, "err", "engbldr-cli: the option '--format' needs a value"},
        {{"show"}, 2, "err", "engbldr-cli: no engine name given"},
        {{"test", "First"}, 2, "err", "engbldr-cli: the option '--site' is required"},
        {{"test", "First", "--site", "s", "--dry-run", "--reply", "r"},
         2,
         "err",
         "engbldr-cli: '--reply' has no reply to save with '--dry-run'"},
        {{"read-form"}, 2, "err", "engbldr-cli: no address given"},
        {{"read-form", "http://x.example/", "--replace"},
         2,
         "err",
         "engbldr-cli: the option '--replace' needs '--save NAME'"},
        {{"read-form", "ftp://x.example/"},
         2,
         "err",
         "engbldr-cli: cannot read the add page 'ftp://x.example/': "},
        {{"list", "--quiet=yes"}, 2, "err", "engbldr-cli: the option '--quiet' takes no value"},
        {{"list", "--workspace", "/no/such/folder"},
         3,
         "err",
         "engbldr-cli: the workspace /no/such/folder does not exist"},
        {{"check", "--workspace=/no/such/folder"},
         3,
         "err",
         "engbldr-cli: the workspace /no/such/folder does not exist"},
    };
    for (const Case& each : cases) {
        // The current folder is an empty workspace without an engine "First". The rows that name
        // it expect a complaint about the options, so those are checked before the engine is
        // looked up.
        const CliResult result = runCli(each.arguments, base);
        SCOPED_TRACE(each.arguments.join(' ').toStdString());
        EXPECT_EQ(result.exitCode, each.exitCode) << ::testing::PrintToString(result);
        // Wrapping the pointer in a QByteArray compares the text; comparing two char pointers
        // would compare addresses.
        const QByteArray& said = QByteArray(each.stream) == "out" ? result.out : result.err;
        // The expected text may be just part of a line, as in the ftp row, which stops before the
        // reason.
        EXPECT_TRUE(QString::fromUtf8(said).contains(each.expected))
            << ::testing::PrintToString(result);
        // A refusal says nothing on the output that scripts read.
        if (each.exitCode == 2) EXPECT_TRUE(result.out.isEmpty());
    }
}

TEST_F(CliTest, AWorkspaceThatIsNoFolderIsExitCodeThree) {
    writeBytes(base + "/plain", "x");
    const CliResult notFolder = runCli({"list", "--workspace", base + "/plain"});
    EXPECT_EQ(notFolder.exitCode, 3);
    // The whole stream is compared, so a second message or a missing line end would fail too.
    EXPECT_EQ(notFolder.err,
              "engbldr-cli: the workspace " + (base + "/plain").toUtf8() + " is not a folder\n");
    EXPECT_TRUE(notFolder.out.isEmpty());
}

TEST_F(CliTest, AnUnreadableWorkspaceOrCatalogueIsExitCodeThree) {
    if (runningAsRoot()) GTEST_SKIP() << "unreadable files stop nobody who runs as root";
    ASSERT_TRUE(QDir(base).mkpath("data"));
    writeBytes(base + "/data/custeng.tnx", "First\r\n");
    // An empty set of permissions takes away reading even from the owner. The catalogue still
    // exists, so this is a different case from an empty workspace, which list accepts.
    QFile::setPermissions(base + "/data/custeng.tnx", {});
    // Both commands start from the catalogue, so they must stop with the same message and code.
    // The entry "First" has no definition file, but the run never gets that far.
    for (const QString& command : {"list", "check"}) {
        const CliResult result = runCli({command}, base);
        EXPECT_EQ(result.exitCode, 3) << ::testing::PrintToString(result);
        EXPECT_EQ(result.err, "engbldr-cli: Cannot open file " +
                                  QDir::toNativeSeparators(base + "/data/custeng.tnx").toUtf8() +
                                  "\n");
    }
    QFile::setPermissions(base, {});
    // The folder is named by option and not used as the current folder, since on Unix a process
    // cannot enter a folder without execute permission.
    EXPECT_EQ(runCli({"list", "--workspace", base}).exitCode, 3);
    // Given back so that the temporary folder can be emptied and removed at the end.
    QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(CliTest, ListsTheCatalogueInTextJsonAndCsv) {
    saveEngines();
    // The current folder is the workspace unless --workspace names another, as for the window.
    const CliResult text = runCli({"list"}, base);
    EXPECT_EQ(text.exitCode, 1); // one definition cannot be read
    EXPECT_EQ(text.out.toStdString(),
              "ENGINE    ADD PAGE                ACTION                 METHOD\n"
              "First     http://one.example/add  http://one.example/go  POST\n"
              "Zweite \xc3\xbc  http://two.example/add  http://two.example/go  POST\n"
              "Broken    Cannot read: 'many' is not a valid integer value\n");
    // Started from another folder, the option must win over the current folder and give the same
    // bytes.
    EXPECT_EQ(runCli({"list", "--workspace", base}, QDir::tempPath()).out, text.out);

    const CliResult json = runCli({"list", "--format", "json", "--workspace", base});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.json()["workspace"].toString(), QDir(base).absolutePath());
    const QJsonArray engines = json.json()["engines"].toArray();
    ASSERT_EQ(engines.size(), 3) << json.out.constData();
    // Compares the complete object, so an added or absent key fails. A readable engine still has
    // the key "error", with null in it.
    EXPECT_EQ(engines[1].toObject(), (QJsonObject{{"name", "Zweite \u00fc"},
                                                  {"addPage", "http://two.example/add"},
                                                  {"action", "http://two.example/go"},
                                                  {"method", "POST"},
                                                  {"error", QJsonValue()}}));
    // The bare reason, without the "Cannot read: " that the text table puts before it.
    EXPECT_EQ(engines[2].toObject()["error"].toString(), "'many' is not a valid integer value");

    const CliResult csv = runCli({"list", "--format=csv"}, base);
    // The output opens with the UTF-8 byte order mark. Rows end in CR LF, so splitting at the line
    // feed leaves a CR at the end of each expected row.
    EXPECT_EQ(csv.out.split('\n')[0],
              "\xEF\xBB\xBF\"Engine\",\"Add page\",\"Action\",\"Method\",\"Error\"\r");
    // Index 0 is the heading and 1 is "First", so 2 is the second engine. Where JSON has null for
    // no error, CSV has an empty quoted cell.
    EXPECT_EQ(
        csv.out.split('\n')[2],
        "\"Zweite \xc3\xbc\",\"http://two.example/add\",\"http://two.example/go\",\"POST\",\"\"\r");

    // Without the damaged engine, all is well; an empty folder has an empty catalogue.
    QFile::remove(base + "/data/Broken.tnx");
    // The catalogue is cut down to "First" as well, so that it no longer lists the engine whose
    // file was just removed.
    writeBytes(base + "/data/custeng.tnx", "First\r\n");
    EXPECT_EQ(runCli({"list"}, base).exitCode, 0);
    QTemporaryDir empty;
    // A folder without a data folder or catalogue is a valid workspace with no engines, unlike a
    // folder that does not exist, which gives exit code 3.
    const CliResult none = runCli({"list", "--format", "json"}, empty.path());
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.json()["engines"].toArray().size(), 0);
}

TEST_F(CliTest, ShowsOneDefinitionWhole) {
    saveEngines();
    const CliResult json = runCli({"show", "First", "--format", "json"}, base);
    ASSERT_EQ(json.exitCode, 0) << ::testing::PrintToString(json);
    const QJsonObject shown = json.json();
    EXPECT_EQ(shown["name"].toString(), "First");
    EXPECT_EQ(shown["addPage"].toString(), "http://one.example/add");
    EXPECT_EQ(shown["method"].toString(), "POST");
    EXPECT_EQ(shown["charset"].toString(), "UTF-8");
    EXPECT_EQ(shown["openAddPageFirst"].toBool(true), false);
    EXPECT_EQ(shown["fields"].toObject()["URL"].toString(), "u");
    // An unused field is listed with an empty string. The default "x" would come back if the key
    // were absent, and the check would fail.
    EXPECT_EQ(shown["fields"].toObject()["FAX"].toString("x"), "");
    EXPECT_EQ(shown["fields"].toObject().size(), 15);
    // Arrays compare in order, so the extra fields must come out in the order in which the
    // definition holds them.
    EXPECT_EQ(shown["extraFields"].toArray(),
              (QJsonArray{QJsonObject{{"name", "mode"}, {"value", "add"}},
                          QJsonObject{{"name", "lang"}, {"value", "en"}}}));
    // Only translated categories are listed, each with its index among the 143, so a single entry
    // is expected here with index 99.
    EXPECT_EQ(
        shown["categories"].toArray(),
        (QJsonArray{QJsonObject{{"index", 99}, {"category", "Miscellaneous"}, {"value", "Misc"}}}));

    const CliResult text = runCli({"show", "First"}, base);
    EXPECT_EQ(text.exitCode, 0);
    for (const char* line :
         {"Engine:                First\n", "Form charset:          UTF-8\n", "  URL       u\n",
          "  mode  add\n", "Categories (1 of 143 translated):\n  Miscellaneous  Misc\n"})
        EXPECT_TRUE(text.text().contains(QString::fromUtf8(line))) << line << "\n"
                                                                   << text.out.constData();
    const CliResult csv = runCli({"show", "First", "--format", "csv"}, base);
    // Each CSV row names the kind of entry first, then its name and its value.
    EXPECT_TRUE(csv.out.contains("\"Field\",\"TITLE\",\"t\"\r\n")) << csv.out.constData();

    const CliResult broken = runCli({"show", "Broken"}, base);
    // The engine exists but cannot be read, so this is 1, whereas an unknown name below is bad
    // usage and gives 2.
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.err, "engbldr-cli: 'many' is not a valid integer value\n");
    const CliResult missing = runCli({"show", "Nobody"}, base);
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "engbldr-cli: There is no engine named 'Nobody' in " +
                               QDir::toNativeSeparators(base).toUtf8() + "\n");
    // As a path this would lead to an existing file, since data/../data/First.tnx is
    // data/First.tnx. The argument must be taken as a name and refused.
    EXPECT_EQ(runCli({"show", "../data/First"}, base).exitCode, 2);
    // A name that an engine file cannot hold names no engine.
    // The window's words: the character itself, or "beyond Windows-1252" for one that the
    // window's text holds as two halves.
    const struct {
        const char* name;
        const char* said;
    } unencodable[] = {
        {"\u03a9", "'\u03a9' is not a valid engine name: it may not hold the character \u03a9."},
        {"A\U0001F600", "'A\U0001F600' is not a valid engine name: it may not hold the "
                        "character beyond Windows-1252."},
    };
    // The two names cover both forms of the message. The first holds one character outside
    // Windows-1252; the second holds one that QString stores as two UTF-16 units, neither of which
    // could be printed alone.
    for (const auto& each : unencodable) {
        const CliResult greek = runCli({"show", QString::fromUtf8(each.name)}, base);
        EXPECT_EQ(greek.exitCode, 2);
        EXPECT_EQ(greek.err, QByteArray("engbldr-cli: ") + each.said + "\n");
        // The name is refused with the usage code even though the address is well formed. Only the
        // start of the error output is compared here, while show and check must print exactly this
        // one line.
        const CliResult save = runCli(
            {"read-form", "http://x.example/", "--save", QString::fromUtf8(each.name)}, base);
        EXPECT_EQ(save.exitCode, 2);
        EXPECT_TRUE(save.err.startsWith(QByteArray("engbldr-cli: ") + each.said + "\n"))
            << save.err.constData();
        const CliResult check = runCli({"check", QString::fromUtf8(each.name)}, base);
        EXPECT_EQ(check.exitCode, 2);
        EXPECT_EQ(check.err, QByteArray("engbldr-cli: ") + each.said + "\n");
    }
}

} // namespace
