// The Exchange tab after a real test: the request shown is the one a raw server received,
// Copy as curl sends it again, redirects and failures say what happened, and the reply can
// be saved or opened in the browser; earlier tests of the run stay to be picked.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "samples.h"
#include "shell/browser.h"
#include "shell/testview/exchangeview.h"
#include "shell/testview/replyviewer.h"
#include "net/httpclient.h"
#include "testrunfixture.h"
#include "testserver.h"

namespace {

// The é is the single byte E9 of Windows-1252, which makes the body 19 bytes, the count the
// exchange is expected to show. In UTF-8 it would be 20.
const QByteArray Cp1252Body = "<p>Merci, caf\xE9!</p>";
// Built from Cp1252Body, which must stay above it: constants of one file are initialised from top
// to bottom, and the length is taken from the body's size.
const QByteArray Cp1252Reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=windows-1252"
                               "\r\nContent-Length: " +
                               QByteArray::number(Cp1252Body.size()) + "\r\n\r\n" + Cp1252Body;

// How the exchange shows bytes that went over the wire: each CR LF a line break.
QString shown(const QByteArray& bytes) {
    // Latin-1 turns each byte into one character, so no byte is lost or merged. A line break is
    // the only thing that changes length.
    return QString::fromLatin1(bytes).replace("\r\n", "\n");
}

// Each test runs the example engine through testExample against a server with a fixed reply, then
// reads the exchange as text and presses the buttons of the view. The save dialog and the browser
// are replaced by functions that a test sets after its run and before the press.
class ExchangeTest : public TestRunTest {
  protected:
    void TearDown() override {
        // Both hooks are static and outlive the test, while the functions set there refer to its
        // local variables. They are cleared before the next test could call them.
        ExchangeView::setSaveChooser(nullptr);
        Browser::setOpener(nullptr);
        TestRunTest::TearDown();
    }

    // The example engine sending `title` as the site's title to `action`, tested once.
    void testExample(const QUrl& action, const QByteArray& method, const QByteArray& title) {
        // The page has to be open before the engine is edited and saved in it. The record is put
        // in place next, as a copy whose title is then replaced, and the test runs last.
        openTestPage();
        editAndSave(Samples::exampleEngine(action, method));
        window().record() = Samples::exampleRecord();
        window().record().title = title;
        siteBox()->setEditText("Example Site");
        runTest();
    }

    ExchangeView* view() const { return control<ExchangeView>("exchangeView"); }
    // The exchange as the user reads it: the Exchange tab brought to the front.
    QString exchangeText() const {
        // Tab 0 is the page and tab 1 the exchange. Calling this leaves the Exchange tab in front.
        control<QTabWidget>("replyTabs")->setCurrentIndex(1);
        return view()->exchangeText->toPlainText();
    }
    // Sends a real mouse click, which a disabled button ignores.
    void press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

// One title in its three forms. For example the bytes "Caf\xE9 \x80 5" are shown as "Café € 5" and
// sent as "Caf%E9+%80+5".
struct SentCase {
    const char* name;
    QByteArray method;
    QByteArray title;        // the site's title, Windows-1252
    QString decodedTitle;    // the title as the field table shows it
    QByteArray encodedTitle; // the title as it goes on the wire
};

class SentRequestTest : public ExchangeTest, public ::testing::WithParamInterface<SentCase> {};

// Holds one request against three others: what the client recorded, what the tab shows and what
// curl sends.
TEST_P(SentRequestTest, ShownAsTheServerReceivedItAndCurlSendsTheSame) {
    const SentCase& c = GetParam();
    RawReplyServer server(Cp1252Reply);
    testExample(server.url("/cgi/add.cgi"), c.method, c.title);

    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray received = server.requests()[0];
    // Only the beginning is compared, as a GET goes on with its fields after the path.
    EXPECT_TRUE(received.startsWith(c.method + " /cgi/add.cgi")) << received.toStdString();
    EXPECT_TRUE(received.contains("t=" + c.encodedTitle + "&")) << received.toStdString();
    EXPECT_EQ(httpClient()->exchange().request, received);
    const QString text = exchangeText();
    EXPECT_TRUE(text.contains(QStringLiteral("Request as sent (%1 bytes):\n").arg(received.size()) +
                              shown(received) + "\n"))
        << text.toStdString();
    // Looks for the row of field t in the table: two spaces, the name, padding, then the title up
    // to the end of the line. The title is escaped so that its characters are not taken as pattern
    // signs.
    EXPECT_TRUE(text.contains(
        QRegularExpression("\n  t +" + QRegularExpression::escape(c.decodedTitle) + "\n")))
        << text.toStdString();
    // The 4 added to the position keeps the blank line that ends the headers and leaves out the
    // body.
    EXPECT_TRUE(text.contains(shown(Cp1252Reply.left(Cp1252Reply.indexOf("\r\n\r\n") + 4))));
    EXPECT_TRUE(
        text.contains(u"Reply body: 19 bytes, read as windows-1252:\n<p>Merci, caf\u00e9!</p>"_qs))
        << text.toStdString();
    // The times differ from run to run, so only their form is checked.
    EXPECT_TRUE(
        text.contains(QRegularExpression("Time to first byte: \\d+ ms; to the end: \\d+ ms")));

    press(view()->copyCurlButton);
    const QString command = QApplication::clipboard()->text();
    ASSERT_TRUE(command.startsWith("curl ")) << command.toStdString();
    QProcess curl;
    // Run through a shell, as the user would paste it, so the quoting is tested too: the
    // apostrophe in "Chip's" and an & would break a badly quoted command.
    curl.start("sh", {"-c", command + " --silent --output /dev/null"});
    // Waits with the event loop turning, through which QProcess learns that curl has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return curl.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(curl.exitCode(), 0) << curl.readAllStandardError().toStdString();
    ASSERT_EQ(server.requests().size(), 2);
    // The whole request is compared, so a header that is missing, added or in another place fails
    // the test as well as a wrong body.
    EXPECT_EQ(server.requests()[1].toStdString(), received.toStdString());
}

// A space becomes + and a character with a meaning in form data is escaped: "Fish & Chip's=1" goes
// out as "Fish+%26+Chip%27s%3D1". Left bare, the & would begin a new field.
INSTANTIATE_TEST_SUITE_P(
    Cases, SentRequestTest,
    ::testing::Values(SentCase{"Post", "POST", "Fish shop", "Fish shop", "Fish+shop"},
                      SentCase{"Get", "GET", "Fish shop", "Fish shop", "Fish+shop"},
                      SentCase{"Windows1252Value", "POST", "Caf\xE9 \x80 5",
                               u"Caf\u00e9 \u20ac 5"_qs, "Caf%E9+%80+5"},
                      SentCase{"AmpersandAndQuoteInValue", "POST", "Fish & Chip's=1",
                               "Fish & Chip's=1", "Fish+%26+Chip%27s%3D1"},
                      SentCase{"AmpersandInGetValue", "GET", "a&b", "a&b", "a%26b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExchangeTest, ARedirectShowsWhereItLeadsAndIsNotFollowed) {
    RawReplyServer server(
        "HTTP/1.1 302 Found\r\nLocation: /thanks?id=7\r\nContent-Length: 0\r\n\r\n");
    testExample(server.url("/add"), "POST", "Fish");

    // Had the redirect been followed, the same server would have received a second request, for
    // /thanks.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(exchangeText().contains("HTTP/1.1 302 Found\nLocation: /thanks?id=7\n"));
    // The target is shown as the header gave it, not completed with the server's address.
    EXPECT_TRUE(exchangeText().contains("Redirect to: /thanks?id=7 (not followed)"))
        << exchangeText().toStdString();
    // An entry of the list has the engine, the site and then a line that begins with the status.
    // Section 2 onwards is that third line, and its first word is the code.
    EXPECT_EQ(view()->testList->item(0)->text().section('\n', 2).section(' ', 0, 0), "302");
}

TEST_F(ExchangeTest, ARefusedConnectionShowsThatConnectingFailed) {
    // No one listens on this port, so the connection is refused before a byte of the request goes
    // out.
    testExample(QUrl(QStringLiteral("http://127.0.0.1:%1/add").arg(closedLocalPort())), "POST",
                "Fish");

    EXPECT_TRUE(exchangeText().contains("Nothing was sent."));
    EXPECT_TRUE(exchangeText().contains("Failed while connecting: 10061: "))
        << exchangeText().toStdString();
    // With nothing sent there is no request to repeat, and with no reply there is nothing to save.
    EXPECT_FALSE(view()->copyCurlButton->isEnabled());
    EXPECT_FALSE(view()->saveReplyButton->isEnabled());
}

TEST_F(ExchangeTest, AReplyThatStopsHalfwayShowsThatReadingFailed) {
    // Promises 100 bytes, sends the 9 of "only part" and ends. What did arrive must still be shown
    // beside the failure.
    RawReplyServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part");
    testExample(server.url("/add"), "POST", "Fish");

    EXPECT_TRUE(exchangeText().contains("Reply body: 9 bytes"));
    EXPECT_TRUE(exchangeText().contains("Failed while reading the reply: 10054: "))
        << exchangeText().toStdString();
}

TEST_F(ExchangeTest, SaveReplyWritesTheWholeBodyAsReceived) {
    // Longer than the page and the exchange show: the file still gets all of it.
    const QByteArray body = "<p>\xE9</p>" + QByteArray(200 * 1024, 'x') + "\r\n\0end";
    // The length comes from the body itself, so the reply is complete and the saved file can be
    // compared with it byte for byte.
    RawReplyServer server("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                          "\r\n\r\n" + body);
    testExample(server.url("/add"), "POST", "Fish");
    QTemporaryDir folder;
    QString suggested;
    // Stands in for the save dialog: it notes the path offered and answers with one in a folder
    // that is removed with the test.
    ExchangeView::setSaveChooser([&](QWidget*, const QString& path) {
        suggested = path;
        return folder.filePath("reply.html");
    });

    press(view()->saveReplyButton);

    QFile saved(folder.filePath("reply.html"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), body);
    EXPECT_TRUE(suggested.endsWith(".html"));
    // The reminder is the only message, so a save that worked says nothing.
    EXPECT_EQ(messageTexts(), QStringList{Reminder});
}

TEST_F(ExchangeTest, SaveReplyThatCannotWriteSaysSoAndLeavesNothing) {
    RawReplyServer server(Cp1252Reply);
    testExample(server.url("/add"), "POST", "Fish");
    QTemporaryDir folder;
    // The folder "missing" is never created, so the file cannot be opened for writing.
    const QString path = folder.filePath("missing/reply.html");
    ExchangeView::setSaveChooser([&](QWidget*, const QString&) { return path; });

    press(view()->saveReplyButton);

    // The first box is the reminder from the test run and the second is the failed save.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].kind, Messages::Kind::Error);
    EXPECT_TRUE(boxes[1].text.contains(QDir::toNativeSeparators(path)))
        << boxes[1].text.toStdString();
    EXPECT_FALSE(QFile::exists(path));

    // Cancelling the dialog writes nothing and says nothing.
    ExchangeView::setSaveChooser([](QWidget*, const QString&) { return QString(); });
    // An empty path from the chooser means the dialog was cancelled, so the count stays at the two
    // boxes from before.
    press(view()->saveReplyButton);
    EXPECT_EQ(boxes.size(), 2);
}

TEST_F(ExchangeTest, OpenInBrowserHandsOverTheBodyWithTheFormActionAsBase) {
    RawReplyServer server(Cp1252Reply);
    testExample(server.url("/cgi/add.cgi"), "POST", "Fish");
    QList<QUrl> opened;
    QByteArray page;
    // Reads the file during the call, which keeps the check independent of how long the file is
    // kept. Returning true reports that the browser was opened.
    Browser::setOpener([&](const QUrl& url) {
        opened.append(url);
        QFile file(url.toLocalFile());
        if (file.open(QIODevice::ReadOnly)) page = file.readAll();
        return true;
    });

    press(view()->openInBrowserButton);

    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].isLocalFile());
    // A local file has no Content-Type header and no web address, so the charset and the base are
    // written in front of the body. The body keeps its byte E9 and is not converted.
    EXPECT_EQ(page, "<meta charset=\"windows-1252\"><base href=\"" +
                        server.url("/cgi/add.cgi").toEncoded() + "\"><p>Merci, caf\xE9!</p>");
    EXPECT_EQ(messageTexts(), QStringList{Reminder});
}

TEST_F(ExchangeTest, AnEarlierTestCanBePickedWithItsPage) {
    // Each server has a reply of its own, so the page on view tells which of the two tests is
    // picked.
    RawReplyServer first("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nFirst reply");
    RawReplyServer second("HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\nSecond reply");
    testExample(first.url("/first"), "POST", "Fish");
    editAndSave(Samples::exampleEngine(second.url("/second"), "GET"));
    runTest();

    QListWidget* list = view()->testList;
    ASSERT_EQ(list->count(), 2);
    // The newest test stands first and is the one shown after a run; the earlier one is row 1.
    EXPECT_TRUE(list->item(0)->text().startsWith("Example Engine\nExample Site\n200 \u00b7 "));
    EXPECT_TRUE(exchangeText().contains("GET /second?")) << exchangeText().toStdString();
    EXPECT_EQ(viewer()->toPlainText(), "Second reply");

    // Picking a row must change both tabs, the exchange and the page, without mixing in the other
    // test.
    list->setCurrentRow(1);
    EXPECT_TRUE(exchangeText().contains("POST /first HTTP/1.1")) << exchangeText().toStdString();
    EXPECT_FALSE(exchangeText().contains("/second"));
    EXPECT_EQ(viewer()->toPlainText(), "First reply");
}

TEST_F(ExchangeTest, TheTabsUnderTheReplyAreNamedPageAndExchange) {
    openTestPage();
    auto* tabs = control<QTabWidget>("replyTabs");
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::South);
    ASSERT_EQ(tabs->count(), 2);
    // Checks the names that screen readers are given for the tabs.
    EXPECT_EQ(tabs->tabBar()->accessibleTabName(0), "Page");
    EXPECT_EQ(tabs->tabBar()->accessibleTabName(1), "Exchange");
    // The page tab only contains the viewer somewhere within it, while the exchange tab is the
    // view itself.
    EXPECT_TRUE(tabs->widget(0)->isAncestorOf(viewer()));
    EXPECT_EQ(tabs->widget(1), view());
}

// While the engine has not answered, the Exchange tab says the request is under way, not that
// nothing was sent; once it ends it shows the exchange.
TEST_F(ExchangeTest, ARequestUnderWaySaysSo) {
    TestServer server;
    // Set by the test and read by the handler on a thread of the server, hence atomic.
    std::atomic<bool> release = false;
    server.onPost("/slow", [&](const httplib::Request&, httplib::Response& response) {
        // Waits for the release in steps of 10 ms, at most 500 of them, so a test that fails early
        // holds the server for about 5 seconds and not for ever.
        for (int i = 0; i < 500 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        response.set_content("<p>At last</p>", "text/html");
    });
    server.start();
    openTestPage();
    editAndSave(Samples::exampleEngine(server.url("/slow"), "POST"));
    window().record() = Samples::exampleRecord();
    siteBox()->setEditText("Example Site");
    control<QTabWidget>("replyTabs")->setCurrentIndex(1);
    // Clicks the button itself, since runTest would wait for the end of a request that is being
    // held back.
    click("btn1");
    // Once the server has counted the request, it is certain that the text read next belongs to a
    // request under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 5000));

    const QString during = view()->exchangeText->toPlainText();
    EXPECT_TRUE(during.contains("The request is under way: what it sends and receives shows "
                                "here once it ends."))
        << during.toStdString();
    EXPECT_TRUE(during.contains(server.url("/slow").toString())) << during.toStdString();
    EXPECT_FALSE(during.contains("Nothing was sent."));

    release = true;
    // The exchange is filled in when the request ends, so the text may be read again only after
    // this.
    ASSERT_TRUE(waitUntilIdle());
    const QString after = view()->exchangeText->toPlainText();
    EXPECT_FALSE(after.contains("under way")) << after.toStdString();
    EXPECT_TRUE(after.contains("Request as sent")) << after.toStdString();
}

} // namespace
