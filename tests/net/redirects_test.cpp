// Page reads follow redirects as a browser does; a test's submission never does.
#include <QTest>
#include <gtest/gtest.h>

#include "net/pagefetch.h"
#include "netfixture.h"
#include "testserver.h"

namespace {

QString withPort(const char* text, int port) {
    return QString(text).replace("%1", QString::number(port));
}

struct RedirectCase {
    const char* name;
    const char* start;     // the path read first
    const char* location;  // where /start leads
    const char* arrivedAt; // the request target the last page was asked for; empty: none
    const char* failure;   // empty for a page read
};

class Redirects : public testing::TestWithParam<RedirectCase> {};

TEST_P(Redirects, LeadWhereABrowserGoes) {
    const RedirectCase& c = GetParam();
    TestServer server;
    server.onGet("/start", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", withPort(c.location, server.port()).toStdString());
    });
    // /chain/N leads to /chain/N-1, by an address relative to its own; /chain/0 is the page.
    server.onGet(R"(/chain/(\d+))",
                 [](const httplib::Request& request, httplib::Response& response) {
                     const int left = std::stoi(request.matches[1]);
                     if (left == 0)
                         return response.set_content("arrived at " + request.target, "text/html");
                     response.status = 301;
                     response.set_header("Location", std::to_string(left - 1));
                 });
    server.onGet("/dest/.*", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("arrived at " + request.target, "text/html");
    });
    server.start();
    CookieJar jar;

    const FetchResult result = fetchPage(server.url(c.start), jar);

    if (*c.failure) {
        EXPECT_FALSE(result.fetched);
        EXPECT_EQ(result.failure.toStdString(), withPort(c.failure, server.port()).toStdString());
    } else {
        ASSERT_TRUE(result.fetched) << result.failure.toStdString();
        EXPECT_EQ(server.requests().back().target, c.arrivedAt);
        EXPECT_EQ(result.page.address.path(), QUrl::fromEncoded(c.arrivedAt).path());
        EXPECT_EQ(result.page.body.toStdString(), "arrived at " + std::string(c.arrivedAt));
        EXPECT_EQ(result.page.exchanges.size(), qsizetype(server.requestCount()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Locations, Redirects,
    testing::Values(
        RedirectCase{"EscapedBlank", "/start", "/dest/a%20b?q=%41", "/dest/a%20b?q=%41", ""},
        // A blank in the query goes as "+", as curl writes it.
        RedirectCase{"RawBlanks", "/start", "/dest/a b?q=x y", "/dest/a%20b?q=x+y", ""},
        RedirectCase{"Relative", "/start", "dest/page", "/dest/page", ""},
        RedirectCase{"Absolute", "/start", "http://localhost:%1/dest/x", "/dest/x", ""},
        RedirectCase{"SixRedirects", "/chain/6", "", "/chain/0", ""},
        RedirectCase{"Twenty", "/chain/20", "", "/chain/0", ""},
        RedirectCase{"TwentyOne", "/chain/21", "", "",
                     "151: More than 20 redirects; the last one led to 0"},
        RedirectCase{"ToFtp", "/start", "ftp://127.0.0.1/x", "",
                     "151: A redirect led to \"ftp://127.0.0.1/x\" is not a web address "
                     "(http:// or https://)"},
        RedirectCase{"ToLocalFile", "/start", "file:///etc/passwd", "",
                     "151: A redirect led to \"file:///etc/passwd\" is not a web address "
                     "(http:// or https://)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The submission's reply is the engine's own: its redirect is reported, not followed.
TEST(Redirects, TheSubmissionDoesNotFollow) {
    TestServer server;
    server.onPost("/add", [](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", "/thanks");
    });
    server.start();
    HttpClient client;
    Recorder recorder(client);

    client.start(HttpClient::Method::Post, server.url("/add"), "a=1");
    ASSERT_TRUE(recorder.waitForEnd(client));

    EXPECT_EQ(recorder.events.last(), "failed: 151: 302 Found");
    EXPECT_EQ(server.requestCount(), 1u);
}

} // namespace
