// engbldr-cli read-form --from-file: New Engines from Addresses from the command line, its
// lines in the list's order, Save Selected's files, and its refusals with their exit codes.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QMap>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "check/bulkread.h"
#include "check/bulksave.h"
#include "checkpages.h"
#include "clirun.h"
#include "hostservers.h"
#include "tempfiles.h"
#include "testserver.h"

namespace {

// Runs read-form with --from-file on lists of addresses served by local hosts, and checks its
// rows, exit codes and saved files. The same list also goes through parseAddressList, BulkRead and
// saveNewEngines, the way the window works, and both workspaces must end up with the same bytes.
// filesBelow makes that possible by mapping each file's path relative to its folder to its
// contents, so folders in different places compare equal. A test writes its list and its workspace
// before it runs the command.
QMap<QString, QByteArray> filesBelow(const QString& dir) {
    QMap<QString, QByteArray> files;
    for (QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        files.insert(QDir(dir).relativeFilePath(path), file.readAll());
    }
    return files;
}

class CliReadListTest : public ::testing::Test {
  protected:
    // The page depends on the path alone, so the handler ignores which of the three hosts was
    // asked. Only the path of the list is set here; the tests write the file.
    CliReadListTest()
        : servers(3, [](int, const httplib::Request& request, httplib::Response& response) {
              response.set_content(CheckPages::listedAddPage(request.path), "text/html");
          }) {
        listPath = lists.filePath("list.txt");
    }

    // A workspace whose catalogue holds "Plain", the title of the page without a form.
    QString workspace(QTemporaryDir& dir) const {
        // With this name taken, the page whose title is Plain has to come out as "Plain 2". Saving
        // leaves two files, the definition and the catalogue.
        CheckPages::save(dir.path(),
                         CheckPages::engine("Plain", QUrl("http://plain.example/"), QUrl()));
        return dir.path();
    }

    HostServers servers;
    QTemporaryDir lists;
    QString listPath;
};

TEST_F(CliReadListTest, ALineForEveryPageInTheListsOrderAndTheReadyOnesSavedAsSaveSelectedDoes) {
    // The addresses are spread over the hosts on purpose: captcha and second share host 1, which
    // brings the warning about the same host, while good and none have hosts to themselves.
    const QString good = servers.url(0, "good").toString();
    const QString captcha = servers.url(1, "captcha").toString();
    const QString second = servers.url(1, "second").toString();
    const QString none = servers.url(2, "none").toString();
    const QString refused = QStringLiteral("http://127.0.0.1:%1/add").arg(closedLocalPort());
    const QString list =
        QStringList{good, captcha, "just some words", second, none, refused, good}.join(
            QStringLiteral("\r\n"));
    writeBytes(listPath, list.toUtf8());

    QTemporaryDir saving;
    const CliResult json = runCli({"read-form", "--save", "--from-file", listPath, "--format",
                                   "json", "--workspace", workspace(saving)});
    // A page without a form and one that cannot be read want the user's attention.
    EXPECT_EQ(json.exitCode, 1) << ::testing::PrintToString(json);
    const QJsonObject document = json.json();
    // Empty braces in the last two columns stand for null: the key is written but has no value. An
    // unreachable page has no field count, and an engine that was not saved has no saved flag.
    const struct {
        QString address;
        int line;
        QString name;
        QString verdict;
        QJsonValue fields;
        QJsonValue saved;
    } expected[] = {
        {good, 1, "Directory good", "Ready", "5 of 15", true},
        {captcha, 2, "Captcha Links", "Needs review", "2 of 15", {}},
        {second, 4, "Directory second", "Ready", "5 of 15", {}}, // its host is listed before
        {none, 5, "Plain 2", "No form", "0 of 15", {}},
        {refused, 6, "127.0.0.1", "Unreachable", {}, {}},
    };
    const QJsonArray engines = document["engines"].toArray();
    // The loop indexes both lists together, so their sizes have to agree first.
    ASSERT_EQ(engines.size(), std::size(expected)) << json.out.constData();
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].address.toStdString());
        const QJsonObject engine = engines[qsizetype(i)].toObject();
        EXPECT_EQ(engine["address"].toString(), expected[i].address);
        EXPECT_EQ(engine["line"].toInt(), expected[i].line);
        EXPECT_EQ(engine["name"].toString(), expected[i].name);
        EXPECT_EQ(engine["verdict"].toString(), expected[i].verdict);
        EXPECT_EQ(engine["fields"], expected[i].fields);
        EXPECT_EQ(engine["saved"], expected[i].saved);
    }
    EXPECT_TRUE(engines[1].toObject()["warnings"].toArray().first().toString().contains("CAPTCHA"));
    // Looks at the last warning, which leaves room for others before it.
    EXPECT_EQ(engines[2].toObject()["warnings"].toArray().last().toString(),
              "Line 2 is on the same host.");
    EXPECT_TRUE(
        engines[4].toObject()["warnings"].toArray().first().toString().startsWith("10061: "));
    EXPECT_EQ(
        document["skipped"].toArray(),
        (QJsonArray{
            QJsonObject{
                {"line", 3}, {"text", "just some words"}, {"reason", "No http or https address"}},
            QJsonObject{{"line", 7}, {"text", good}, {"reason", "Already listed on line 1"}}}));
    EXPECT_EQ(document["saved"].toInt(), 1);
    EXPECT_EQ(document["refused"].toArray(), QJsonArray{});
    // The total counts pages read, 2 + 1 + 1 + 1 = 5. The two skipped lines are counted apart,
    // which accounts for all seven lines of the list.
    EXPECT_EQ(document["summary"].toObject(), (QJsonObject{{"total", 5},
                                                           {"ready", 2},
                                                           {"needsReview", 1},
                                                           {"noForm", 1},
                                                           {"unreachable", 1},
                                                           {"skipped", 2}}));

    // The window's reader and its Save Selected, with the rows it ticks by itself, write the
    // same bytes.
    QTemporaryDir window;
    BulkRead bulk;
    QMap<qsizetype, NewEngineRow> rows;
    // Pages may finish in any order. Keying the rows by index brings them back into the list's
    // order, in which they are then saved.
    QObject::connect(&bulk, &BulkRead::read,
                     [&rows](const NewEngineRow& row) { rows.insert(row.index, row); });
    // The spy has to exist before start, or an early finish could be missed.
    QSignalSpy finished(&bulk, &BulkRead::finished);
    ASSERT_EQ(bulk.start(workspace(window), parseAddressList(list).addresses), std::nullopt);
    ASSERT_TRUE(finished.wait(20000));
    QList<NewEngine> ticked;
    for (const NewEngineRow& row : std::as_const(rows))
        if (selectedByDefault(row)) ticked.append({row.engine, false});
    EXPECT_EQ(saveNewEngines(window.path(), ticked).saved, QList<QByteArray>{"Directory good"});
    // Covers the catalogue as well as the definitions, and a file present on one side only also
    // makes the maps differ.
    EXPECT_EQ(filesBelow(saving.path()), filesBelow(window.path()));
    EXPECT_EQ(filesBelow(saving.path()).size(), 2 + 1); // Plain, its catalogue, and the new one

    // As text: the skipped lines, then a line a page, and nothing written without --save.
    QTemporaryDir reading;
    // A new workspace again holds nothing but Plain, so the names come out as in the first run;
    // the first one now has "Directory good" in it.
    const QString readOnly = workspace(reading);
    const QMap<QString, QByteArray> before = filesBelow(readOnly);
    const CliResult text = runCli({"read-form", "--from-file", listPath, "--workspace", readOnly});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(filesBelow(readOnly), before);
    const QString out = text.text();
    EXPECT_TRUE(out.startsWith("Skipped lines:\n"
                               "  Line 3: No http or https address (just some words)\n"
                               "  Line 7: Already listed on line 1 (" +
                               good + ")\n\nNAME "))
        << out.toStdString();
    // Each search starts where the last match ended, so the lines must appear in this order and
    // not merely somewhere in the output.
    qsizetype at = 0;
    for (const QString& line : QStringList{
             "Directory good +Ready +5 of 15 +" + QRegularExpression::escape(good) + "$",
             "Captcha Links +Needs review +2 of 15 +" + QRegularExpression::escape(captcha) +
                 "  .*CAPTCHA",
             "Directory second +Ready +5 of 15 +.*Line 2 is on the same host\\.$",
             "Plain 2 +No form +0 of 15 +.*The page has no form\\.$",
             "127\\.0\\.0\\.1 +Unreachable +" + QRegularExpression::escape(refused) + "  10061: ",
             "Done: 5 pages read: 2 Ready, 1 Needs review, 1 No form, 1 Unreachable, 2 lines "
             "skipped$"}) {
        // The multiline option lets ^ and $ match at each line of the output. A dot does not match
        // a line break, so a pattern ending in .* and a warning cannot run on into the next row.
        const QRegularExpressionMatch match =
            QRegularExpression("^" + line, QRegularExpression::MultilineOption).match(out, at);
        // A failed match has no end to go on from, so the test stops here.
        ASSERT_TRUE(match.hasMatch()) << line.toStdString() << "\n" << out.toStdString();
        at = match.capturedEnd();
    }

    // As CSV: the same rows, and the skipped lines after them.
    const CliResult csv =
        runCli({"read-form", "--from-file", listPath, "--format", "csv", "--workspace", readOnly});
    EXPECT_TRUE(csv.out.startsWith("\xEF\xBB\xBF\"Line\",\"Address\",\"Name\",\"Verdict\","
                                   "\"Fields\",\"Warnings\",\"Saved\"\r\n"))
        << csv.out.constData();
    // The last column stays empty because this run does not save.
    EXPECT_TRUE(csv.out.contains("\"1\",\"" + good.toUtf8() +
                                 "\",\"Directory good\",\"Ready\",\"5 of 15\",\"\",\"\"\r\n"))
        << csv.out.constData();
    // A skipped line uses the same seven columns, with its text in place of the address and its
    // reason in place of the warnings.
    EXPECT_TRUE(csv.out.endsWith("\"3\",\"just some words\",\"\",\"Skipped\",\"\",\"No http or "
                                 "https address\",\"\"\r\n\"7\",\"" +
                                 good.toUtf8() +
                                 "\",\"\",\"Skipped\",\"\",\"Already listed on line 1\",\"\"\r\n"))
        << csv.out.constData();
}

TEST_F(CliReadListTest, ExitCodesAndRefusals) {
    const QString good = servers.url(0, "good").toString();
    // The line has a quoted text before its address. The address is still found, and the row shows
    // the page's "Directory good".
    writeBytes(listPath, ("\"Good one\"," + good + "\n").toUtf8());
    const QString noAddress = lists.filePath("words.txt");
    writeBytes(noAddress, "words\n");
    QTemporaryDir dir;
    const QString base = workspace(dir);

    // Only the first case is a good one. A wrong command line or an unusable list gives 2, and a
    // missing workspace gives 3.
    const struct {
        QStringList arguments;
        int exitCode;
        QString said; // on the error output, or on the output when all is well
    } cases[] = {
        {{"--from-file", listPath, "-q"}, 0, "Directory good"},
        {{"--from-file", lists.filePath("none.txt")},
         2,
         "engbldr-cli: Cannot open file " + lists.filePath("none.txt") +
             "\nTry 'engbldr-cli read-form --help'.\n"},
        {{"--from-file", noAddress},
         2,
         "engbldr-cli: " + noAddress +
             " lists no http or https address\n  Line 1: No http or https address (words)\n"},
        {{"--from-file", listPath, good}, 2, "engbldr-cli: unexpected argument '" + good + "'"},
        {{"--save", "Name", "--from-file", listPath}, 2, "unexpected argument 'Name'"},
        {{"--from-file", listPath, "--save=Name"}, 2, "the option '--save' takes no value"},
        {{"--from-file=" + listPath, "--save", "--replace"},
         2,
         "the option '--replace' does not go with '--from-file'"},
        {{"--from-file="}, 2, "the option '--from-file' needs a value"},
        // The names keep clear of the workspace's engines: a list is read in one.
        {{"--from-file", listPath, "--workspace", base + "/none"},
         3,
         "engbldr-cli: the workspace " + base + "/none does not exist"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.arguments.join(' ').toStdString());
        // The workspace comes first, so in the last case a second --workspace follows it, and the
        // message shows that the later one counts.
        QStringList arguments{"read-form", "--workspace", base};
        arguments.append(each.arguments);
        const CliResult result = runCli(arguments);
        EXPECT_EQ(result.exitCode, each.exitCode) << ::testing::PrintToString(result);
        // A good run writes to the output and a refused one to the error output; the other stream
        // must stay empty in both cases, as checked below.
        const QByteArray& said = each.exitCode == 0 ? result.out : result.err;
        EXPECT_TRUE(QString::fromUtf8(said).contains(each.said))
            << ::testing::PrintToString(result);
        if (each.exitCode == 0) {
            // Quiet: no header and no summary, only the page's line.
            EXPECT_EQ(result.out.count('\n'), 1) << result.out.constData();
            EXPECT_TRUE(result.err.isEmpty());
        } else {
            EXPECT_TRUE(result.out.isEmpty());
        }
    }
    // The one request belongs to the first case, so every refusal came before a page was fetched.
    EXPECT_EQ(servers.requestCount(), 1);
}

} // namespace
