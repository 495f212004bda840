// Reading HTTP/1.1 replies from the bytes as they arrive, whole or one byte at a time.
#include <gtest/gtest.h>

#include "net/replyparser.h"

namespace {

// Feeds fixed byte strings to ReplyParser and compares what comes out with a table. Each row runs
// twice, once through a single feed() and once byte by byte, and both runs end in check(), which
// closes the connection if the row asks for it and then compares state, body and status. The state
// and the reason for breaking are joined into one text, so a row can expect both at once. Two
// tests outside the table cover the head with its headers and the limit on its size.
struct ParseCase {
    const char* name;
    QByteArray bytes;
    bool closeAfter;   // the connection ends after the bytes
    const char* state; // "done", "body", "head" or "broken: REASON"
    QByteArray body;   // the body bytes given back
    // Compared only when the parser did not break, so the value in a "broken" row has no effect.
    int status;
};

const char* stateName(ReplyParser::State state) {
    switch (state) {
    case ReplyParser::State::Head:
        return "head";
    case ReplyParser::State::Body:
        return "body";
    case ReplyParser::State::Done:
        return "done";
    case ReplyParser::State::Broken:
        return "broken";
    }
    return "?";
}

// Writes the state in the notation of ParseCase::state; the reason is added for Broken alone, so
// other states compare as a single word.
std::string outcome(const ReplyParser& parser) {
    std::string text = stateName(parser.state());
    if (parser.state() == ReplyParser::State::Broken)
        text += ": " + parser.brokenReason().toStdString();
    return text;
}

class ReplyParserCase : public testing::TestWithParam<ParseCase> {
  protected:
    // Fed in pieces, a reply that is not HTTP is known by its first bytes and quoted as far
    // as it had come: `wholeQuote` is false then.
    void check(ReplyParser& parser, const QByteArray& body, bool wholeQuote = true) {
        // Must come before the state is read: "ToTheEndOfTheConnection" gives no length, so only
        // the close makes it "done", while "ByLengthCutShort" has 5 of its 9 bytes and has to stay
        // at "body".
        if (GetParam().closeAfter) parser.endOfConnection();
        const std::string expected = GetParam().state;
        const std::string early = "broken: it begins with";
        if (!wholeQuote && expected.starts_with(early))
            EXPECT_TRUE(outcome(parser).starts_with(early)) << outcome(parser);
        else
            EXPECT_EQ(outcome(parser), expected);
        // Checked for broken replies too: their rows expect no body bytes to have been handed out.
        EXPECT_EQ(body.toStdString(), GetParam().body.toStdString());
        if (parser.state() != ReplyParser::State::Broken)
            EXPECT_EQ(parser.statusCode(), GetParam().status);
    }
};

TEST_P(ReplyParserCase, ReadsTheBytesFedWhole) {
    ReplyParser parser;
    // The argument is evaluated before check() runs, so the parser has already taken all the bytes
    // when its state is read.
    check(parser, parser.feed(GetParam().bytes));
}

// Every split of the bytes must give the same outcome; one byte at a time is the hardest.
TEST_P(ReplyParserCase, ReadsTheBytesFedOneByOne) {
    ReplyParser parser;
    QByteArray body;
    // The view points at the loop's own variable, which changes with the next byte, so it is good
    // only during the call to feed().
    for (char c : GetParam().bytes)
        body += parser.feed(QByteArrayView(&c, 1));
    check(parser, body, false);
}

// Chunk sizes are hexadecimal: in "Chunked", A announces the ten bytes of ", world!!!". The binary
// row passes its length, 6, because a QByteArray made from the literal alone would end at the zero
// byte; its three unprintable bytes are expected back as question marks.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyParserCase,
    testing::Values(
        ParseCase{"ByLength", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello+extra", false,
                  "done", "hello", 200},
        ParseCase{"ByLengthCutShort", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello", true,
                  "body", "hello", 200},
        ParseCase{"Chunked",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "5;name=x\r\nhello\r\nA\r\n, world!!!\r\n0\r\nX-Trailer: 1\r\n\r\n",
                  false, "done", "hello, world!!!", 200},
        ParseCase{"ChunkedUnfinished",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", true, "body",
                  "hel", 200},
        ParseCase{"ToTheEndOfTheConnection", "HTTP/1.0 200 OK\nServer: old\n\n<p>one\ntwo</p>",
                  true, "done", "<p>one\ntwo</p>", 200},
        ParseCase{
            "InterimContinueSkipped",
            "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
            false, "done", "ok", 201},
        ParseCase{"NoContentHasNoBody", "HTTP/1.1 204 No Content\r\n\r\nstray", false, "done", "",
                  204},
        ParseCase{"StatusWithoutReason", "HTTP/1.1 302\r\nContent-Length: 0\r\n\r\n", false, "done",
                  "", 302},
        ParseCase{"FoldedHeader",
                  "HTTP/1.1 200 OK\r\nX-A: one\r\n two\r\nContent-Length: 1\r\n\r\nz", false,
                  "done", "z", 200},
        ParseCase{"NotHttp", "HTLP/1.1 200 OK\r\n\r\n", false,
                  "broken: it begins with \u201CHTLP/1.1 200 OK\u201D", "", 0},
        ParseCase{"BinaryWithoutLineBreaks", QByteArray("\x89PNG\x00\x01", 6), false,
                  "broken: it begins with \u201C?PNG??\u201D", "", 0},
        ParseCase{"HttpTwo", "HTTP/2 200\r\n\r\n", false,
                  "broken: it begins with \u201CHTTP/2 200\u201D", "", 0},
        ParseCase{"FourDigitStatus", "HTTP/1.1 2000 OK\r\n\r\n", false,
                  "broken: its status line is \u201CHTTP/1.1 2000 OK\u201D", "", 0},
        ParseCase{"HeaderWithoutColon", "HTTP/1.1 200 OK\r\nnonsense\r\n\r\n", false,
                  "broken: a header line is \u201Cnonsense\u201D", "", 0},
        ParseCase{"BadLength", "HTTP/1.1 200 OK\r\nContent-Length: -3\r\n\r\n", false,
                  "broken: its Content-Length is \u201C-3\u201D", "", 0},
        ParseCase{"BadChunkSize",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n", false,
                  "broken: a chunk size of its body is \u201Czz\u201D", "", 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplyParser, GivesTheHeadAndItsHeadersInAnyLetterCase) {
    ReplyParser parser;
    const QByteArray head = "HTTP/1.1 404 Not Here\r\ncontent-type: text/html\r\n\r\n";

    parser.feed(head + "<p>");

    // The head includes the blank line that ends it but not the body bytes fed in the same call.
    EXPECT_EQ(parser.head(), head);
    EXPECT_EQ(parser.reasonPhrase(), "Not Here");
    EXPECT_EQ(parser.header("Content-Type"), "text/html");
    EXPECT_EQ(parser.header("Location"), "");
}

// An endless head is not a reply: the memory it may take is bounded.
TEST(ReplyParser, AHeadLargerThanTheLimitIsBroken) {
    ReplyParser parser;
    parser.feed("HTTP/1.1 200 OK\r\nX-Long: ");
    const QByteArray filler(4096, 'x');
    // No line break is ever sent, so the head cannot end by itself. Counting from 0 with <= always
    // goes past the limit: at 64 KiB, 17 blocks make 69632 bytes. Feeding may go on after the
    // parser has broken, and the reason must still stand.
    for (qsizetype fed = 0; fed <= ReplyParser::MaxHeadBytes; fed += filler.size())
        parser.feed(filler);

    EXPECT_EQ(outcome(parser), "broken: its header is larger than 64 KiB");
}

} // namespace
