// engbldr-cli test: the window's Test Engine from the command line. The same bytes reach the
// engine as when the window's button is pressed; --dry-run sends nothing at all.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

#include "clirun.h"
#include "demoserver.h"
#include "samples.h"
#include "tempfiles.h"
#include "testrunfixture.h"
#include "testserver.h"

namespace {

// Both kinds of server below send this body, and its size feeds the Content-Length header and the
// expected byte counts, so its length may change freely. The words "Thank you" must stay, because
// the --exchange check looks for them.
const QByteArray Thanks = "<html><body><p>Thank you</p></body></html>";

// The tests share one pattern: write the site store, put an engine definition in the workspace's
// data folder, run the command line against a local server, then compare the exit code and output
// with what the server received. Exit code 0 is an accepted submission, 1 a test that ran and
// failed, and 2 a name that was not found.
class CliTestEngineTest : public TestRunTest {
  protected:
    // A site store with the profile "Shop" at http://www.shop.example/.
    void writeSites() {
        // The three files must agree on the name "Shop": it is the line in the list, the section
        // of the profile and the value that the address leads back to.
        workspace.write("sites/tnxplist.tnx", "Shop\r\n");
        workspace.write("sites/tnxprofiles.tnx",
                        "[Shop]\r\nFORWARD=http://\r\nURL=www.shop.example/\r\nTITLE=The Shop\r\n"
                        "DESC=Bread & cake, baked daily\r\nCATEGORY=Miscellaneous\r\n"
                        "KEY1=bread\r\nKEY2=cake\r\nEMAIL=shop@shop.example\r\n");
        workspace.write("sites/tnxurlsrev.tnx", "[http://www.shop.example/]\r\nprofile=Shop\r\n");
    }

    // Presses Test Engine in the window for `engine` with the site `site`.
    void testInWindow(const EngineDefinition& engine, const QString& site) {
        // The engine is saved before the run, and that leaves behind the definition file which the
        // command line runs read afterwards.
        openTestPage();
        editAndSave(engine);
        typeSite(site);
        runTest();
    }

    // Names the workspace outright, so the result does not hang on the current folder. `engine` is
    // the name of the definition without folder or extension, and `more` goes after the fixed
    // arguments.
    CliResult testInCli(const QByteArray& engine, const QString& site, QStringList more = {}) {
        return runCli(QStringList{"test", QString::fromLatin1(engine), "--site", site,
                                  "--workspace", workspace.path()} +
                      more);
    }
};

TEST_F(CliTestEngineTest, SendsTheBytesTheWindowSends) {
    writeSites();
    // The reply is spelled out byte by byte, so the status line, size and content type printed at
    // the end are known exactly.
    RawReplyServer server("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                          QByteArray::number(Thanks.size()) + "\r\n\r\n" + Thanks);
    for (const QByteArray method : {"POST", "GET"}) {
        SCOPED_TRACE(method.constData());
        // The action address already has a query, x=1. The GET round therefore covers form fields
        // that meet an existing query, while the POST round sends them in the body.
        const EngineDefinition engine = Samples::exampleEngine(server.url("/cgi/add?x=1"), method);
        // One server serves both rounds and its list of requests keeps growing. The mark is 0 in
        // the POST round and 3 in the GET round, so mid(before) picks out the current round alone.
        const qsizetype before = server.requests().size();
        testInWindow(engine, "Shop");
        // The command line saves nothing.
        const QByteArray definition = readBytes(workspace.filePath("data/Example Engine.tnx"));
        const QByteArray catalogue = readBytes(workspace.filePath("data/custeng.tnx"));
        // By the profile's name, and by its address as the site box may hold it.
        const CliResult byName = testInCli(engine.name, "Shop");
        const CliResult byAddress = testInCli(engine.name, "http://www.shop.example/");
        EXPECT_EQ(byName.exitCode, 0) << ::testing::PrintToString(byName);
        EXPECT_EQ(byAddress.exitCode, 0) << ::testing::PrintToString(byAddress);
        // Compared with the bytes read after the window's run and before the two command line
        // runs, so a rewrite by either of them that changes the content shows up here.
        EXPECT_EQ(readBytes(workspace.filePath("data/Example Engine.tnx")), definition);
        EXPECT_EQ(readBytes(workspace.filePath("data/custeng.tnx")), catalogue);
        const QList<QByteArray> requests = server.requests().mid(before);
        // One request from the window, one by name and one by address, in that order. This has to
        // be an ASSERT, since the lines below index the list.
        ASSERT_EQ(requests.size(), 3);
        EXPECT_TRUE(requests[0].startsWith(method + " /cgi/add?")) << requests[0].constData();
        // Searching the whole request finds the encoded address in the query of a GET as well as
        // in the body of a POST.
        EXPECT_TRUE(requests[0].contains("u=http%3A%2F%2Fwww.shop.example%2F"))
            << requests[0].constData();
        // The complete requests are compared, headers included, so a header that only one of the
        // two programs sends would fail here.
        EXPECT_EQ(requests[1], requests[0]);
        EXPECT_EQ(requests[2], requests[0]);
        // Keeps the method and target, such as "POST /cgi/add?x=1". section(' ', 1) later drops
        // the method, and chopped(1) drops the slash after the port, because the target brings its
        // own.
        const QString line =
            QString::fromLatin1(requests[0].left(requests[0].indexOf(" HTTP/1.1")));
        EXPECT_EQ(byName.text(), "Engine:   Example Engine\n"
                                 "Site:     Shop\n"
                                 "Request:  " +
                                     QString::fromLatin1(method) + " " +
                                     server.url("/").toString().chopped(1) + line.section(u' ', 1) +
                                     "\n"
                                     "Status:   HTTP/1.1 200 OK\n"
                                     "Reply:    " +
                                     QString::number(Thanks.size()) + " bytes, text/html\n");
    }
}

TEST_F(CliTestEngineTest, ReportsTheReplyInJsonSavesItAndShowsTheExchange) {
    writeSites();
    TestServer server;
    server.onPost("/add", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(Thanks.toStdString(), "text/html; charset=utf-8");
    });
    server.onPost("/full", [](const httplib::Request&, httplib::Response& response) {
        response.status = 503;
        response.set_content("busy", "text/plain");
    });
    server.start();
    // These definitions are written straight to disk and not saved through the window, so the
    // folder has to be made first. The test adds none of them to the catalogue: "Good" on the
    // command line is found through data/Good.tnx.
    QDir().mkpath(workspace.filePath("data"));
    // A result that converts to true is an error, hence ASSERT_FALSE.
    ASSERT_FALSE(writeEngineDefinition(workspace.filePath("data/Good.tnx"),
                                       Samples::exampleEngine(server.url("/add"))));
    ASSERT_FALSE(writeEngineDefinition(workspace.filePath("data/Busy.tnx"),
                                       Samples::exampleEngine(server.url("/full"))));

    const QString replyFile = workspace.filePath("reply.html");
    const CliResult json = testInCli("Good", "Shop", {"--format", "json", "--reply", replyFile});
    ASSERT_EQ(json.exitCode, 0) << ::testing::PrintToString(json);
    const QJsonObject result = json.json();
    EXPECT_EQ(result["status"].toInt(), 200);
    EXPECT_EQ(result["statusLine"].toString(), "HTTP/1.1 200 OK");
    EXPECT_EQ(result["replyBytes"].toInt(), Thanks.size());
    EXPECT_EQ(result["contentType"].toString(), "text/html; charset=utf-8");
    // The key has to be there and hold null. A key that is absent from this const object would
    // give an undefined value, which does not equal null.
    EXPECT_EQ(result["failure"], QJsonValue());
    // The default is true, so an absent key fails the check and cannot pass as false.
    EXPECT_EQ(result["dryRun"].toBool(true), false);
    const QJsonArray requests = result["requests"].toArray();
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject request = requests[0].toObject();
    EXPECT_EQ(request["step"].toString(), "Submission");
    const QByteArray sent = request["request"].toString().toLatin1();
    EXPECT_TRUE(sent.startsWith("POST /add HTTP/1.1\r\n")) << sent.constData();
    // What follows the blank line in the reported request must be the body that the server really
    // received.
    EXPECT_TRUE(sent.endsWith("\r\n\r\n" + QByteArray::fromStdString(server.requests()[0].body)))
        << sent.constData();
    EXPECT_EQ(readBytes(replyFile), Thanks);

    const CliResult exchange = testInCli("Good", "Shop", {"--exchange"});
    EXPECT_EQ(exchange.exitCode, 0);
    for (const char* part : {"== Submission ==", "POST /add HTTP/1.1",
                             "User-Agent: devSoft's HTTP Component V1.0", "Thank you"})
        EXPECT_TRUE(exchange.out.contains(part)) << part << "\n" << exchange.out.constData();

    // A reply that is an error: the test failed, and says where.
    const CliResult busy = testInCli("Busy", "Shop", {"--reply", replyFile});
    // An error status makes the test fail, yet the exchange itself was complete, so the status
    // line is still printed and the reply still saved.
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_TRUE(busy.text().contains("Status:   HTTP/1.1 503 Service Unavailable\n"))
        << busy.out.constData();
    EXPECT_TRUE(busy.text().contains("Failed:   151: 503 Service Unavailable\n"))
        << busy.out.constData();
    // The same file held the Thanks page from the first run, so this shows both that an error
    // reply is saved and that it replaces the older content.
    EXPECT_EQ(readBytes(replyFile), "busy");

    // An engine whose server is down.
    ASSERT_FALSE(writeEngineDefinition(
        workspace.filePath("data/Down.tnx"),
        Samples::exampleEngine(
            QUrl(QStringLiteral("http://127.0.0.1:%1/add").arg(closedLocalPort())))));
    // No server answers here, so there is no status to report. The exit code is still 1, as the
    // engine and site names were good and only the submission failed.
    const CliResult down = testInCli("Down", "Shop", {"--format", "csv"});
    EXPECT_EQ(down.exitCode, 1);
    EXPECT_TRUE(down.out.contains(",\"10061: ")) << down.out.constData();

    // Names that name nothing are bad usage; nothing is sent for them.
    const std::size_t count = server.requestCount();
    EXPECT_EQ(testInCli("Nobody", "Shop").exitCode, 2);
    const CliResult noSite = testInCli("Good", "Nowhere");
    EXPECT_EQ(noSite.exitCode, 2);
    EXPECT_TRUE(noSite.err.startsWith("engbldr-cli: there is no site 'Nowhere' in "));
    // The count was taken after the earlier runs, so it shows that neither of the two refused
    // commands reached the server.
    EXPECT_EQ(server.requestCount(), count);
}

TEST_F(CliTestEngineTest, DryRunSendsNothingAndPrintsTheRequestAndItsCurlCommand) {
    writeSites();
    TestServer server;
    // The server runs although nothing should arrive. With it up, a request sent by mistake would
    // be counted at the end of the test.
    server.start();
    QDir().mkpath(workspace.filePath("data"));
    ASSERT_FALSE(writeEngineDefinition(workspace.filePath("data/Dry.tnx"),
                                       Samples::exampleEngine(server.url("/add"))));
    const CliResult text = testInCli("Dry", "Shop", {"--dry-run"});
    EXPECT_EQ(text.exitCode, 0) << ::testing::PrintToString(text);
    // The printed request uses plain line feeds in place of CR LF. The fields appear twice,
    // encoded in the body and then decoded by name, as in "t" with "The Shop".
    for (const QString& part :
         {QStringLiteral("Request:  POST ") + server.url("/add").toString(),
          QStringLiteral("POST /add HTTP/1.1\nUser-Agent: devSoft's HTTP Component V1.0\n"
                         "Content-Type: application/x-www-form-urlencoded\n\nu=http%3A%2F%2F"),
          QStringLiteral("  t     The Shop\n"),
          QStringLiteral("curl --globoff --path-as-is --http1.1 '") +
              server.url("/add").toString() + "'"})
        EXPECT_TRUE(text.text().contains(part)) << part.toStdString() << "\n"
                                                << text.out.constData();

    const CliResult json = testInCli("Dry", "Shop", {"--dry-run", "--format", "json"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(json.json()["dryRun"].toBool(), true);
    EXPECT_EQ(json.json()["status"], QJsonValue());
    EXPECT_TRUE(
        json.json()["requests"].toArray()[0].toObject()["curl"].toString().startsWith("curl "));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(CliTestEngineTest, OpensTheAddPageFirstWhenTheDefinitionAsks) {
    writeSites();
    DemoServer demo;
    EngineDefinition engine = Samples::exampleEngine(QUrl(demo.url("/guarded/submit")));
    engine.addUrl = demo.url("/guarded/add").toLatin1();
    // An extra field is stored as its name and value with a comma between them. The word "stale"
    // makes the old value easy to find in the sent request.
    engine.extraFields.append("csrf_token,stale0123456789abcdef0123456789abcd");
    // The charset, openAddPageFirst, and the names of the fields whose stored values are replaced
    // by those of the add page.
    engine.options = {"UTF-8", true, {"csrf_token"}};
    QDir().mkpath(workspace.filePath("data"));
    ASSERT_FALSE(writeEngineDefinition(workspace.filePath("data/Guarded.tnx"), engine));

    const CliResult json = testInCli("Guarded", "Shop", {"--format", "json"});
    EXPECT_EQ(json.exitCode, 0) << ::testing::PrintToString(json);
    const QJsonArray requests = json.json()["requests"].toArray();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].toObject()["step"].toString(), "Opening the add page");
    EXPECT_EQ(requests[1].toObject()["step"].toString(), "Submission");
    const QString sent = requests[1].toObject()["request"].toString();
    // The cookie comes from the first step, so the two requests have to share one session.
    EXPECT_TRUE(sent.contains("\r\nCookie: ")) << sent.toStdString();
    EXPECT_FALSE(sent.contains("stale")) << "the stored token was replaced";

    // Without the session the engine refuses: the test failed.
    engine.options.openAddPageFirst = false;
    // Overwrites the same file, so the next run under the unchanged name "Guarded" reads the new
    // options.
    ASSERT_FALSE(writeEngineDefinition(workspace.filePath("data/Guarded.tnx"), engine));
    const CliResult refused = testInCli("Guarded", "Shop");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.text().contains("Failed:   151: 403 Forbidden\n"))
        << refused.out.constData();

    // The dry run tells that the add page would come first, and opens nothing.
    engine.options.openAddPageFirst = true;
    ASSERT_FALSE(writeEngineDefinition(workspace.filePath("data/Guarded.tnx"), engine));
    const std::size_t logged = demo.log().size();
    const CliResult dry = testInCli("Guarded", "Shop", {"--dry-run"});
    EXPECT_EQ(dry.exitCode, 0);
    EXPECT_TRUE(dry.text().contains("The test opens the add page first")) << dry.out.constData();
    // The two real runs have already filled the log, so it is compared with its size just before
    // the dry run and not with zero.
    EXPECT_EQ(demo.log().size(), logged);
}

TEST_F(CliTestEngineTest, ARedirectThatEnginesAnswerAGoodSubmissionWithIsNoFailure) {
    writeSites();
    // Content-Length: 0 tells the client that the reply ends with its headers, so it need not wait
    // for a body.
    RawReplyServer found("HTTP/1.1 302 Found\r\nLocation: /thanks\r\nContent-Length: 0\r\n\r\n");
    RawReplyServer moved(
        "HTTP/1.1 301 Moved Permanently\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n");
    QDir().mkpath(workspace.filePath("data"));
    ASSERT_FALSE(writeEngineDefinition(workspace.filePath("data/Found.tnx"),
                                       Samples::exampleEngine(found.url("/add"))));
    ASSERT_FALSE(writeEngineDefinition(workspace.filePath("data/Moved.tnx"),
                                       Samples::exampleEngine(moved.url("/add"))));
    // The two engines differ only in the server they address, so the status alone decides: 302
    // counts as an accepted submission and 301 as a failure.
    const CliResult ok = testInCli("Found", "Shop");
    EXPECT_EQ(ok.exitCode, 0) << ::testing::PrintToString(ok);
    EXPECT_TRUE(ok.text().contains("Status:   HTTP/1.1 302 Found\n"));
    const CliResult failed = testInCli("Moved", "Shop");
    EXPECT_EQ(failed.exitCode, 1) << ::testing::PrintToString(failed);
    EXPECT_TRUE(failed.text().contains("Failed:   151: 301 Moved Permanently\n"));
}

} // namespace
