// The engine test's HTTP client against real servers on 127.0.0.1.
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "testrun/httpclient.h"
#include "testserver.h"

namespace {

// An upper bound and not a delay: the waits return as soon as their condition holds. It has to
// stay well above the slowest test, whose reply takes about 3 seconds.
constexpr int WaitMs = 15000;

// Everything the client reports, in order: "data", "finished", "failed: MESSAGE".
struct Recorder {
    // Has to be created before the request starts, or early signals are missed. The connections
    // keep a pointer to this object, so it must not be copied or moved while the client can still
    // emit.
    explicit Recorder(HttpClient& client) {
        QObject::connect(&client, &HttpClient::dataReceived, [this](const QByteArray& piece) {
            body += piece;
            ++pieces;
            // A run of pieces is logged as one "data", because how a reply is split depends on the
            // network. That keeps the logs the same from run to run; pieces holds the real count.
            if (events.isEmpty() || events.last() != "data") events.append("data");
        });
        QObject::connect(&client, &HttpClient::finished, [this] { events.append("finished"); });
        QObject::connect(&client, &HttpClient::failed,
                         [this](const QString& message) { events.append("failed: " + message); });
    }

    // Runs the event loop until the client is idle and has reported finished. Both are needed: a
    // client that has not started is idle too. A cancelled request never satisfies this, since it
    // emits no signal.
    bool waitForEnd(const HttpClient& client) {
        return QTest::qWaitFor([&] { return !client.isRunning() && events.contains("finished"); },
                               WaitMs);
    }

    // The events joined by " | ", readable in a failure report.
    std::string log() const { return events.join(" | ").toStdString(); }

    QByteArray body;
    // Counts the deliveries that the log folds together.
    int pieces = 0;
    QStringList events;
};

void answerOk(const httplib::Request&, httplib::Response& response) {
    response.set_content("<html><body>Thank you</body></html>", "text/html");
}

TEST(HttpClient, PostSendsTheFormHeadersAndTheBodyByteForByte) {
    TestServer server;
    server.onPost("/cgi/add", answerOk);
    server.start();
    HttpClient client;
    Recorder recorder(client);
    // Mixes percent escapes with a raw byte E9 and a control character, so any re-encoding or text
    // conversion on the way would change it.
    const QByteArray body = "url=http%3A%2F%2Fsite.example%2F&title=Caf%E9+%26+Bar&raw=\xE9\x01=";

    client.start(HttpClient::Method::Post, server.url("/cgi/add"), body);
    ASSERT_TRUE(recorder.waitForEnd(client));

    EXPECT_EQ(recorder.log(), "data | finished");
    EXPECT_EQ(recorder.body.toStdString(), "<html><body>Thank you</body></html>");
    EXPECT_EQ(client.replyContentType(), "text/html");
    const auto requests = server.requests();
    // Checked before requests[0] is read, and it also shows that the form was sent once.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/cgi/add");
    EXPECT_EQ(requests[0].header("User-Agent"), "devSoft's HTTP Component V1.0");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    // Counts bytes: the raw E9 is one, while a conversion to UTF-8 would make it two.
    EXPECT_EQ(requests[0].header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(requests[0].body, body.toStdString());
}

TEST(HttpClient, GetSendsTheAddressAsGivenAndNoBody) {
    TestServer server;
    server.onGet("/find", answerOk);
    server.start();
    HttpClient client;
    Recorder recorder(client);

    // The body is passed on purpose and must have no effect on a GET. The plus sign and %E9, which
    // is not valid UTF-8, have to reach the server as they are written here.
    client.start(HttpClient::Method::Get, server.url("/find?q=a+b&n=%E9"), "ignored=1");
    ASSERT_TRUE(recorder.waitForEnd(client));

    EXPECT_EQ(recorder.log(), "data | finished");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/find?q=a+b&n=%E9");
    EXPECT_EQ(requests[0].header("User-Agent"), "devSoft's HTTP Component V1.0");
    EXPECT_FALSE(requests[0].hasHeader("Content-Type"));
    EXPECT_TRUE(requests[0].body.empty());
}

TEST(HttpClient, DeliversAReplyPieceByPieceAsItArrives) {
    // Split inside words and inside a sentence, so a client that waited for whole lines or tags
    // would be noticed.
    const std::vector<std::string> parts = {"<html><body><p>Your si", "te was rec",
                                            "eived.</p></body></html>"};
    TestServer server;
    server.onPostInPieces("/add", parts);
    server.start();
    HttpClient client;
    Recorder recorder(client);
    // The server is moved on as a piece arrives, which keeps neighbouring pieces from reaching the
    // client as one.
    QObject::connect(&client, &HttpClient::dataReceived, [&] { server.advance(); });

    client.start(HttpClient::Method::Post, server.url("/add"), "a=1");
    ASSERT_TRUE(recorder.waitForEnd(client));

    // At least three and not exactly three, since the network may split a piece further.
    EXPECT_GE(recorder.pieces, 3);
    EXPECT_EQ(recorder.body.toStdString(),
              "<html><body><p>Your site was received.</p></body></html>");
    // A single "data" in spite of the several deliveries, because the recorder folds them.
    EXPECT_EQ(recorder.log(), "data | finished");
}

struct StatusCase {
    const char* statusLine;
    // The text expected after "failed: ", with the code and the server's own words.
    const char* failure; // empty: success
};

void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.statusLine;
}

class HttpClientStatus : public testing::TestWithParam<StatusCase> {};

// The reply's body is delivered before its failure, and a redirect is never followed.
TEST_P(HttpClientStatus, ReportsStatusOutside2xxAfterTheBody) {
    const QByteArray page = "<html><body>Moved or missing</body></html>";
    // The reply is written out by hand because the cases need status lines with words of their
    // own, such as 500 Engine Trouble. Content-Length has to match the page exactly, or the client
    // would wait for more or drop some.
    RawReplyServer server(QByteArray(GetParam().statusLine) +
                          "\r\nLocation: /elsewhere\r\nContent-Type: text/html\r\n"
                          "Content-Length: " +
                          QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
    HttpClient client;
    Recorder recorder(client);

    client.start(HttpClient::Method::Post, server.url("/add"), "a=1&b=2");
    ASSERT_TRUE(recorder.waitForEnd(client));
    // Lets the event loop run once more, so a signal that was still queued when the wait ended
    // gets into the log.
    QTest::qWait(0);

    std::string expected = "data | finished";
    // A failure comes after finished and does not replace it, so whoever listens to finished alone
    // cannot tell success from failure.
    if (*GetParam().failure) expected += std::string(" | failed: ") + GetParam().failure;
    EXPECT_EQ(recorder.log(), expected);
    EXPECT_EQ(recorder.body.toStdString(), page.toStdString());
    // Following the Location header would have added a second request line for /elsewhere.
    EXPECT_EQ(server.requestLines().join(" | ").toStdString(), "POST /add HTTP/1.1");
}

// The same 302 appears with three different phrases to show that the message repeats what the
// server wrote and not a fixed text for the code.
INSTANTIATE_TEST_SUITE_P(
    Statuses, HttpClientStatus,
    testing::Values(StatusCase{"HTTP/1.1 200 OK", ""}, StatusCase{"HTTP/1.1 201 Created", ""},
                    StatusCase{"HTTP/1.1 302 Found", "151: 302 Found"},
                    StatusCase{"HTTP/1.1 302 Redirect", "151: 302 Redirect"},
                    StatusCase{"HTTP/1.1 302 Moved Temporarily", "151: 302 Moved Temporarily"},
                    StatusCase{"HTTP/1.1 301 Moved Permanently", "151: 301 Moved Permanently"},
                    StatusCase{"HTTP/1.1 404 Not Found", "151: 404 Not Found"},
                    StatusCase{"HTTP/1.1 500 Engine Trouble", "151: 500 Engine Trouble"}));

TEST(HttpClient, ConnectionRefusedGivesTheWindowsSocketCode) {
    HttpClient client;
    Recorder recorder(client);

    // Nothing listens on this port, so the connection is refused before any HTTP is exchanged.
    client.start(HttpClient::Method::Post,
                 QUrl(QStringLiteral("http://127.0.0.1:%1/add").arg(closedLocalPort())), "a=1");
    ASSERT_TRUE(recorder.waitForEnd(client));

    ASSERT_EQ(recorder.events.size(), 2) << recorder.log();
    EXPECT_EQ(recorder.events[0], "finished");
    // Just the code is fixed here, because the words after it depend on the system; the next check
    // asks that there are some.
    EXPECT_TRUE(recorder.events[1].startsWith("failed: 10061: ")) << recorder.log();
    EXPECT_GT(recorder.events[1].size(), QString("failed: 10061: ").size());
}

TEST(HttpClient, AServerThatNeverAnswersTimesOut) {
    TestServer server;
    // The handler blocks on the server's side without writing anything, so the connection is open
    // but silent.
    server.onPost("/add", [&](const httplib::Request&, httplib::Response&) {
        server.waitForStep(1); // released only when the server shuts down
    });
    server.start();
    HttpClient client;
    // The first limit is the silence allowed, in milliseconds, and it returns in the message
    // below. The second keeps the normal reply size.
    client.setLimitsForTests(300, HttpClient::DefaultMaxReplyBytes);
    Recorder recorder(client);

    client.start(HttpClient::Method::Post, server.url("/add"), "a=1");
    ASSERT_TRUE(recorder.waitForEnd(client));

    EXPECT_EQ(recorder.log(), "finished | failed: 10060: The engine sent nothing for 300 "
                              "milliseconds; the request was stopped");
    // The request did arrive, so this is silence and not a failed connection, and it is not sent
    // again after the timeout.
    EXPECT_EQ(server.requestCount(), 1u);
}

// The limit is on silence, not on the whole transfer: a slow but steady reply completes.
TEST(HttpClient, ASlowReplyThatKeepsSendingIsNotCutOff) {
    TestServer server;
    server.onGet("/slow", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
            // Five pieces with 600 milliseconds after each take about 3000 in all, more than the
            // limit of 2000 set below, while no single gap comes near it. A limit on the whole
            // transfer would fail here.
            for (int i = 0; i < 5; ++i) {
                sink.write("tick ", 5);
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
            }
            // Ends the chunked reply; it has no Content-Length, so this is how the client learns
            // that it is complete.
            sink.done();
            return true;
        });
    });
    server.start();
    HttpClient client;
    client.setLimitsForTests(2000, HttpClient::DefaultMaxReplyBytes);
    Recorder recorder(client);

    client.start(HttpClient::Method::Get, server.url("/slow"));
    ASSERT_TRUE(recorder.waitForEnd(client));

    EXPECT_EQ(recorder.log(), "data | finished");
    EXPECT_EQ(recorder.body.toStdString(), "tick tick tick tick tick ");
}

TEST(HttpClient, CancelEndsTheRequestWithoutAnySignal) {
    TestServer server;
    server.onPost("/add",
                  [&](const httplib::Request&, httplib::Response&) { server.waitForStep(1); });
    server.start();
    HttpClient client;
    // Short enough that a request left running would time out while the test watches.
    client.setLimitsForTests(200, HttpClient::DefaultMaxReplyBytes);
    Recorder recorder(client);

    // Done before the first start to show that cancelling an idle client leaves it usable: the
    // request below still goes out.
    client.cancel(); // idle: nothing happens
    EXPECT_FALSE(client.isRunning());

    client.start(HttpClient::Method::Post, server.url("/add"), "a=1");
    EXPECT_TRUE(client.isRunning());
    // Waits until the server has the request, so the cancel hits one that is really under way and
    // not one still connecting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, WaitMs));
    client.cancel();

    EXPECT_FALSE(client.isRunning());
    // The wait lasts 1000 milliseconds, five times the limit set above, so a timer left running
    // would fire within it. The recorder was there from the start and would also show a signal
    // sent during the cancel itself.
    QSignalSpy finished(&client, &HttpClient::finished);
    EXPECT_FALSE(finished.wait(1000));
    EXPECT_EQ(recorder.log(), "");
}

// The size of the reply and whether it passes the cap of 4096 bytes used in the test.
struct SizeCase {
    int replyBytes;
    bool cutOff;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.replyBytes << " bytes";
}

class HttpClientSizeCap : public testing::TestWithParam<SizeCase> {};

TEST_P(HttpClientSizeCap, AReplyOverTheCapIsCutOffThere) {
    constexpr int cap = 4096;
    QByteArray reply;
    // Adds one digit a round, so the reply has exactly the wanted size. The changing digits make a
    // lost or repeated stretch visible, which a single repeated character would not.
    for (int i = 0; reply.size() < GetParam().replyBytes; ++i)
        reply += QByteArray::number(i % 10);
    TestServer server;
    server.onGet("/big", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(reply.toStdString(), "text/html");
    });
    server.start();
    HttpClient client;
    client.setLimitsForTests(HttpClient::DefaultIdleTimeoutMs, cap);
    Recorder recorder(client);

    client.start(HttpClient::Method::Get, server.url("/big"));
    ASSERT_TRUE(recorder.waitForEnd(client));

    if (GetParam().cutOff) {
        // What arrived up to the cap is still delivered, exactly 4096 bytes, and the failure
        // follows it.
        EXPECT_EQ(recorder.body.toStdString(), reply.left(cap).toStdString());
        EXPECT_EQ(recorder.log(), "data | finished | failed: 10040: The engine's reply is "
                                  "larger than 4096 bytes; it was cut off there");
    } else {
        EXPECT_EQ(recorder.body.toStdString(), reply.toStdString());
        EXPECT_EQ(recorder.log(), "data | finished");
    }
}

// A reply of exactly the cap passes and one byte more is cut off, which pins down the comparison;
// the last size goes far beyond it.
INSTANTIATE_TEST_SUITE_P(Sizes, HttpClientSizeCap,
                         testing::Values(SizeCase{4096, false}, SizeCase{4097, true},
                                         SizeCase{100000, true}));

TEST(HttpClient, ASelfSignedCertificateIsATlsFailureNeverASuccess) {
    TestServer server(TestServer::Scheme::Https);
    server.onPost("/add", answerOk);
    server.start();
    HttpClient client;
    Recorder recorder(client);

    client.start(HttpClient::Method::Post, server.url("/add"), "a=1");
    ASSERT_TRUE(recorder.waitForEnd(client));

    // Two events and no "data": the handshake fails before a reply can exist.
    ASSERT_EQ(recorder.events.size(), 2) << recorder.log();
    EXPECT_EQ(recorder.events[0], "finished");
    EXPECT_TRUE(recorder.events[1].startsWith("failed: 12175: ")) << recorder.log();
    // Ignores case because the wording comes from the TLS layer.
    EXPECT_TRUE(recorder.events[1].contains("self-signed", Qt::CaseInsensitive)) << recorder.log();
    EXPECT_TRUE(recorder.body.isEmpty());
    // The form's contents never left the client, since the certificate is judged before the
    // request is sent.
    EXPECT_EQ(server.requestCount(), 0u);
}

} // namespace
