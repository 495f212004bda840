// The cookies of one test or page read, kept by the browsers' rules, and the Referer a
// submission names.
#include <QTest>
#include <gtest/gtest.h>

#include "net/addresses.h"
#include "net/pagefetch.h"
#include "netfixture.h"
#include "testserver.h"

namespace {

struct CookieCase {
    const char* name;
    const char* from; // the page that sets the cookies
    QList<const char*> setCookies;
    const char* to;   // the page read next with the same jar
    const char* sent; // its Cookie header; empty: none
};

class Cookies : public testing::TestWithParam<CookieCase> {};

// Every host name reaches the one local server; it tells them apart by the Host header.
TEST_P(Cookies, GoBackOnlyWhereTheyBelong) {
    const CookieCase& c = GetParam();
    TestServer server;
    server.onGet("/.*", [&](const httplib::Request& request, httplib::Response& response) {
        if (request.has_param("set"))
            for (const char* line : c.setCookies)
                response.headers.emplace("Set-Cookie", line);
        response.set_content("ok", "text/html");
    });
    server.start();
    CookieJar jar;

    ASSERT_TRUE(fetchPage(QUrl(c.from), jar, server.port()).fetched);
    ASSERT_TRUE(fetchPage(QUrl(c.to), jar, server.port()).fetched);

    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.requests()[1].header("Cookie"), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Cookies,
    testing::Values(
        CookieCase{"SameHost",
                   "http://www.engine.example/add?set",
                   {"sid=1; Path=/; HttpOnly", "lang=en"},
                   "http://www.engine.example/post",
                   "lang=en; sid=1"},
        CookieCase{"HostOnlyNotToSubdomain",
                   "http://www.engine.example/add?set",
                   {"sid=1"},
                   "http://a.www.engine.example/",
                   ""},
        CookieCase{"OtherHost",
                   "http://www.engine.example/add?set",
                   {"sid=1"},
                   "http://tracker.example/",
                   ""},
        CookieCase{"DomainReachesSubdomains",
                   "http://www.engine.example/add?set",
                   {"sid=1; Domain=.engine.example"},
                   "http://add.engine.example/",
                   "sid=1"},
        CookieCase{"ForeignDomainRefused",
                   "http://www.engine.example/add?set",
                   {"sid=1; Domain=tracker.example"},
                   "http://tracker.example/",
                   ""},
        CookieCase{"TopLevelDomainRefused",
                   "http://www.engine.com/add?set",
                   {"sid=1; Domain=com"},
                   "http://other.com/",
                   ""},
        CookieCase{"PublicSuffixRefused",
                   "http://www.engine.co.uk/add?set",
                   {"sid=1; Domain=co.uk"},
                   "http://other.co.uk/",
                   ""},
        CookieCase{"PrivatePublicSuffixRefused",
                   "http://engine.github.io/add?set",
                   {"sid=1; Domain=github.io"},
                   "http://other.github.io/",
                   ""},
        CookieCase{"RegistrableDomainKept",
                   "http://www.engine.co.uk/add?set",
                   {"sid=1; Domain=engine.co.uk"},
                   "http://add.engine.co.uk/",
                   "sid=1"},
        CookieCase{"IpHostNoDomainSuffix",
                   "http://127.0.0.1/add?set",
                   {"sid=1; Domain=0.1"},
                   "http://127.1.0.1/",
                   ""},
        CookieCase{
            "IpHostItself", "http://127.0.0.1/add?set", {"sid=1"}, "http://127.0.0.1/x", "sid=1"},
        CookieCase{"PathOutside",
                   "http://www.engine.example/add/form?set",
                   {"sid=1; Path=/add"},
                   "http://www.engine.example/post",
                   ""},
        CookieCase{"PathInside",
                   "http://www.engine.example/add/form?set",
                   {"sid=1; Path=/add"},
                   "http://www.engine.example/add/post",
                   "sid=1"},
        CookieCase{"DefaultPathIsTheDirectory",
                   "http://www.engine.example/add/form?set",
                   {"sid=1"},
                   "http://www.engine.example/other",
                   ""},
        CookieCase{"LaterValueReplaces",
                   "http://www.engine.example/add?set",
                   {"sid=1", "sid=2"},
                   "http://www.engine.example/",
                   "sid=2"},
        CookieCase{"MaxAgeZeroRemoves",
                   "http://www.engine.example/add?set",
                   {"sid=1", "sid=x; Max-Age=0"},
                   "http://www.engine.example/",
                   ""},
        CookieCase{"PastExpiryRemoves",
                   "http://www.engine.example/add?set",
                   {"sid=1", "sid=x; Expires=Thu, 01 Jan 1970 00:00:00 GMT"},
                   "http://www.engine.example/",
                   ""},
        CookieCase{"PastExpiryWithDashes",
                   "http://www.engine.example/add?set",
                   {"sid=1", "sid=x; expires=Thu, 01-Jan-1970 00:00:00 GMT"},
                   "http://www.engine.example/",
                   ""},
        CookieCase{"PastExpiryRfc850",
                   "http://www.engine.example/add?set",
                   {"sid=1; expires=Thursday, 01-Jan-98 00:00:00 GMT"},
                   "http://www.engine.example/",
                   ""},
        CookieCase{"PastExpiryUtc",
                   "http://www.engine.example/add?set",
                   {"sid=1; expires=Thu, 01 Jan 1970 00:00:00 UTC"},
                   "http://www.engine.example/",
                   ""},
        CookieCase{"FutureExpiryKeeps",
                   "http://www.engine.example/add?set",
                   {"sid=1; Expires=Fri, 01 Jan 2100 00:00:00 GMT"},
                   "http://www.engine.example/",
                   "sid=1"},
        CookieCase{"SecureFromAPlainPageRefused",
                   "http://www.engine.example/add?set",
                   {"sid=1; Secure"},
                   "http://www.engine.example/",
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A bare CR ends its cookie, as in browsers; it never reaches a request and the other
// cookies still go.
TEST(CookieRules, ABareCarriageReturnEndsItsCookieOnly) {
    RawReplyServer server("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\rx=3\r\n"
                          "Set-Cookie: c=3\r\nContent-Length: 2\r\n\r\nok");
    CookieJar jar;

    ASSERT_TRUE(fetchPage(server.url("/add"), jar).fetched);
    ASSERT_TRUE(fetchPage(server.url("/post"), jar).fetched);

    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(server.requests()[1].contains("\r\nCookie: c=3; b=2; a=1\r\n"))
        << server.requests()[1].toStdString();
}

// A page that sets thousands of cookies cannot flood the requests that follow.
TEST(CookieRules, CountAndSizeAreCapped) {
    TestServer server;
    server.onGet("/set", [](const httplib::Request&, httplib::Response& response) {
        for (int i = 0; i < 3000; ++i)
            response.headers.emplace("Set-Cookie",
                                     "c" + std::to_string(i) + "=" + std::string(40, 'v'));
        response.set_content("ok", "text/html");
    });
    server.onGet("/next", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("ok", "text/html");
    });
    server.start();
    CookieJar jar;

    ASSERT_TRUE(fetchPage(server.url("/set"), jar).fetched);
    ASSERT_TRUE(fetchPage(server.url("/next"), jar).fetched);

    const std::string header = server.requests().back().header("Cookie");
    EXPECT_FALSE(header.empty());
    EXPECT_LE(header.size(), 8190u);
    EXPECT_LE(std::count(header.begin(), header.end(), '='), 150);
}

// Nothing outlives its jar: a fresh jar sends nothing.
TEST(CookieRules, AFreshJarStartsEmpty) {
    TestServer server;
    server.onGet("/set", [](const httplib::Request&, httplib::Response& response) {
        response.headers.emplace("Set-Cookie", "sid=1");
        response.set_content("ok", "text/html");
    });
    server.onGet("/next", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("ok", "text/html");
    });
    server.start();
    CookieJar jar;
    ASSERT_TRUE(fetchPage(server.url("/set"), jar).fetched);
    jar = {};

    ASSERT_TRUE(fetchPage(server.url("/next"), jar).fetched);

    EXPECT_FALSE(server.requests().back().hasHeader("Cookie"));
}

// The add page's cookies go with the submission made with the same jar.
TEST(CookieRules, TheSubmissionCarriesTheAddPagesCookies) {
    TestServer server;
    server.onGet("/add", [](const httplib::Request&, httplib::Response& response) {
        response.headers.emplace("Set-Cookie", "sid=abc; Path=/");
        response.set_content("<form action=/post method=post></form>", "text/html");
    });
    server.onPost("/post", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("thanks", "text/html");
    });
    server.start();
    CookieJar jar;
    const FetchResult page = fetchPage(server.url("/add"), jar);
    ASSERT_TRUE(page.fetched);
    EXPECT_TRUE(page.page.setsCookie);
    HttpClient client;
    client.setCookieJar(&jar);
    Recorder recorder(client);

    client.start(HttpClient::Method::Post, server.url("/post"), "a=1",
                 {{"Referer", refererFor(page.page.address)}});
    ASSERT_TRUE(recorder.waitForEnd(client));

    EXPECT_EQ(recorder.log(), "data | finished");
    EXPECT_EQ(server.requests().back().header("Cookie"), "sid=abc");
    EXPECT_EQ(server.requests().back().header("Referer"),
              server.url("/add").toString().toStdString());
}

struct RefererCase {
    const char* page;
    const char* referer;
};

class Referer : public testing::TestWithParam<RefererCase> {};

TEST_P(Referer, KeepsThePagesUserInfoAndFragmentToItself) {
    EXPECT_EQ(refererFor(QUrl(GetParam().page)).toStdString(), GetParam().referer);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Referer,
    testing::Values(RefererCase{"http://user:secret@e.example/add?x=1#part",
                                "http://e.example/add?x=1"},
                    RefererCase{"https://user@e.example:8443/add#", "https://e.example:8443/add"},
                    RefererCase{"http://e.example/add", "http://e.example/add"}));

} // namespace
