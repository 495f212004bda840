// A reply made ready for the browser: the base address goes where the HTML parser opens the
// head, whatever a hostile reply puts before it.
#include <gtest/gtest.h>

#include "forms/pagereader.h"
#include "testrun/basehref.h"

namespace {

TEST(BaseHref, GoesFirstInTheHeadWithTheCharset) {
    const QUrl action("http://e.example/cgi/add.cgi?a=1&b=\"2\"");
    EXPECT_EQ(withBaseHref("<HTML><Head lang=en><title>T</title></head>x", action, "utf-8"),
              "<HTML><Head lang=en><meta charset=\"utf-8\"><base "
              "href=\"http://e.example/cgi/add.cgi?a=1&amp;b=%222%22\"><title>T</title></head>x");
    // No head: at the start, after a byte-order mark.
    EXPECT_EQ(withBaseHref("\xEF\xBB\xBFThanks", QUrl("http://e.example/")),
              "\xEF\xBB\xBF<base href=\"http://e.example/\">Thanks");
    // A <header> element is not the head.
    EXPECT_EQ(withBaseHref("<header>h</header>", QUrl("http://e.example/")),
              "<base href=\"http://e.example/\"><header>h</header>");
    EXPECT_EQ(withBaseHref("", QUrl("http://e.example/")), "<base href=\"http://e.example/\">");
}

struct HostileCase {
    const char* name;
    QByteArray body; // every case holds a form whose action is relative: "add.cgi"
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

const QByteArray Form = "<form action=add.cgi method=post><input name=url></form>";

class HostileReply : public ::testing::TestWithParam<HostileCase> {};

// The written file read as a browser reads it: its form's relative action resolves against
// the engine's address, not against the file's own place in the temporary folder.
TEST_P(HostileReply, TheBaseIsEffectiveInTheWrittenFile) {
    const QByteArray body = GetParam().body;
    const QByteArray base = "<base href=\"http://e.example/cgi/form.html\">";

    const QByteArray written = withBaseHref(body, QUrl("http://e.example/cgi/form.html"));

    const PageReading reading =
        readPage(written, "text/html", QUrl("file:///tmp/engbldr-reply-ab12CD.html"));
    ASSERT_EQ(reading.forms.size(), 1);
    EXPECT_EQ(reading.forms[0].action, "http://e.example/cgi/add.cgi");
    // Nothing of the reply is changed: the tag is only put in.
    const qsizetype at = written.indexOf(base);
    ASSERT_GE(at, 0);
    EXPECT_EQ(QByteArray(written).remove(at, base.size()), body);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HostileReply,
    ::testing::Values(
        HostileCase{"HeadInAComment", "<!-- <head> --><html><head><title>T</title></head><body>" +
                                          Form + "</body></html>"},
        HostileCase{"HeadInAScript", "<script>var a = '<head>';</script><head></head>" + Form},
        HostileCase{"HeadInATitle", "<title><head></title>" + Form},
        HostileCase{"GreaterThanInAHeadAttribute",
                    "<html><head data-x=\"a>b\" title='<head>'><title>T</title></head>" + Form},
        HostileCase{"NoHead", Form},
        HostileCase{"NoHeadAfterADoctype", "<!DOCTYPE html>\n<p>Thanks</p>" + Form},
        HostileCase{"HeadInACommentBeyondTheFirstPart",
                    "<!--" + QByteArray(70000, 'x') + "<head>--><head></head>" + Form},
        HostileCase{"FakeHeadInALongScript",
                    "<head><script>" + QByteArray(70000, ' ') + "</script></head>" + Form}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BaseHref, ADoctypeStaysFirst) {
    const QByteArray written =
        withBaseHref("<!DOCTYPE html>\n<p>Thanks</p>", QUrl("http://e.example/"));
    EXPECT_TRUE(written.startsWith("<!DOCTYPE html>\n<base")) << written.constData();
}

} // namespace
