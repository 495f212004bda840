// Replies as real engines send them, through the program's engine: how each is framed and
// packed, and what the user sees of it.
#include <QTest>
#include <gtest/gtest.h>

#include "net/addresses.h"
#include "net/httpclient.h"
#include "netfixture.h"
#include "testserver.h"

namespace {

quint32 crc32Of(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A zlib stream ("deflate" in HTTP): qCompress's, without its four-byte length prefix.
QByteArray zlibPacked(const QByteArray& text) {
    return qCompress(text).mid(4);
}

// The same deflate data in a gzip frame.
QByteArray gzipPacked(const QByteArray& text) {
    const QByteArray zlib = zlibPacked(text);
    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    gzip += zlib.mid(2, zlib.size() - 6); // the bare deflate data
    const quint32 crc = crc32Of(text);
    const quint32 size = quint32(text.size());
    for (int i = 0; i < 4; ++i)
        gzip += char((crc >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i)
        gzip += char((size >> (8 * i)) & 0xFF);
    return gzip;
}

const QByteArray Page = "<html><body><form action=/add></form>Thank you</body></html>";

QByteArray reply(const QByteArray& headers, const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

struct ReplyCase {
    const char* name;
    QByteArray reply;
    QByteArray body;     // what the user sees
    const char* failure; // the start of the message; empty for a success
    QByteArray encoding; // the Content-Encoding the exchange names
};

class Replies : public testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, TheUserSeesTheBodyAsTheEngineMeantIt) {
    const ReplyCase& c = GetParam();
    RawReplyServer server(c.reply);
    HttpClient client;
    Recorder recorder(client);

    client.start(HttpClient::Method::Post, server.url("/add"), "a=1");
    ASSERT_TRUE(recorder.waitForEnd(client));

    EXPECT_EQ(recorder.body.toStdString(), c.body.toStdString());
    ASSERT_FALSE(recorder.events.isEmpty());
    if (*c.failure)
        EXPECT_TRUE(recorder.events.last().startsWith(QString("failed: ") + c.failure))
            << recorder.log();
    else
        EXPECT_EQ(recorder.events.last(), "finished") << recorder.log();
    EXPECT_EQ(client.exchange().contentEncoding, c.encoding);
    EXPECT_EQ(server.requestLines().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Framing, Replies,
    testing::Values(
        ReplyCase{"Gzip", reply("Content-Encoding: gzip\r\n", gzipPacked(Page)), Page, "", "gzip"},
        ReplyCase{"Deflate", reply("Content-Encoding: deflate\r\n", zlibPacked(Page)), Page, "",
                  "deflate"},
        ReplyCase{"NotPacked", reply("Content-Type: text/html\r\n", Page), Page, "", ""},
        // Named packed, but not: refused, never shown as if it were the page.
        ReplyCase{"BrokenGzip", reply("Content-Encoding: gzip\r\n", Page), "",
                  "12152: The engine's reply is not HTTP: ", "gzip"},
        // Two lengths that differ cannot both be true: refused, where curl takes the last.
        ReplyCase{"ConflictingLengths",
                  "HTTP/1.1 200 OK\r\nContent-Length: 30\r\nContent-Length: 68\r\n\r\n" +
                      QByteArray(68, 'x'),
                  "",
                  "12152: The engine's reply is not HTTP: it gives two different lengths (30 and "
                  "68)",
                  ""},
        ReplyCase{"RepeatedLengthInOneField",
                  "HTTP/1.1 200 OK\r\nContent-Length: 68, 68\r\n\r\n" + QByteArray(68, 'x'),
                  QByteArray(68, 'x'), "", ""},
        ReplyCase{"TwoTransferEncodingFields",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: "
                  "chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
                  "hello", "", ""},
        ReplyCase{"HeaderOver64KiB",
                  "HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(70 * 1024, 'b') +
                      "\r\nContent-Length: 2\r\n\r\nok",
                  "ok", "", ""},
        ReplyCase{"SixteenDigitChunkSize",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n000000000000000A\r\n"
                  "0123456789\r\n0\r\n\r\n",
                  "0123456789", "", ""},
        ReplyCase{"BlankBeforeColon",
                  "HTTP/1.1 200 OK\r\nContent-Type : text/html\r\nContent-Length: 2\r\n\r\nok",
                  "ok", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct AddressCase {
    const char* name;
    QString typed; // after "http://127.0.0.1:PORT"
    QByteArray target;
};

class Addresses : public testing::TestWithParam<AddressCase> {};

// What the user typed is what the engine receives; only what cannot stand in a request
// line is escaped.
TEST_P(Addresses, GoOutAsTheUserWroteThem) {
    RawReplyServer server(reply("", "ok"));
    HttpClient client;
    Recorder recorder(client);

    client.start(
        HttpClient::Method::Get,
        wireAddress(QStringLiteral("http://user:pw@127.0.0.1:%1").arg(server.url().port()) +
                    GetParam().typed));
    ASSERT_TRUE(recorder.waitForEnd(client));

    EXPECT_EQ(recorder.log(), "data | finished");
    EXPECT_EQ(server.requestLines(), QList<QByteArray>{"GET " + GetParam().target + " HTTP/1.1"});
    EXPECT_FALSE(server.requests().value(0).contains("Authorization"));
}

INSTANTIATE_TEST_SUITE_P(
    Typed, Addresses,
    testing::Values(AddressCase{"EscapesKept", "/find?s=%41&n=%e9", "/find?s=%41&n=%e9"},
                    AddressCase{"StrayPercent", "/find?s=%41&x=50%", "/find?s=%41&x=50%"},
                    AddressCase{"Blanks", "/a b/?q=x y", "/a%20b/?q=x%20y"},
                    AddressCase{"BeyondAscii", QString::fromUtf8("/caf\xc3\xa9?q=\xe2\x82\xac"),
                                "/caf%C3%A9?q=%E2%82%AC"},
                    AddressCase{"DotSegments", "/a/../b/./c", "/a/../b/./c"},
                    AddressCase{"FragmentLeftOff", "/add?x=1#top", "/add?x=1"}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain request goes to the proxy the environment names, whole address in its line.
TEST(Proxy, TheEnvironmentsProxyCarriesThePlainRequest) {
    RawReplyServer proxy(reply("", "via proxy"));
    const QByteArray saved = qgetenv("http_proxy");
    qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.url().port()));
    HttpClient client;
    Recorder recorder(client);

    client.start(HttpClient::Method::Post, QUrl("http://engine.example/add"), "a=1");
    const bool ended = recorder.waitForEnd(client);
    if (saved.isNull())
        qunsetenv("http_proxy");
    else
        qputenv("http_proxy", saved);

    ASSERT_TRUE(ended);
    EXPECT_EQ(recorder.body, "via proxy");
    EXPECT_EQ(proxy.requestLines(), QList<QByteArray>{"POST http://engine.example/add HTTP/1.1"});
}

} // namespace
