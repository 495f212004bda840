// Test Engine's run without a window, against real local servers: what it says before a test,
// the order of its signals, what reaches the engine and what the history keeps.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engines/enginefile.h"
#include "samples.h"
#include "sites/lprofile.h"
#include "testrun/enginetest.h"
#include "testserver.h"

namespace {

constexpr int WaitMs = 20000;

void answerThanks(const httplib::Request&, httplib::Response& response) {
    response.set_content("<p>Thank you</p>", "text/html");
}

class EngineTestRun : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(dataDirectory(base.path())));
        // Every signal in the order it came, as a word each.
        QObject::connect(&run, &EngineTest::sending, [this] { events.append("sending"); });
        QObject::connect(&run, &EngineTest::runningChanged,
                         [this](bool on) { events.append(on ? "running" : "idle"); });
        QObject::connect(&run, &EngineTest::replyReady,
                         [this](const QByteArray& body, const QByteArray&, const QUrl& base) {
                             events.append("reply");
                             reply = body;
                             replyBase = base;
                         });
        QObject::connect(&run, &EngineTest::finished, [this] { events.append("finished"); });
        QObject::connect(&run, &EngineTest::failed,
                         [this](const QString& message) { events.append("failed: " + message); });
    }

    void save(const EngineDefinition& engine) {
        ASSERT_FALSE(writeEngineDefinition(definitionPath(base.path(), engine.name), engine));
    }
    EngineTest::Input input(const QUrl& action, const QString& method = "POST") const {
        return {"Example Site", "Example Engine", method, action.toString()};
    }
    // Starts the test and waits until its request is over; the stop it gave, if any.
    std::optional<TestStop> runTest(const EngineTest::Input& in) {
        std::optional<TestStop> stop = run.start(in);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !run.isRunning(); }, WaitMs));
        return stop;
    }
    const TestRecord& lastTest() const { return run.history().tests().last(); }

    QTemporaryDir base;
    Tsiteload sites{base.path()};
    Tform1 record = Samples::exampleRecord();
    QTemporaryDir replies;
    EngineTest run{{base.path(), &sites, &record, replies.path()}};
    QStringList events;
    QByteArray reply;
    QUrl replyBase;
};

TEST_F(EngineTestRun, TheChecksBeforeATestStopWithTheirMessage) {
    save(Samples::exampleEngine(QUrl("http://engine.example/add")));
    const QUrl action("http://engine.example/add");
    EngineTest::Input noSite = input(action);
    noSite.site.clear();
    EngineTest::Input unsaved = input(action);
    unsaved.engineName = "Other Engine";
    EngineTest::Input badName = input(action);
    badName.engineName = "../Engine";

    const std::optional<TestStop> siteStop = run.check(noSite);
    ASSERT_TRUE(siteStop);
    EXPECT_EQ(siteStop->message, "You must first select a site to submit to this test engine.");
    EXPECT_FALSE(siteStop->error);
    const std::optional<TestStop> unsavedStop = run.check(unsaved);
    ASSERT_TRUE(unsavedStop);
    EXPECT_EQ(unsavedStop->message, "Please save this engine before testing it.");
    EXPECT_FALSE(unsavedStop->error);
    const std::optional<TestStop> nameStop = run.check(badName);
    ASSERT_TRUE(nameStop);
    EXPECT_EQ(nameStop->message,
              "'../Engine' is not a valid engine name: it may not hold the character /.");
    EXPECT_TRUE(nameStop->error);
    EXPECT_FALSE(run.check(input(action)));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(EngineTestRun, ASubmissionIsSentOnceAndItsReplyShownAndRecorded) {
    TestServer server;
    server.onPost("/add", answerThanks);
    server.start();
    save(Samples::exampleEngine(server.url("/add")));
    qint64 lastProgress = 0;
    QObject::connect(&run, &EngineTest::progress, [&](qint64 bytes) { lastProgress = bytes; });

    EXPECT_FALSE(runTest(input(server.url("/add"))));

    EXPECT_EQ(events, (QStringList{"sending", "running", "reply", "idle", "finished"}));
    EXPECT_EQ(reply, "<p>Thank you</p>");
    EXPECT_EQ(replyBase, server.url("/add"));
    EXPECT_EQ(lastProgress, reply.size());
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].body, Samples::ExampleEncoded.toStdString());
    ASSERT_EQ(run.history().tests().size(), 1);
    EXPECT_EQ(lastTest().engine, "Example Engine");
    EXPECT_EQ(lastTest().site, "Example Site");
    ASSERT_EQ(lastTest().requests.size(), 1);
    EXPECT_EQ(lastTest().requests[0].step, "Submission");
    EXPECT_EQ(lastTest().requests[0].body.bytes(), reply);
    EXPECT_EQ(lastTest().requests[0].exchange.status, 200);
    EXPECT_TRUE(lastTest().requests[0].failure.isEmpty());
}

// A "%" that starts no escape goes out as written, as a browser sends the form's action, and
// so does every escape beside it; the rest of the request is what any action gets.
TEST_F(EngineTestRun, TheActionGoesOutWithItsStrayPercentsAsABrowserSendsIt) {
    TestServer server;
    server.onPost(".*", answerThanks);
    server.onGet(".*", answerThanks);
    server.start();
    const QString action = server.url("/").toString() + "add%.php?q=50%&x=%41";
    const QString plain = server.url("/add.php").toString();

    for (const char* method : {"POST", "GET"}) {
        SCOPED_TRACE(method);
        save(Samples::exampleEngine(QUrl(plain), method));
        EngineTest::Input typed = input(QUrl(plain), method);
        typed.action = action;
        EXPECT_FALSE(runTest(typed));
        EXPECT_FALSE(runTest(input(QUrl(plain), method)));
    }

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].target, "/add%.php?q=50%&x=%41");
    EXPECT_EQ(requests[2].target, "/add%.php?" + Samples::ExampleEncoded.toStdString())
        << "a GET sends the fields in place of the action's query";
    // The server notes the connection's ports among the headers; they are not sent.
    auto sentHeaders = [](httplib::Headers headers) {
        for (const char* noted : {"LOCAL_ADDR", "LOCAL_PORT", "REMOTE_ADDR", "REMOTE_PORT"})
            headers.erase(noted);
        return headers;
    };
    for (size_t i : {0u, 2u}) {
        EXPECT_EQ(requests[i].method, requests[i + 1].method);
        EXPECT_EQ(requests[i].body, requests[i + 1].body);
        EXPECT_EQ(sentHeaders(requests[i].headers), sentHeaders(requests[i + 1].headers));
    }
    EXPECT_EQ(requests[0].body, Samples::ExampleEncoded.toStdString());
}

// The same when the test opens the add page first: its form is found by that action.
TEST_F(EngineTestRun, AnAddPageFormWithAStrayPercentIsFoundAndSentAsWritten) {
    TestServer server;
    server.onGet("/add", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<form method=post action='add%.php?q=50%&amp;x=%41'>"
                             "<input name=token value=fresh1></form>",
                             "text/html");
    });
    server.onPost(".*", answerThanks);
    server.start();
    const QString action = server.url("/").toString() + "add%.php?q=50%&x=%41";
    EngineDefinition engine = Samples::exampleEngine(server.url("/add.php"));
    engine.addUrl = server.url("/add").toEncoded();
    engine.options = {"UTF-8", true, {"token"}};
    save(engine);
    EngineTest::Input typed = input(server.url("/add.php"));
    typed.action = action;

    EXPECT_FALSE(runTest(typed));

    EXPECT_EQ(events, (QStringList{"sending", "running", "sending", "reply", "idle", "finished"}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].target, "/add%.php?q=50%&x=%41");
    EXPECT_NE(requests[1].body.find("token=fresh1"), std::string::npos) << requests[1].body;
}

struct StatusCase {
    const char* name;
    int status;
    const char* failure; // as recorded
    bool told;           // a failed() signal follows the page
};

class EngineTestStatus : public EngineTestRun, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(EngineTestStatus, ThePageComesFirstThenTheFailureUnlessItIsASilentRedirect) {
    TestServer server;
    server.onPost(
        "/add", [status = GetParam().status](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content("<p>answer</p>", "text/html");
        });
    server.start();
    save(Samples::exampleEngine(server.url("/add")));

    runTest(input(server.url("/add")));

    QStringList expected{"sending", "running", "reply", "idle", "finished"};
    if (GetParam().told) expected.append(QStringLiteral("failed: ") + GetParam().failure);
    EXPECT_EQ(events, expected);
    EXPECT_EQ(lastTest().requests.last().failure, GetParam().failure);
}

INSTANTIATE_TEST_SUITE_P(Statuses, EngineTestStatus,
                         ::testing::Values(StatusCase{"NotFound", 404, "151: 404 Not Found", true},
                                           StatusCase{"Found", 302, "151: 302 Found", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTestRun, StepsThatSendNothingEndAtOnce) {
    save(Samples::exampleEngine(QUrl("http://engine.example/add")));

    // A method other than POST or GET: the light goes on and off, nothing is recorded.
    EXPECT_FALSE(run.start(input(QUrl("http://engine.example/add"), "post")));
    EXPECT_EQ(events, (QStringList{"sending", "finished"}));
    EXPECT_TRUE(run.history().tests().isEmpty());

    // An action that cannot be requested is a failure of the request it would have been.
    events.clear();
    EXPECT_FALSE(run.start(input(QUrl("ftp://engine.example/add"))));
    const QString failure =
        "12006: The address \"ftp://engine.example/add\" uses a scheme other than http or https";
    EXPECT_EQ(events, (QStringList{"sending", "finished", "failed: " + failure}));
    EXPECT_EQ(lastTest().requests.last().failure, failure);

    // The definition gone after the checks: a plain message, nothing sent.
    events.clear();
    EngineTest::Input gone = input(QUrl("http://engine.example/add"));
    gone.engineName = "Gone Engine";
    const std::optional<TestStop> stop = run.start(gone);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->message, "Data file for Gone Engine missing.");
    EXPECT_FALSE(stop->error);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(EngineTestRun, CancelEndsTheRequestWithoutAFailureAndRecordsIt) {
    TestServer server;
    server.onPost("/add", [&](const httplib::Request&, httplib::Response& response) {
        server.waitForStep(1);
        response.set_content("late", "text/plain");
    });
    server.start();
    save(Samples::exampleEngine(server.url("/add")));

    run.start(input(server.url("/add")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, WaitMs));
    EXPECT_TRUE(run.isRunning());
    run.cancel();
    server.advance();
    QTest::qWait(100);

    EXPECT_FALSE(run.isRunning());
    EXPECT_EQ(events, (QStringList{"sending", "running", "idle", "finished"}));
    EXPECT_EQ(lastTest().requests.last().failure, "Cancelled by the user");
}

// The heap bytes this process holds in use, the reply buffers among them: what it has freed
// but the allocator keeps for later does not count. -1 where the allocator does not tell.
qint64 heapBytesInUse() {
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#else
    return -1;
#endif
}

// Twenty tests with replies of the largest size a reply may have: whole, they would take
// 320 MiB. The history keeps the newest few in memory and the rest in files, and shows each
// whole; the heap in use grows by less than six replies' worth: the three newest, the buffer
// that receives a reply, the server's copy of the page, and room for the copies in passing.
TEST_F(EngineTestRun, TwentyLargeRepliesKeepTheMemoryBoundedAndEveryBodyWhole) {
    constexpr qint64 ReplyBytes = 16 * 1024 * 1024;
    std::string page(ReplyBytes, 'x');
    for (std::size_t i = 0; i < page.size(); i += 4096)
        page[i] = char('a' + (i / 4096) % 26); // no page of it like another
    TestServer server;
    server.onPost("/add", [&page](const httplib::Request&, httplib::Response& response) {
        response.set_content(page, "text/html");
    });
    server.start();
    save(Samples::exampleEngine(server.url("/add")));
    const qint64 before = heapBytesInUse();

    qint64 peak = 0;
    for (int i = 0; i < 20; ++i) {
        runTest(input(server.url("/add")));
        peak = qMax(peak, heapBytesInUse());
    }

    ASSERT_EQ(run.history().tests().size(), 20);
    for (const TestRecord& test : run.history().tests())
        ASSERT_EQ(test.requests.last().body.size(), ReplyBytes);
    EXPECT_LE(run.history().bodyBytesInMemory(), TestHistory::BodiesInMemory * ReplyBytes);
    EXPECT_TRUE(run.history().tests().first().requests.last().body.inFile());
    EXPECT_EQ(run.history().tests().first().requests.last().body.bytes().toStdString(), page);
    EXPECT_EQ(run.history().tests().first().requests.last().body.left(4),
              QByteArray::fromStdString(page.substr(0, 4)));
    if (before >= 0) EXPECT_LT(peak - before, 6 * ReplyBytes) << "grew by " << (peak - before);
}

TEST(TestHistory, OlderBodiesGoToFilesAndEveryBodyReadsBackWhole) {
    QTemporaryDir folder;
    TestHistory history(5, folder.path());
    for (int i = 1; i <= 8; ++i) {
        history.begin({});
        RequestRecord request;
        request.body = "body " + QByteArray::number(i);
        history.current()->requests.append(request);
    }
    QStringList bodies;
    QList<bool> inFile;
    for (const TestRecord& test : history.tests()) {
        bodies.append(test.requests[0].body.bytes());
        inFile.append(test.requests[0].body.inFile());
    }
    EXPECT_EQ(bodies, (QStringList{"body 4", "body 5", "body 6", "body 7", "body 8"}));
    EXPECT_EQ(inFile, (QList<bool>{true, true, false, false, false}));
    EXPECT_EQ(history.tests()[0].requests[0].body.left(3), "bod");
    EXPECT_EQ(history.bodyBytesInMemory(), 3 * 6);
    // The files go with their tests; where the system allows it they never have a name, so
    // that not even a crash leaves them behind.
    const QStringList named = QDir(folder.path()).entryList(QDir::Files);
    EXPECT_LE(named.size(), 2);
    for (const QString& name : named)
        EXPECT_TRUE(name.startsWith("engbldr-reply-") && name.endsWith(".body"))
            << name.toStdString();
}

// An add page that sets a session cookie and hands out a one-time token in its form.
class SessionRun : public EngineTestRun {
  protected:
    void SetUp() override {
        EngineTestRun::SetUp();
        server.onGet("/add", [this](const httplib::Request&, httplib::Response& response) {
            response.set_header("Set-Cookie", "sid=s1; Path=/");
            response.set_content(form, "text/html");
        });
        server.onPost("/submit", answerThanks);
        server.start();
        EngineDefinition engine = Samples::exampleEngine(server.url("/submit"));
        engine.addUrl = server.url("/add").toEncoded();
        engine.extraFields.append("token,stale");
        engine.options = {"UTF-8", true, {"token"}};
        save(engine);
    }

    std::string form = "<form method=post action=/submit><input name=token value=fresh1></form>";
    TestServer server;
};

TEST_F(SessionRun, TheAddPageGivesTheCookieTheTokenAndTheReferer) {
    EXPECT_FALSE(runTest(input(server.url("/submit"))));

    EXPECT_EQ(events, (QStringList{"sending", "running", "sending", "reply", "idle", "finished"}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].header("Cookie"), "sid=s1");
    EXPECT_EQ(requests[1].header("Referer"), server.url("/add").toString().toStdString());
    EXPECT_NE(requests[1].body.find("token=fresh1"), std::string::npos) << requests[1].body;
    EXPECT_EQ(requests[1].body.find("stale"), std::string::npos) << requests[1].body;
    ASSERT_EQ(lastTest().requests.size(), 2);
    EXPECT_EQ(lastTest().requests[0].step, "Opening the add page");
    EXPECT_EQ(lastTest().requests[0].body.bytes().toStdString(), form);
    EXPECT_EQ(lastTest().requests[1].step, "Submission");
}

TEST_F(SessionRun, AnAddPageWithoutTheFreshFieldStopsBeforeAnythingIsPosted) {
    form = "<form method=post action=/submit><input name=other></form>";

    runTest(input(server.url("/submit")));

    const QString failure = "Opening the add page: its form has no field token";
    EXPECT_EQ(events,
              (QStringList{"sending", "running", "idle", "finished", "failed: " + failure}));
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(lastTest().requests.last().failure, failure);
}

} // namespace
