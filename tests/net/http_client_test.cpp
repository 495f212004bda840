// The engine test's HTTP client against real servers on 127.0.0.1.
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>

#include "net/httpclient.h"
#include "netfixture.h"
#include "testserver.h"

namespace {

constexpr int WaitMs = NetWaitMs;

void answerOk(const httplib::Request&, httplib::Response& response) {
    response.set_content("<html><body>Thank you</body></html>", "text/html");
}

TEST(HttpClient, PostSendsTheFormHeadersAndTheBodyByteForByte) {
    TestServer server;
    server.onPost("/cgi/add", answerOk);
    server.start();
    HttpClient client;
    Recorder recorder(client);
    const QByteArray body = "url=http%3A%2F%2Fsite.example%2F&title=Caf%E9+%26+Bar&raw=\xE9\x01=";

    client.start(HttpClient::Method::Post, server.url("/cgi/add"), body);
    ASSERT_TRUE(recorder.waitForEnd(client));

    EXPECT_EQ(recorder.log(), "data | finished");
    EXPECT_EQ(recorder.body.toStdString(), "<html><body>Thank you</body></html>");
    EXPECT_EQ(client.replyContentType(), "text/html");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/cgi/add");
    EXPECT_EQ(requests[0].header("User-Agent"), "devSoft's HTTP Component V1.0");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(requests[0].body, body.toStdString());
}

TEST(HttpClient, GetSendsTheAddressAsGivenAndNoBody) {
    TestServer server;
    server.onGet("/find", answerOk);
    server.start();
    HttpClient client;
    Recorder recorder(client);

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
    const std::vector<std::string> parts = {"<html><body><p>Your si", "te was rec",
                                            "eived.</p></body></html>"};
    TestServer server;
    server.onPostInPieces("/add", parts);
    server.start();
    HttpClient client;
    Recorder recorder(client);
    QObject::connect(&client, &HttpClient::dataReceived, [&] { server.advance(); });

    client.start(HttpClient::Method::Post, server.url("/add"), "a=1");
    ASSERT_TRUE(recorder.waitForEnd(client));

    EXPECT_GE(recorder.pieces, 3);
    EXPECT_EQ(recorder.body.toStdString(),
              "<html><body><p>Your site was received.</p></body></html>");
    EXPECT_EQ(recorder.log(), "data | finished");
}

struct StatusCase {
    const char* statusLine;
    const char* failure; // empty: success
};

void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.statusLine;
}

class HttpClientStatus : public testing::TestWithParam<StatusCase> {};

// The reply's body is delivered before its failure, and a redirect is never followed.
TEST_P(HttpClientStatus, ReportsStatusOutside2xxAfterTheBody) {
    const QByteArray page = "<html><body>Moved or missing</body></html>";
    RawReplyServer server(QByteArray(GetParam().statusLine) +
                          "\r\nLocation: /elsewhere\r\nContent-Type: text/html\r\n"
                          "Content-Length: " +
                          QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
    HttpClient client;
    Recorder recorder(client);

    client.start(HttpClient::Method::Post, server.url("/add"), "a=1&b=2");
    ASSERT_TRUE(recorder.waitForEnd(client));
    QTest::qWait(0);

    std::string expected = "data | finished";
    if (*GetParam().failure) expected += std::string(" | failed: ") + GetParam().failure;
    EXPECT_EQ(recorder.log(), expected);
    EXPECT_EQ(recorder.body.toStdString(), page.toStdString());
    EXPECT_EQ(server.requestLines().join(" | ").toStdString(), "POST /add HTTP/1.1");
    // The same failure as a value.
    if (*GetParam().failure) {
        ASSERT_TRUE(client.failure().has_value());
        EXPECT_EQ(client.failure()->code, HttpClient::StatusErrorCode);
        EXPECT_EQ(client.failure()->status, QByteArray(GetParam().statusLine).mid(9, 3).toInt());
        EXPECT_EQ(client.failure()->message().toStdString(), GetParam().failure);
    } else {
        EXPECT_FALSE(client.failure().has_value());
    }
}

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

    client.start(HttpClient::Method::Post,
                 QUrl(QStringLiteral("http://127.0.0.1:%1/add").arg(closedLocalPort())), "a=1");
    ASSERT_TRUE(recorder.waitForEnd(client));

    ASSERT_EQ(recorder.events.size(), 2) << recorder.log();
    EXPECT_EQ(recorder.events[0], "finished");
    EXPECT_TRUE(recorder.events[1].startsWith("failed: 10061: ")) << recorder.log();
    EXPECT_GT(recorder.events[1].size(), QString("failed: 10061: ").size());
    // The same failure reads the same each time: no time the attempt took.
    EXPECT_FALSE(recorder.events[1].contains(QRegularExpression(" after \\d+"))) << recorder.log();
}

TEST(HttpClient, AServerThatNeverAnswersTimesOut) {
    TestServer server;
    server.onPost("/add", [&](const httplib::Request&, httplib::Response&) {
        server.waitForStep(1); // released only when the server shuts down
    });
    server.start();
    HttpClient client;
    client.setLimitsForTests(300, HttpClient::DefaultMaxReplyBytes);
    Recorder recorder(client);

    client.start(HttpClient::Method::Post, server.url("/add"), "a=1");
    ASSERT_TRUE(recorder.waitForEnd(client));

    EXPECT_EQ(recorder.log(), "finished | failed: 10060: The engine sent nothing for 300 "
                              "milliseconds; the request was stopped");
    EXPECT_EQ(server.requestCount(), 1u);
}

// The limit is on silence, not on the whole transfer: a slow but steady reply completes.
TEST(HttpClient, ASlowReplyThatKeepsSendingIsNotCutOff) {
    TestServer server;
    server.onGet("/slow", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 5; ++i) {
                sink.write("tick ", 5);
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
            }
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

    client.cancel(); // idle: nothing happens
    EXPECT_FALSE(client.isRunning());

    client.start(HttpClient::Method::Post, server.url("/add"), "a=1");
    EXPECT_TRUE(client.isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, WaitMs));
    client.cancel();

    EXPECT_FALSE(client.isRunning());
    QSignalSpy finished(&client, &HttpClient::finished);
    EXPECT_FALSE(finished.wait(1000));
    EXPECT_EQ(recorder.log(), "");
}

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
        EXPECT_EQ(recorder.body.toStdString(), reply.left(cap).toStdString());
        EXPECT_EQ(recorder.log(), "data | finished | failed: 10040: The engine's reply is "
                                  "larger than 4096 bytes; it was cut off there");
    } else {
        EXPECT_EQ(recorder.body.toStdString(), reply.toStdString());
        EXPECT_EQ(recorder.log(), "data | finished");
    }
}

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

    ASSERT_EQ(recorder.events.size(), 2) << recorder.log();
    EXPECT_EQ(recorder.events[0], "finished");
    EXPECT_TRUE(recorder.events[1].startsWith("failed: 12175: ")) << recorder.log();
    EXPECT_TRUE(recorder.events[1].contains("self-signed", Qt::CaseInsensitive)) << recorder.log();
    EXPECT_TRUE(recorder.body.isEmpty());
    EXPECT_EQ(server.requestCount(), 0u);
}

} // namespace

namespace {

struct OnceCase {
    const char* name;
    QByteArray reply;
    RawReplyServer::Ending ending;
    const char* failure; // the start of the message
};

class HttpClientSendsOnce : public testing::TestWithParam<OnceCase> {};

// Sending a submission twice submits the site twice: a failed connection is reported instead.
TEST_P(HttpClientSendsOnce, AFailedReplyIsReportedAndThePostNeverSentAgain) {
    RawReplyServer server(GetParam().reply, GetParam().ending);
    HttpClient client;
    Recorder recorder(client);

    client.start(HttpClient::Method::Post, server.url("/add"), "url=http%3A%2F%2Fsite.example%2F");
    ASSERT_TRUE(recorder.waitForEnd(client));
    // A second attempt would follow at once.
    QTest::qWait(500);

    EXPECT_EQ(server.requestLines(), QList<QByteArray>{"POST /add HTTP/1.1"});
    ASSERT_EQ(recorder.events.size(), 2) << recorder.log();
    EXPECT_EQ(recorder.events[0], "finished");
    EXPECT_TRUE(recorder.events[1].startsWith(QString("failed: ") + GetParam().failure))
        << recorder.log();
    EXPECT_TRUE(recorder.body.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HttpClientSendsOnce,
    testing::Values(
        OnceCase{
            "BrokenStatusLine", "HTLP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
            RawReplyServer::Ending::Close,
            "12152: The engine's reply is not HTTP: it does not begin with an HTTP status line"},
        OnceCase{"StatusWithoutCode", "HTTP/1.1 OK\r\n\r\n", RawReplyServer::Ending::Close,
                 "12152: The engine's reply is not HTTP: "},
        OnceCase{"NotHttpAtAll", QByteArray("\x00\x01\x02garbage", 10),
                 RawReplyServer::Ending::KeepOpen, "12152: The engine's reply is not HTTP"},
        OnceCase{"ClosedAfterTheRequest", "", RawReplyServer::Ending::Close,
                 "10054: The engine closed the connection without replying"},
        OnceCase{"ResetAfterTheRequest", "", RawReplyServer::Ending::Reset, "10054: "},
        OnceCase{"ClosedInTheHead", "HTTP/1.1 200 OK\r\nContent-", RawReplyServer::Ending::Close,
                 "10054: The engine closed the connection before its reply was complete"}),
    [](const auto& info) { return std::string(info.param.name); });

// The body is delivered as far as it came; the failure says the reply was cut short.
TEST(HttpClient, AReplyCutShortIsDeliveredAndReported) {
    RawReplyServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<p>Thank",
                          RawReplyServer::Ending::Close);
    HttpClient client;
    Recorder recorder(client);

    client.start(HttpClient::Method::Post, server.url("/add"), "a=1");
    ASSERT_TRUE(recorder.waitForEnd(client));

    EXPECT_EQ(recorder.body.toStdString(), "<p>Thank");
    EXPECT_EQ(recorder.log(), "data | finished | failed: 10054: The engine closed the connection "
                              "before its reply was complete");
}

struct TimeoutCase {
    const char* name;
    QByteArray reply;
    int dripMs;
    const char* failure;
};

class HttpClientTimeout : public testing::TestWithParam<TimeoutCase> {};

// Idle limit 400 ms, whole-request limit 2 seconds.
TEST_P(HttpClientTimeout, SaysWhetherNothingCameTheReplyStalledOrNeverEnded) {
    RawReplyServer server(GetParam().reply, RawReplyServer::Ending::KeepOpen, GetParam().dripMs);
    HttpClient client;
    client.setLimitsForTests(400, HttpClient::DefaultMaxReplyBytes, 2000);
    Recorder recorder(client);

    client.start(HttpClient::Method::Post, server.url("/add"), "a=1");
    ASSERT_TRUE(recorder.waitForEnd(client));

    ASSERT_FALSE(recorder.events.isEmpty());
    EXPECT_EQ(recorder.events.last().toStdString(), std::string("failed: ") + GetParam().failure);
    EXPECT_EQ(server.requestLines().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, HttpClientTimeout,
    testing::Values(
        TimeoutCase{"NothingAtAll", "", 0,
                    "10060: The engine sent nothing for 400 milliseconds; the request was "
                    "stopped"},
        TimeoutCase{"StalledInTheBody", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n<p>Th", 0,
                    "10060: The engine's reply stalled: nothing more came for 400 milliseconds; "
                    "the request was stopped"},
        // Bytes keep coming, so the idle limit never strikes: the whole-request limit does.
        TimeoutCase{"HeadTrickledByteByByte",
                    "HTTP/1.1 200 OK\r\nX-Padding: " + QByteArray(500, 'x') + "\r\n\r\n", 50,
                    "10060: The engine's reply did not end within 2 seconds; the request was "
                    "stopped"},
        TimeoutCase{"BodyTrickledByteByByte", "HTTP/1.1 200 OK\r\n\r\n<p>" + QByteArray(500, 'x'),
                    50,
                    "10060: The engine's reply did not end within 2 seconds; the request was "
                    "stopped"}),
    [](const auto& info) { return std::string(info.param.name); });

// At the cap the connection is dropped: the server, which would send for ever, is stopped.
TEST(HttpClient, AnEndlessReplyIsCutOffAtTheCapAndTheConnectionDropped) {
    constexpr int cap = 256 * 1024;
    std::atomic<bool> serverStopped = false;
    TestServer server;
    server.onGet("/endless", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) {
            const std::string block(16 * 1024, 'a');
            while (sink.is_writable() && sink.write(block.data(), block.size())) {
            }
            serverStopped = true;
            return false;
        });
    });
    server.start();
    HttpClient client;
    client.setLimitsForTests(HttpClient::DefaultIdleTimeoutMs, cap);
    Recorder recorder(client);

    client.start(HttpClient::Method::Get, server.url("/endless"));
    ASSERT_TRUE(recorder.waitForEnd(client));

    EXPECT_EQ(recorder.body.size(), cap);
    EXPECT_EQ(recorder.log(), "data | finished | failed: 10040: The engine's reply is larger than "
                              "262144 bytes; it was cut off there");
    EXPECT_TRUE(QTest::qWaitFor([&] { return serverStopped.load(); }, WaitMs));
}

// What the exchange view will show: the request as it went out, the reply head as it came.
TEST(HttpClient, KeepsTheExchangeAsItWentOverTheWire) {
    const QByteArray head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 4\r\n\r\n";
    RawReplyServer server(head + "<p/>");
    HttpClient client;
    Recorder recorder(client);

    client.start(HttpClient::Method::Post, server.url("/cgi/add?x=1#top"), "a=1&b=%26",
                 {{"Referer", "http://127.0.0.1/form"}, {"X-Bad", "a\r\nInjected: 1"}});
    ASSERT_TRUE(recorder.waitForEnd(client));

    // Byte for byte what the server read, the headers curl adds included.
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray sent = client.exchange().request;
    EXPECT_EQ(sent.toStdString(), server.requests()[0].toStdString());
    EXPECT_EQ(client.exchange().sentBytes, sent.size());
    EXPECT_TRUE(sent.startsWith("POST /cgi/add?x=1 HTTP/1.1\r\nHost: 127.0.0.1:" +
                                QByteArray::number(server.url().port()) + "\r\n"));
    for (const char* line :
         {"\r\nUser-Agent: devSoft's HTTP Component V1.0\r\n", "\r\nAccept: */*\r\n",
          "\r\nReferer: http://127.0.0.1/form\r\n",
          "\r\nContent-Type: application/x-www-form-urlencoded\r\n", "\r\nContent-Length: 9\r\n"})
        EXPECT_TRUE(sent.contains(line)) << line << " missing from " << sent.toStdString();
    EXPECT_TRUE(sent.contains("\r\nAccept-Encoding: ") && sent.contains("gzip"));
    EXPECT_FALSE(sent.contains("Injected"));
    EXPECT_FALSE(sent.contains("Expect:"));
    EXPECT_TRUE(sent.endsWith("\r\n\r\na=1&b=%26"));
    EXPECT_EQ(client.exchange().replyHead.toStdString(), head.toStdString());
    EXPECT_EQ(client.exchange().status, 200);
    EXPECT_GE(client.exchange().firstByteMs, 0);
    EXPECT_GE(client.exchange().durationMs, client.exchange().firstByteMs);
}

} // namespace
