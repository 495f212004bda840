// Test Engine in the real window: the engine's reply, its status, the failures of the
// request, Cancel Test, the transfer light and the buttons while a request runs.
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "net/httpclient.h"
#include "samples.h"
#include "shell/testview/replyviewer.h"
#include "testrun/enginetest.h"
#include "testrunfixture.h"
#include "testserver.h"

namespace {

// In milliseconds. Serves as the patience of the waits here and as a time limit that a test does
// not mean to reach.
constexpr int WaitMs = 20000;

const QString ErrorPrefix = QStringLiteral("The following error occurred: ");
// Load, Save, Delete, Test Engine, Cancel Test.
const QList<bool> IdleButtons = {true, true, true, true, false};
// The same order as IdleButtons with every value turned round: while a request runs, Cancel Test
// is the only one of the five that can be pressed.
const QList<bool> RunningButtons = {false, false, false, false, true};

// A test calls prepare with the server's address, runs the engine and then looks at the page, the
// message boxes, the light and the buttons. Each recorded box also keeps the light and the page as
// they were when it appeared, which lets a test check what came first.
class ReplyTest : public TestRunTest {
  protected:
    // The example engine, saved, sending to `action`, with a site that has an address.
    void prepare(const QUrl& action) {
        // Written before the page is opened, so that the site is there to be found when its name
        // is typed.
        workspace.write("sites/tnxprofiles.tnx",
                        "[Fish Shop]\r\nFORWARD=http://\r\nURL=www.fish.example/\r\n");
        openTestPage();
        editAndSave(Samples::exampleEngine(action));
        typeSite("Fish Shop");
    }

    // The test ended with the reminder and then one error message that begins `start`.
    void expectFailure(const QString& start) {
        // Stops here on a wrong count, since both boxes are read by index below.
        ASSERT_EQ(boxes.size(), 2) << messageTexts().join(" | ").toStdString();
        EXPECT_EQ(boxes[0].text, Reminder);
        EXPECT_TRUE(boxes[1].text.startsWith(ErrorPrefix + start)) << boxes[1].text.toStdString();
        // The light is checked twice: as it was when the message appeared, and now that the test
        // is over.
        EXPECT_EQ(boxes[1].led, StatusLed::State::Failed);
        EXPECT_EQ(led()->state(), StatusLed::State::Failed);
        EXPECT_FALSE(led()->blink());
        EXPECT_EQ(buttonsEnabled(), IdleButtons);
    }
};

// One status line and whether it leads to an error message. The page is expected on screen in
// either case.
struct StatusCase {
    const char* name;
    const char* status; // the status line after "HTTP/1.1 "
    bool reported;      // an error message follows the page
};

class StatusTest : public ReplyTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTest, ThePageIsShownAndOnlyUnexpectedStatusesAreReported) {
    // The body repeats the status, so the page on view is known to be the one from this reply.
    const QByteArray body =
        "<html><body><p>Engine says " + QByteArray(GetParam().status) + "</p></body></html>";
    // The redirect leads to a server that is not there: following it would fail.
    RawReplyServer server("HTTP/1.1 " + QByteArray(GetParam().status) +
                          "\r\nContent-Type: text/html\r\nLocation: http://127.0.0.1:" +
                          QByteArray::number(closedLocalPort()) + "/elsewhere\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    prepare(server.url("/add"));

    runTest();

    const QString page = "Engine says " + QString(GetParam().status);
    EXPECT_EQ(viewer()->toPlainText(), page);
    // A single request line shows that the redirect was not followed to this server and the
    // request not sent twice.
    EXPECT_EQ(server.requestLines(), QList<QByteArray>{"POST /add HTTP/1.1"});
    EXPECT_EQ(buttonsEnabled(), IdleButtons);
    if (GetParam().reported) {
        // The message repeats the status line's code and reason in full, for example "151: 404 Not
        // Found" after the prefix.
        EXPECT_EQ(messageTexts(),
                  QStringList({Reminder, ErrorPrefix + "151: " + GetParam().status}));
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes[1].page, page) << "the page is on screen before the message";
        EXPECT_EQ(led()->state(), StatusLed::State::Failed);
    } else {
        EXPECT_EQ(messageTexts(), QStringList{Reminder});
        EXPECT_EQ(led()->state(), StatusLed::State::Off);
    }
}

// For a 302 the reason text decides, and its case counts: "302 Found" passes, while "302 found"
// and "302 Redirect" are reported. A 301 is reported even with its standard reason.
INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusTest,
    ::testing::Values(StatusCase{"Ok", "200 OK", false},
                      StatusCase{"Created", "201 Created", false},
                      StatusCase{"Found", "302 Found", false},
                      StatusCase{"MovedTemporarily", "302 Moved Temporarily", false},
                      StatusCase{"DocumentFound", "302 Document Found", false},
                      StatusCase{"OtherRedirectReason", "302 Redirect", true},
                      StatusCase{"FoundInLowerCase", "302 found", true},
                      StatusCase{"MovedPermanently", "301 Moved Permanently", true},
                      StatusCase{"NotFound", "404 Not Found", true},
                      StatusCase{"ServerError", "500 Internal Server Error", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplyTest, AReplyInThreePiecesIsShownExactlyAsSent) {
    // The cuts fall inside words, so anything lost or added where two pieces join would show in
    // the text.
    const std::vector<std::string> parts = {"<html><body><p>Your si", "te was rec",
                                            "eived.</p></body></html>"};
    TestServer server;
    server.onPostInPieces("/add", parts);
    server.start();
    prepare(server.url("/add"));
    int pieces = 0;
    // The server holds back each further piece until advance() is called, so a piece is sent only
    // after the one before it has arrived. Sent freely, they could arrive as one.
    QObject::connect(httpClient(), &HttpClient::dataReceived, [&] {
        ++pieces;
        server.advance();
    });

    runTest();

    // At least three, as the network may split a piece further.
    EXPECT_GE(pieces, 3);
    EXPECT_EQ(engineTest()->replyBuffer(),
              "<html><body><p>Your site was received.</p></body></html>");
    EXPECT_EQ(viewer()->toPlainText(), "Your site was received.");
    EXPECT_EQ(messageTexts(), QStringList{Reminder});
}

TEST_F(ReplyTest, ARefusedConnectionIsReported) {
    prepare(QUrl(QStringLiteral("http://127.0.0.1:%1/add").arg(closedLocalPort())));

    runTest();

    expectFailure("10061: ");
    // No reply came, so the page stays empty and does not show the error.
    EXPECT_TRUE(viewer()->toPlainText().isEmpty());
}

// The server would answer properly, so the certificate is the only thing that can stop the test.
TEST_F(ReplyTest, ASelfSignedCertificateIsReportedNeverIgnored) {
    TestServer server(TestServer::Scheme::Https);
    server.onPost("/add", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<p>secret</p>", "text/html");
    });
    server.start();
    prepare(server.url("/add"));

    runTest();

    expectFailure("12175: ");
    // The connection is given up during the TLS handshake, so the submission never left and the
    // server has nothing to count.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(viewer()->toPlainText().isEmpty());
}

TEST_F(ReplyTest, AReplyOverTheSizeCapIsCutOffAndReported) {
    TestServer server;
    server.onPost("/add", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<p>" + std::string(5000, 'x') + "</p>", "text/html");
    });
    server.start();
    prepare(server.url("/add"));
    // The first limit is the time, left long; the second is the reply's size in bytes. The body
    // has 5007 bytes, so the size is what fails.
    engineTest()->setLimitsForTests(WaitMs, 1000);

    runTest();

    expectFailure("10040: ");
    // The first 1000 bytes are kept: the 3 of "<p>" and 997 of the x.
    EXPECT_EQ(engineTest()->replyBuffer(), "<p>" + QByteArray(997, 'x'));
    // The page may break the long run of x with invisible spaces, so that it can wrap.
    EXPECT_EQ(viewer()->toPlainText().remove(QChar(0x200B)), QString(997, 'x'));
}

// Answers only once the test lets it, or when the server shuts down.
void holdUntilReleased(TestServer& server) {
    server.onPost("/add", [&server](const httplib::Request&, httplib::Response& response) {
        // Blocks the server's thread until the test calls advance(), so the test decides when the
        // answer comes.
        server.waitForStep(1);
        response.set_content("<p>late</p>", "text/html");
    });
    server.start();
}

TEST_F(ReplyTest, AnEngineThatSendsNothingTimesOut) {
    TestServer server;
    holdUntilReleased(server);
    prepare(server.url("/add"));
    // Only the time is cut, to 300 ms, while the size limit keeps its default; the failure can
    // then only be the timeout.
    engineTest()->setLimitsForTests(300, HttpClient::DefaultMaxReplyBytes);

    runTest();
    // Lets the waiting handler finish once the test no longer needs the silence.
    server.advance();

    expectFailure("10060: ");
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(viewer()->toPlainText().isEmpty());
}

TEST_F(ReplyTest, WhileARequestRunsTheWindowAnswersAndCancelTestEndsItQuietly) {
    TestServer server;
    holdUntilReleased(server);
    prepare(server.url("/add"));
    EXPECT_EQ(buttonsEnabled(), IdleButtons);

    // Pressed directly, because runTest would wait for the end and the checks have to be made in
    // between.
    click("btn1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, WaitMs));
    EXPECT_TRUE(engineTest()->isRunning());
    EXPECT_EQ(buttonsEnabled(), RunningButtons);
    EXPECT_EQ(led()->state(), StatusLed::State::Sending);
    EXPECT_TRUE(led()->blink());
    // A second click on the disabled button starts nothing.
    click("btn1");
    EXPECT_EQ(messageTexts(), QStringList{Reminder});
    auto* name = control<QLineEdit>("aeenginename");
    // Typing into another box shows that the window still handles input during the request. The
    // text is added at the end of "Example Engine".
    QTest::keyClicks(name, " 2");
    EXPECT_EQ(name->text(), "Example Engine 2");

    click("ExplorerButton1");

    // Checked straight after the click with no wait, so Cancel Test has to end the request before
    // it returns.
    EXPECT_FALSE(engineTest()->isRunning());
    EXPECT_EQ(buttonsEnabled(), IdleButtons);
    EXPECT_EQ(led()->state(), StatusLed::State::Off);
    // Now the held reply is let go, to see that it reaches neither the page nor the messages after
    // the cancel.
    server.advance();
    // Nothing of the ended request may surface later.
    QTest::qWait(200);
    EXPECT_EQ(messageTexts(), QStringList{Reminder});
    EXPECT_TRUE(viewer()->toPlainText().isEmpty());
    EXPECT_EQ(led()->state(), StatusLed::State::Off);
}

TEST_F(ReplyTest, AfterAFailureTheLightStaysRedUntilTheNextTest) {
    TestServer server;
    server.onPost("/add", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<p>Thank you</p>", "text/html");
    });
    server.start();
    prepare(QUrl(QStringLiteral("http://127.0.0.1:%1/add").arg(closedLocalPort())));
    runTest();
    // The red light is what the second half starts from; without it the rest would prove nothing.
    ASSERT_EQ(led()->state(), StatusLed::State::Failed);

    // The new address is only typed and not saved: a test sends to what the box holds.
    control<QLineEdit>("aeaction")->setText(server.url("/add").toString());
    // Drops the boxes of the first run, so that box 0 below is the reminder of the second.
    boxes.clear();
    runTest();

    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].led, StatusLed::State::Off) << "the new test put the light out first";
    EXPECT_EQ(led()->state(), StatusLed::State::Off);
    EXPECT_EQ(viewer()->toPlainText(), "Thank you");
}

// A way for the engine to fail after it has received the request: what it sends back, how it ends
// the connection and how the message begins.
struct SendOnceCase {
    const char* name;
    QByteArray reply;
    RawReplyServer::Ending ending;
    const char* message; // the start of it, after "The following error occurred: "
};

class SendOnceTest : public ReplyTest, public ::testing::WithParamInterface<SendOnceCase> {};

// One click submits the site once, however the engine fails.
TEST_P(SendOnceTest, AFailedReplyIsReportedAndTheSubmissionNotSentAgain) {
    RawReplyServer server(GetParam().reply, GetParam().ending);
    prepare(server.url("/add"));

    runTest();
    // A silent second attempt would follow at once.
    QTest::qWait(500);

    expectFailure(GetParam().message);
    // One request line after the extra wait proves that the site was submitted once and not tried
    // again.
    EXPECT_EQ(server.requestLines(), QList<QByteArray>{"POST /add HTTP/1.1"});
}

// The first status line has the letter O in "20O", so it holds no valid code. In the second case
// the connection is reset with no byte of reply.
INSTANTIATE_TEST_SUITE_P(
    Failures, SendOnceTest,
    ::testing::Values(
        SendOnceCase{"BrokenStatusLine", "HTTP/1.1 20O OK\r\nContent-Length: 2\r\n\r\nok",
                     RawReplyServer::Ending::Close, "12152: The engine's reply is not HTTP"},
        SendOnceCase{"ResetAfterTheRequest", "", RawReplyServer::Ending::Reset, "10054: "}),
    [](const auto& info) { return std::string(info.param.name); });

// An action address that cannot be used, and the start of the message it brings.
struct AddressCase {
    const char* name;
    const char* action;
    const char* message; // after "The following error occurred: "
};

class UnusableAddressTest : public ReplyTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(UnusableAddressTest, IsReportedAndNothingIsRead) {
    // Puts a real file where "file:secret.html" could point, so reading it would leave text in the
    // viewer and fail the test.
    workspace.write("secret.html", "<p>local file</p>");
    prepare(QUrl());
    // Typed into the box as it stands, because passing it through QUrl could change the text
    // before it is tested.
    control<QLineEdit>("aeaction")->setText(GetParam().action);

    runTest();

    expectFailure(GetParam().message);
    EXPECT_TRUE(viewer()->toPlainText().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Actions, UnusableAddressTest,
    ::testing::Values(
        AddressCase{"Empty", "", "12005: The address \"\" is not a valid web address"},
        AddressCase{"Relative", "cgi/add",
                    "12005: The address \"cgi/add\" is not a valid web address"},
        AddressCase{"NoHost", "http:///add", "12005: "},
        AddressCase{"LocalFile", "file:secret.html",
                    "12006: The address \"file:secret.html\" uses a scheme other than http or "
                    "https"},
        AddressCase{"OtherScheme", "ftp://127.0.0.1/add", "12006: "}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
