// engbldr-cli check: the window's verdicts, in every format, with its exit code.

#include <QJsonArray>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "checkpages.h"
#include "clirun.h"
#include "enginefixture.h"
#include "shell/checkall/checkallwindow.h"
#include "tempfiles.h"
#include "testserver.h"

namespace {

// Runs the check command over a workspace of six engines and compares its verdicts, formats and
// exit codes with the rows that CheckAllWindow gives for the same workspace. SetUp writes the
// definitions and starts a local server, and the tests then call the program through runCli. The
// server's request count adds up over the runs within a test, so moving or adding a run changes
// the counts expected after it. Names, verdicts and the catalogue's order are fixed in SetUp, and
// the expected texts and totals depend on them.
class CliCheckTest : public ::testing::Test {
  protected:
    // One engine of each verdict: fits its page, form moved, page gone, server down, no add
    // page, and a definition that cannot be read.
    void SetUp() override {
        // The handler keeps its own copy of the page, because it is called long after this
        // lambda's argument is gone.
        const auto answer = [](QByteArray page) {
            return [page](const httplib::Request&, httplib::Response& response) {
                response.set_content(page.toStdString(), "text/html");
            };
        };
        // Every engine is saved with /add.cgi as its action, so this page agrees with its
        // definition and the next one, which posts to /new.cgi, does not. Nothing is set for
        // /gone, which therefore answers 404.
        server.onGet("/fits", answer(CheckPages::fittingPage("/add.cgi")));
        server.onGet("/moved", answer(CheckPages::fittingPage("/new.cgi")));
        server.start();
        const QUrl down(QStringLiteral("http://127.0.0.1:%1/add").arg(closedLocalPort()));
        // The order of this list becomes the catalogue's order, which the first test expects back.
        // The first element spells out its pair type because the type of the list is deduced from
        // it; the bare braces after it could not supply one.
        for (const auto& [name, page] : {std::pair<QByteArray, QUrl>{"Fits", server.url("/fits")},
                                         {"Moved", server.url("/moved")},
                                         {"Gone", server.url("/gone")},
                                         {"Down", down},
                                         {"Blank", QUrl()},
                                         {"Broken", server.url("/fits")}})
            CheckPages::save(base(), CheckPages::engine(name, page, server.url("/add.cgi")));
        // Broken is saved whole first, which puts it in the catalogue, and only then overwritten
        // with a count that is no number. Its page is a good one, so the definition alone makes it
        // fail.
        writeBytes(base() + "/data/Broken.tnx", "[ExtraFields]\r\nextrafields=x\r\n");
    }

    QString base() const { return dir.path(); }

    // The window's rows: engine, verdict and details, by engine.
    QMap<QString, QStringList> windowRows() {
        CheckAllWindow window(base(), {[](const QByteArray&) {}, [](const EngineDefinition&) {}});
        window.show();
        window.start();
        // Waiting this way keeps the event loop running, which the window needs to receive its
        // results; a plain sleep would block them.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.check()->isRunning(); }, 20000));
        QMap<QString, QStringList> rows;
        for (int row = 0; row < window.table->rowCount(); ++row) {
            QStringList cells;
            for (const int column : {CheckAllWindow::EngineColumn, CheckAllWindow::VerdictColumn,
                                     CheckAllWindow::DetailsColumn})
                cells.append(window.table->item(row, column)->text());
            // Keyed by engine, the rows compare equal whatever order they stand in, so the order
            // needs a check of its own.
            rows.insert(cells[0], cells);
        }
        return rows;
    }

    // Each test gets a new fixture, so the folder starts empty and the request count starts at
    // zero.
    QTemporaryDir dir;
    TestServer server;
};

TEST_F(CliCheckTest, GivesTheWindowsVerdictsInTheCataloguesOrder) {
    const CliResult json = runCli({"check", "--format", "json", "--workspace", base()});
    EXPECT_EQ(json.exitCode, 1) << ::testing::PrintToString(json);
    EXPECT_TRUE(json.err.isEmpty()) << json.err.constData(); // no terminal: no progress line
    const QJsonArray engines = json.json()["engines"].toArray();
    // The map sorts by name, so the order of the output is kept apart in this list.
    QStringList order;
    QMap<QString, QStringList> cliRows;
    for (const QJsonValue& value : engines) {
        const QJsonObject engine = value.toObject();
        order.append(engine["name"].toString());
        cliRows.insert(engine["name"].toString(),
                       {engine["name"].toString(), engine["verdict"].toString(),
                        engine["details"].toString()});
        // Blank has no address and Broken cannot be read, so no page is fetched for them and there
        // is no time to give. Down does have a time, although its connection fails.
        const bool fetched = !QStringList{"Blank", "Broken"}.contains(order.last());
        EXPECT_EQ(engine["ms"].isDouble(), fetched) << order.last().toStdString();
    }
    EXPECT_EQ(order, (QStringList{"Fits", "Moved", "Gone", "Down", "Blank", "Broken"}));
    // This runs the whole check a second time, in the window. Fits, Moved and Gone reach the
    // server in each run, while Down points at a closed port, which makes the six requests counted
    // below.
    EXPECT_EQ(cliRows, windowRows());
    EXPECT_EQ(cliRows["Gone"][1], "Unreachable");
    // The verdicts add up to the total: 1 + 1 + 2 + 1 + 1 = 6. Gone and Down are the two
    // unreachable ones.
    EXPECT_EQ(json.json()["summary"].toObject(), (QJsonObject{{"total", 6},
                                                              {"ok", 1},
                                                              {"changed", 1},
                                                              {"unreachable", 2},
                                                              {"noAddPage", 1},
                                                              {"cannotRead", 1}}));
    // The window reads each add page once; so does the command line.
    EXPECT_EQ(server.requestCount(), 2u * 3u);

    const CliResult text = runCli({"check"}, base());
    EXPECT_EQ(text.exitCode, 1);
    const QStringList lines = text.text().split(u'\n');
    ASSERT_EQ(lines.size(), 9) << text.out.constData(); // head, six rows, summary, end
    // Columns are as wide as their longest text plus two spaces: VERDICT is padded to 13, as "No
    // add page" and "Unreachable" have 11 letters. In Blank's row the seven places of TIME ms stay
    // empty.
    EXPECT_EQ(lines[0], "ENGINE  VERDICT      TIME ms  DETAILS");
    EXPECT_TRUE(lines[1].startsWith("Fits    OK        ")) << lines[1].toStdString();
    EXPECT_EQ(lines[5], "Blank   No add page           The definition names no add page");
    EXPECT_EQ(lines[7], "Done: 6 engines checked: 1 OK, 1 Changed, 2 Unreachable, 1 No add "
                        "page, 1 Cannot read");

    // Quiet: only what needs attention.
    const CliResult quiet = runCli({"check", "--quiet"}, base());
    QStringList names;
    // The name is the text up to the first space, which works because no engine here has a space
    // in its name. A header or summary line would show up as an extra name.
    for (const QString& line : quiet.text().split(u'\n', Qt::SkipEmptyParts))
        names.append(line.section(u' ', 0, 0));
    EXPECT_EQ(names, (QStringList{"Moved", "Gone", "Down", "Broken"}));

    const CliResult csv = runCli({"check", "--format", "csv"}, base());
    const QList<QByteArray> csvLines = csv.out.split('\n');
    // A header, six rows and the empty piece after the last line break make eight; CSV has no
    // summary line.
    ASSERT_EQ(csvLines.size(), 8);
    // The output opens with the UTF-8 byte order mark. Splitting at the line feed leaves the
    // carriage return at the end of each line.
    EXPECT_EQ(csvLines[0], "\xEF\xBB\xBF\"Engine\",\"Verdict\",\"Details\",\"Time (ms)\"\r");
    EXPECT_EQ(csvLines[5], "\"Blank\",\"No add page\",\"The definition names no add page\",\"\"\r");
}

TEST_F(CliCheckTest, JunitReportsChangedAsFailuresAndUnreadableAsErrors) {
    const CliResult junit = runCli({"check", "--format", "junit"}, base());
    EXPECT_EQ(junit.exitCode, 1);
    QXmlStreamReader xml(junit.out);
    QMap<QString, QString> outcome; // engine: failure, error, skipped or passed
    QString current;
    QXmlStreamAttributes suite;
    // An outcome element comes inside its testcase, so the engine is first noted as passed and
    // then overwritten if a failure, error or skipped element follows.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"testsuite") suite = xml.attributes();
        if (xml.isStartElement() && xml.name() == u"testcase") {
            current = xml.attributes().value("name").toString();
            outcome[current] = "passed";
        }
        if (xml.isStartElement() && QStringList{"failure", "error", "skipped"}.contains(xml.name()))
            outcome[current] =
                xml.name().toString() + ": " + xml.attributes().value("message").toString();
    }
    // The loop also ends when the XML is malformed, so the error has to be looked at before the
    // results count for anything.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString() << junit.out.constData();
    // Of six cases one fails (Moved), three are errors (Gone, Down and Broken), one is skipped
    // (Blank) and one passes.
    EXPECT_EQ(suite.value("tests"), u"6");
    EXPECT_EQ(suite.value("failures"), u"1");
    EXPECT_EQ(suite.value("errors"), u"3");
    EXPECT_EQ(suite.value("skipped"), u"1");
    EXPECT_EQ(outcome["Fits"], "passed");
    EXPECT_EQ(outcome["Moved"], "failure: Action: " + server.url("/add.cgi").toString() +
                                    " \u2192 " + server.url("/new.cgi").toString());
    EXPECT_EQ(outcome["Gone"], "error: 151: 404 Not Found");
    EXPECT_EQ(outcome["Broken"], "error: 'x' is not a valid integer value");
    EXPECT_EQ(outcome["Blank"], "skipped: The definition names no add page");
}

TEST_F(CliCheckTest, ChecksOnlyTheEnginesNamed) {
    const CliResult fits = runCli({"check", "Fits", "--format", "json"}, base());
    EXPECT_EQ(fits.exitCode, 0) << ::testing::PrintToString(fits);
    const QJsonArray engines = fits.json()["engines"].toArray();
    ASSERT_EQ(engines.size(), 1);
    EXPECT_EQ(engines[0].toObject()["verdict"].toString(), "OK");
    EXPECT_EQ(server.requestCount(), 1u);

    // In the order given, each once.
    const CliResult two = runCli({"check", "Blank", "Fits", "Blank"}, base());
    // An engine without an add page does not raise the exit code, so the 1 of the full check comes
    // from the other verdicts.
    EXPECT_EQ(two.exitCode, 0);
    // Five pieces are the header, two rows, the summary and the empty end; the second Blank adds
    // no row.
    EXPECT_EQ(two.text().split(u'\n').size(), 5) << two.out.constData();
    EXPECT_TRUE(two.text().split(u'\n')[1].startsWith("Blank ")) << two.out.constData();

    // One unknown name refuses the whole command line, so Fits is not checked either.
    const CliResult unknown = runCli({"check", "Fits", "Fitz"}, base());
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.startsWith("engbldr-cli: there is no engine named 'Fitz' in "));
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_EQ(server.requestCount(), 2u); // the refused line read no page
}

TEST_F(CliCheckTest, ShowsAProgressLineOnlyOnATerminal) {
    // `script` gives the program a terminal; its output goes elsewhere, so only the error
    // stream reaches the terminal.
    const QString script = QStandardPaths::findExecutable("script");
    if (script.isEmpty()) GTEST_SKIP() << "no script program to lend a terminal";
    auto onTerminal = [&](const QString& options) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without these variables the command has to manage with no display and no Qt platform
        // named for it.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(environment);
        // With -e, script passes on the exit code of the command, which is checked below, and -q
        // keeps its own messages out. The arg call fills in the three values in one pass, so a
        // percent sign in a path is not taken for a marker.
        process.start(script, {"-qec",
                               QStringLiteral("'%1' check %2 --workspace '%3' >/dev/null")
                                   .arg(ENGBLDR_CLI, options, base()),
                               "/dev/null"});
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 1);
        return process.readAllStandardOutput();
    };
    const QByteArray shown = onTerminal({});
    // Each drawing starts with a carriage return and so overwrites the one before; the first
    // appears before any engine is done.
    EXPECT_TRUE(shown.startsWith("\rChecking: 0 of 6 engines")) << shown.constData();
    EXPECT_TRUE(shown.contains("\rChecking: 6 of 6 engines")) << shown.constData();
    EXPECT_TRUE(shown.endsWith("\r\x1b[K")) << shown.constData(); // the line is gone at the end
    EXPECT_EQ(onTerminal("--quiet"), "");
}

} // namespace
