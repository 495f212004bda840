// The cookies of one test and the add page's fresh values.
#include <gtest/gtest.h>

#include "net/cookiejar.h"
#include "forms/pagereader.h"
#include "testrun/sessionstep.h"

namespace {

struct CookieCase {
    const char* name;
    QList<const char*> setCookies; // from http://www.engine.example/add
    const char* to;
    QByteArray header;
};

class CookieJarTest : public ::testing::TestWithParam<CookieCase> {};

TEST_P(CookieJarTest, SendsBackOnlyWhatBelongsToTheAddress) {
    CookieJar jar;
    for (const char* line : GetParam().setCookies)
        jar.store(line, QUrl("http://www.engine.example/add"));
    EXPECT_EQ(jar.headerFor(QUrl(GetParam().to)), GetParam().header);
}

INSTANTIATE_TEST_SUITE_P(
    Cookies, CookieJarTest,
    ::testing::Values(
        CookieCase{"SameHost",
                   {"sid=1; Path=/; HttpOnly", "lang=en"},
                   "http://www.engine.example/post",
                   "sid=1; lang=en"},
        CookieCase{"HostOnlyNotToSubdomain", {"sid=1"}, "http://a.www.engine.example/", ""},
        CookieCase{"OtherHost", {"sid=1"}, "http://tracker.example/", ""},
        CookieCase{"DomainReachesSubdomains",
                   {"sid=1; Domain=.engine.example"},
                   "http://add.engine.example/",
                   "sid=1"},
        CookieCase{"ForeignDomainRefused",
                   {"sid=1; Domain=tracker.example"},
                   "http://tracker.example/",
                   ""},
        CookieCase{"LaterValueReplaces", {"sid=1", "sid=2"}, "http://www.engine.example/", "sid=2"},
        CookieCase{
            "MaxAgeZeroRemoves", {"sid=1", "sid=x; Max-Age=0"}, "http://www.engine.example/", ""},
        CookieCase{"PastExpiryRemoves",
                   {"sid=1", "sid=x; Expires=Thu, 01 Jan 1970 00:00:00 GMT"},
                   "http://www.engine.example/",
                   ""},
        CookieCase{"PastExpiryWithDashesRemoves",
                   {"sid=1", "sid=x; expires=Thu, 01-Jan-1970 00:00:00 GMT"},
                   "http://www.engine.example/",
                   ""},
        CookieCase{"FutureExpiryKeeps",
                   {"sid=1; Expires=Fri, 01 Jan 2100 00:00:00 GMT"},
                   "http://www.engine.example/",
                   "sid=1"},
        CookieCase{"SecureOnlyOverHttps", {"sid=1; Secure"}, "http://www.engine.example/", ""},
        CookieCase{"NoNameNoCookie", {"=1", "novalue"}, "http://www.engine.example/", ""}),
    [](const auto& info) { return std::string(info.param.name); });

const QByteArray TwoForms =
    "<form action=/search><input name=q></form>"
    "<form action='/add?step=2' method=post><input name=url><input name=title>"
    "<input type=hidden name=token value=fresh-1><input type=hidden name=nonce value=n2></form>";

TEST(FreshValues, TheFormOfTheActionGivesItsCurrentValues) {
    const PageReading reading = readPage(TwoForms, "text/html", QUrl("http://e.example/add"));
    const int form = formForAction(reading, QUrl("http://e.example/add?old=1"));
    ASSERT_EQ(form, 1);

    QList<FormField> fields{{"url", "http://site.example/"}, {"token", "stale"}};
    EXPECT_EQ(takeFreshValues(fields, reading.forms[form], {"token", "nonce", "gone"}),
              QStringList{"gone"});
    EXPECT_EQ(fields, (QList<FormField>{
                          {"url", "http://site.example/"}, {"token", "fresh-1"}, {"nonce", "n2"}}));
}

TEST(FreshValues, AnUnknownActionFallsBackToTheBestForm) {
    const PageReading reading = readPage(TwoForms, "text/html", QUrl("http://e.example/add"));
    EXPECT_EQ(formForAction(reading, QUrl("http://moved.example/submit")), reading.chosen);
    EXPECT_EQ(formForAction(readPage("<p>none</p>", "text/html", QUrl("http://e.example/")),
                            QUrl("http://e.example/")),
              -1);
}

} // namespace
