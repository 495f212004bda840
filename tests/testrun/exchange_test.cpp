// The exchange as the inspector shows it: the form fields decoded from the bytes sent, the
// curl command's quoting, a reply made ready for the browser and where a request stopped.
#include <QProcess>
#include <gtest/gtest.h>

#include "testrun/curlcommand.h"
#include "testrun/exchangetext.h"
#include "testrun/testrecord.h"

namespace {

using Pairs = QList<QPair<QString, QString>>;

// The text is split at "&" and "=" before the percent escapes are decoded, so "%26" and "%3D" come
// out as part of a value. A "+" turns into a space, while "%2B" stays a plus: "+1%2B1" reads "
// 1+1".
TEST(FormPairs, DecodeEachNameAndValueInTheFormsCharset) {
    EXPECT_EQ(decodeFormPairs("t=Fish+%26+Chips+%3D+1%2B1&u=a%25b", {}),
              Pairs({{"t", "Fish & Chips = 1+1"}, {"u", "a%b"}}));
    // Windows-1252 by default, the stored charset otherwise.
    EXPECT_EQ(decodeFormPairs("t=caf%E9+%80", {}), Pairs({{"t", u"caf\u00e9 \u20ac"_qs}}));
    // As UTF-8 the two bytes C3 A9 are the one letter é; the Windows-1252 default would make two
    // characters of them.
    EXPECT_EQ(decodeFormPairs("t=caf%C3%A9", "utf-8"), Pairs({{"t", u"caf\u00e9"_qs}}));
    // Loose ends: no "=", empty parts, a "%" without two hex digits.
    EXPECT_EQ(decodeFormPairs("a&&b=&c=%4g%", {}), Pairs({{"a", ""}, {"b", ""}, {"c", "%4g%"}}));
    // An empty body gives no pairs at all, not one pair with an empty name.
    EXPECT_TRUE(decodeFormPairs("", {}).isEmpty());
}

TEST(SplitRequest, KeepsHeadersInOrderAndTheBodyWhole) {
    // The body holds a blank line of its own, so the split has to come at the first blank line and
    // leave later ones alone. "Host: h:1" checks the same for the colon: the first one ends the
    // name and the second belongs to the value.
    const SentRequest sent = splitRequest("POST /a?b HTTP/1.1\r\nHost: h:1\r\nX-Empty: \r\n"
                                          "Cookie: a=b; c=d\r\n\r\nx=1\r\n\r\ny");
    EXPECT_EQ(sent.requestLine, "POST /a?b HTTP/1.1");
    EXPECT_EQ(sent.headers, QList<HttpClient::Header>(
                                {{"Host", "h:1"}, {"X-Empty", ""}, {"Cookie", "a=b; c=d"}}));
    EXPECT_EQ(sent.body, "x=1\r\n\r\ny");
}

// The name becomes the suffix of the test's name, so it must be unique and hold only letters,
// digits or underscores.
struct QuoteCase {
    const char* name;
    QByteArray argument;
};

class ShellQuote : public ::testing::TestWithParam<QuoteCase> {};

// Whatever the value, the shell hands it to the program unchanged and runs nothing of it.
TEST_P(ShellQuote, TheShellGivesBackTheArgumentUnchanged) {
    // A real bash parses the quoted text, so the test needs one on the path.
    QProcess shell;
    // $'\xNN' is the shell's quoting for a byte (POSIX.1-2024; bash, zsh, ksh). The quoted
    // text is valid UTF-8 whatever the argument holds.
    shell.start("bash",
                {"-c", "printf '%s' " + QString::fromUtf8(shellQuote(GetParam().argument))});
    ASSERT_TRUE(shell.waitForFinished(10000));
    // printf adds no line break, so the output is the argument byte for byte. If the quoting let
    // the value fall apart into several words, printf would repeat its format for each and the
    // spaces between them would be lost.
    EXPECT_EQ(shell.readAllStandardOutput(), GetParam().argument);
    EXPECT_EQ(shell.exitCode(), 0);
}

// "NotUtf8" mixes a lone Latin byte, bytes that never occur in UTF-8, an encoded surrogate and an
// overlong form. "C1Control" is valid UTF-8 but still a control character. Its literal is in two
// parts because "\x9b31" would be read as one long hex escape.
INSTANTIATE_TEST_SUITE_P(
    Values, ShellQuote,
    ::testing::Values(QuoteCase{"Plain", "abc"}, QuoteCase{"Empty", ""}, QuoteCase{"Quote", "it's"},
                      QuoteCase{"OnlyQuotes", "''"}, QuoteCase{"BreakOut", "'; echo injected; '"},
                      QuoteCase{"Expansions", "$HOME `id` $(id) \\ \" * ? ~ !"},
                      QuoteCase{"LineBreaks", "a\nb\r\nc\t"},
                      QuoteCase{"TerminalEscape", "\x1b]0;title\x07\x1b[31mred"},
                      QuoteCase{"NotUtf8", "caf\xe9 \xff\xfe \xed\xa0\x80 \xc0\xaf"},
                      QuoteCase{"Utf8", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
                      QuoteCase{"C1Control", "\xc2\x9b" "31m"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a terminal shows when the command is pasted: no byte that it would obey.
TEST(ShellQuote, WritesControlAndStrayBytesAsEscapes) {
    // The pieces stand side by side without spaces, so the shell joins them into one word: 'a',
    // then $'\x01', then 'b, the quote as '\'' and c'. The input literal is split after \x01
    // because "b" is a hex digit too.
    EXPECT_EQ(shellQuote("a\x01" "b'c").toStdString(), "'a'$'\\x01''b'\\''c'");
    EXPECT_EQ(shellQuote("\x1b[0m").toStdString(), "$'\\x1b''[0m'");
    // E9 followed by "t" is no UTF-8 sequence and is escaped; C3 A9 is one and stays readable.
    EXPECT_EQ(shellQuote("\xe9t\xc3\xa9").toStdString(), "$'\\xe9''t\xc3\xa9'");
}

// Host and Content-Length are left out because curl derives them from the address and the data. A
// header without a value needs curl's "Name;" form, since "Name:" tells curl to drop the header.
// For that same reason "Expect:" is there: it keeps curl from adding that header to a request with
// a body.
TEST(CurlCommand, NamesEveryHeaderButThoseCurlWritesItself) {
    const QByteArray request = "POST /add?x=[1] HTTP/1.1\r\nHost: 127.0.0.1:8\r\n"
                               "User-Agent: devSoft's HTTP Component V1.0\r\nX-Empty: \r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\n"
                               "Content-Length: 5\r\n\r\na=b's";
    // The user name, the password and the fragment are gone from the address, while the brackets
    // stay as typed, which needs --globoff.
    EXPECT_EQ(curlCommand(QUrl("http://user:pw@127.0.0.1:8/add?x=[1]#top"), request).toStdString(),
              "curl --globoff --path-as-is --http1.1 'http://127.0.0.1:8/add?x=[1]' "
              "--header 'User-Agent: devSoft'\\''s HTTP Component V1.0' --header 'X-Empty;' "
              "--header 'Content-Type: application/x-www-form-urlencoded' --header 'Expect:' "
              "--data-binary 'a=b'\\''s'");
    // Without a body there is neither "Expect:" nor "--data-binary", and curl falls back to GET.
    EXPECT_EQ(
        curlCommand(QUrl("http://h/s?q=1"), "GET /s?q=1 HTTP/1.1\r\nHost: h\r\n\r\n").toStdString(),
        "curl --globoff --path-as-is --http1.1 'http://h/s?q=1'");
}

// The stage is worked out from the exchange alone: no request yet, a request sent in part (4 bytes
// here), all of it sent, a first byte received. The steps build on each other, so their order
// matters.
TEST(FailedStage, FollowsHowFarTheExchangeGot) {
    HttpClient::Exchange exchange;
    EXPECT_EQ(failedStage(exchange), RequestStage::Connecting);
    exchange.request = "GET / HTTP/1.1\r\n\r\n";
    exchange.sentBytes = 4;
    EXPECT_EQ(failedStage(exchange), RequestStage::Sending);
    exchange.sentBytes = exchange.request.size();
    EXPECT_EQ(failedStage(exchange), RequestStage::Waiting);
    exchange.firstByteMs = 3;
    EXPECT_EQ(failedStage(exchange), RequestStage::Reading);
}

// A complete exchange that still carries a failure text, because the redirect was not followed.
// The text and the history tests both start from it.
RequestRecord redirectRecord() {
    RequestRecord record;
    record.step = "Submission";
    record.url = QUrl("http://e.example/add");
    record.exchange.request = "POST /add HTTP/1.1\r\nHost: e.example\r\n\r\nt=a+%26+b";
    // Taken from the request itself, so that the record counts as fully sent even when the request
    // above is edited.
    record.exchange.sentBytes = record.exchange.request.size();
    record.exchange.replyHead = "HTTP/1.1 302 Found\r\nLocation: /thanks?id=7\r\n\r\n";
    record.exchange.status = 302;
    record.exchange.replyHeaders = {{"Location", "/thanks?id=7"}};
    record.exchange.firstByteMs = 4;
    record.exchange.durationMs = 9;
    record.failure = "151: 302 Found";
    return record;
}

TEST(ExchangeText, ShowsTheRequestAsSentItsFieldsAndTheRedirect) {
    const QString text = exchangeText(redirectRecord());
    // Line ends are shown as plain "\n", and the body keeps its escapes; the decoded value appears
    // only in the field table.
    EXPECT_TRUE(text.contains("POST /add HTTP/1.1\nHost: e.example\n\nt=a+%26+b\n"))
        << qPrintable(text);
    // The name column is as wide as its heading, so "t" is padded to four characters before the
    // two-space gap.
    EXPECT_TRUE(text.contains("  Name  Value\n  t     a & b\n")) << qPrintable(text);
    EXPECT_TRUE(text.contains("Redirect to: /thanks?id=7 (not followed)")) << qPrintable(text);
    EXPECT_TRUE(text.contains("Time to first byte: 4 ms; to the end: 9 ms")) << qPrintable(text);
    // The record has a failure text, but the reply came through to its end, so no stage is blamed.
    EXPECT_FALSE(text.contains("Failed while")) << qPrintable(text);
}

TEST(ExchangeText, NamesTheBodysCharsetAndCutsALongBody) {
    RequestRecord record = redirectRecord();
    record.exchange.replyHeaders = {{"Content-Type", "text/html; charset=utf-8"}};
    // "café " takes 6 bytes in UTF-8, which puts the body 6 bytes over the limit and forces the
    // cut.
    record.body = "caf\xC3\xA9 " + QByteArray(ShownBodyBytes, 'x');
    const QString text = exchangeText(record);
    EXPECT_TRUE(text.contains(QStringLiteral("Reply body: %1 bytes, read as UTF-8 (the first %2 "
                                             "bytes shown):\ncaf\u00e9 x")
                                  .arg(record.body.size())
                                  .arg(ShownBodyBytes)))
        << qPrintable(text.left(600));
    // The length counts characters, not bytes; the 1000 leave room for the request, the headers
    // and the labels.
    EXPECT_LT(text.size(), ShownBodyBytes + 1000);
}

TEST(ExchangeText, AFailureSaysWhereTheRequestStopped) {
    // The exchange stays at its defaults, which is the state that failedStage reports as
    // Connecting.
    RequestRecord record;
    record.step = "Submission";
    record.url = QUrl("http://127.0.0.1:9/add");
    record.failure = "10061: Connection refused";
    const QString text = exchangeText(record);
    EXPECT_TRUE(text.contains("Nothing was sent.")) << qPrintable(text);
    EXPECT_TRUE(text.contains("Failed while connecting: 10061: Connection refused"))
        << qPrintable(text);
}

TEST(TestHistory, KeepsTheNewestUpToItsLimit) {
    TestHistory history(3);
    // Engines "0" to "4" are begun with room for three, so "2", "3" and "4" remain, oldest first,
    // and the current test is the last one begun.
    for (int i = 0; i < 5; ++i)
        history.begin({QString::number(i), "site", QDateTime(), {}, {}});
    ASSERT_EQ(history.tests().size(), 3);
    EXPECT_EQ(history.tests().first().engine, "2");
    EXPECT_EQ(history.current()->engine, "4");

    TestRecord test{"Demo", "Fish", QDateTime(QDate(2024, 1, 2), QTime(13, 4, 5)), {}, {}};
    EXPECT_EQ(historyLine(test), u"Demo\nFish\nnot sent \u00b7 13:04:05"_qs);
    // The status of the reply wins over the failure text that the record also carries.
    test.requests.append(redirectRecord());
    EXPECT_EQ(historyLine(test), u"Demo\nFish\n302 \u00b7 13:04:05"_qs);
    // With the exchange cleared and the failure text still there, no status is left to show, so
    // the line names the stage instead.
    test.requests.last().exchange = {};
    EXPECT_EQ(historyLine(test), u"Demo\nFish\nfailed connecting \u00b7 13:04:05"_qs);
}

} // namespace
