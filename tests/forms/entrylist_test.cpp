// What a browser sends for a form: the entry list and the proposal built on it, on the rule
// pages (each a rule of the HTML standard a real page trips over).

#include <gtest/gtest.h>

#include "forms/browserurl.h"
#include "forms/entrylist.h"
#include "forms/pagereader.h"
#include "forms/submitform.h"
#include "rulepages.h"

namespace {

std::string text(const QString& s) {
    return s.toStdString();
}

// One rule page taken through the whole chain. When no form is picked, form and proposal keep
// their default state, so a test that needs them checks reading.chosen or an expected value first.
struct Read {
    PageReading reading;
    PageForm form;
    FormProposal proposal;
};

// Reads the page, picks a form, then builds the proposal from that form. A page.form of zero or
// more forces that form; a negative one leaves the pick to the reader's own choice.
Read readRulePage(const RulePage& page) {
    Read r;
    r.reading = readPage(page.html, page.contentType, QUrl(RulePageUrl));
    const int index = page.form >= 0 ? page.form : r.reading.chosen;
    // The index is -1 when the reader chose nothing, and a rule page may name a form that was not
    // found, so both ends are checked before indexing.
    if (index >= 0 && index < r.reading.forms.size()) {
        r.form = r.reading.forms[index];
        r.proposal = proposeDefinition(r.form);
    }
    return r;
}

// Joins the entries as name=value pairs with & between them and encodes nothing, so the expected
// strings hold raw text, not the percent-encoded body of a request.
QString joined(const QList<FormEntry>& entries) {
    QStringList pairs;
    for (const FormEntry& e : entries)
        pairs.append(e.name + u'=' + e.value);
    return pairs.join(u'&');
}

// Gives the first extra of that name, or null. The pointer leads into p.extras, so the proposal
// must outlive it; callers keep their Read in a local for that reason.
const ProposedExtra* extraNamed(const FormProposal& p, const QString& name) {
    for (const ProposedExtra& e : p.extras)
        if (e.name == name) return &e;
    return nullptr;
}

class RuleEntries : public ::testing::TestWithParam<RulePage> {};

TEST_P(RuleEntries, AreWhatABrowserSends) {
    const Read r = readRulePage(GetParam());
    // The reader must have chosen a form of its own even on pages where page.form decides which
    // one is compared.
    ASSERT_GE(r.reading.chosen, 0);
    EXPECT_EQ(text(joined(submissionEntries(r.form, chooseSubmitter(r.form)))), GetParam().entries);
}

// The page name becomes the test's suffix, so each name must be unique and made of characters
// GoogleTest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(Pages, RuleEntries, ::testing::ValuesIn(RulePages),
                         [](const auto& info) { return std::string(info.param.name); });

const RulePage& rulePage(const char* name) {
    for (const RulePage& page : RulePages)
        if (qstrcmp(page.name, name) == 0) return page;
    ADD_FAILURE() << "no rule page " << name;
    return RulePages[0];
}

TEST(RuleProposals, ControlsAfterTheFormsEndStayOut) {
    const Read r = readRulePage(rulePage("IndentedFormEnd"));
    EXPECT_EQ(r.form.controls.size(), 4);
    EXPECT_TRUE(r.form.captchaHints.isEmpty());
    EXPECT_EQ(text(r.proposal.fields[int(StandardField::Email)]), "email");
    EXPECT_TRUE(r.proposal.warnings.isEmpty()) << text(r.proposal.warnings.join(u'|'));
}

TEST(RuleProposals, RepeatedNamesKeepEveryValue) {
    const Read r = readRulePage(rulePage("RepeatedNames"));
    QStringList extras;
    for (const ProposedExtra& e : r.proposal.extras)
        extras.append(e.name + u',' + e.value);
    // Repeated names stay separate extras in this order: two for multi[], two for days, one for
    // plan.
    EXPECT_EQ(text(extras.join(u' ')), "multi[],a multi[],c days,Mon days,Wed plan,gold");
}

TEST(RuleProposals, ValuesAFileCannotHoldAreLeftOutWithTheReason) {
    const Read breaks = readRulePage(rulePage("LineBreaksSentAsCrLf"));
    for (const char* name : {"h1", "notes"}) {
        const ProposedExtra* e = extraNamed(breaks.proposal, name);
        // The assertion ends the test on null, before the lines below read through the pointer.
        ASSERT_TRUE(e) << name;
        EXPECT_FALSE(e->fitsCp1252) << name;
        EXPECT_EQ(text(e->leftOut), "an engine file cannot hold a line break");
    }
    ASSERT_TRUE(extraNamed(breaks.proposal, "h2"));
    EXPECT_TRUE(extraNamed(breaks.proposal, "h2")->fitsCp1252);
    // One warning each for h1 and notes; h2 fits and adds none.
    EXPECT_EQ(breaks.proposal.warnings.filter("left out").size(), 2);

    const Read comma = readRulePage(rulePage("CommaInAName"));
    ASSERT_TRUE(extraNamed(comma.proposal, "a,b"));
    // The same character is refused in a name and accepted in a value, because the name ends at
    // the first comma.
    EXPECT_FALSE(extraNamed(comma.proposal, "a,b")->fitsCp1252);
    ASSERT_TRUE(extraNamed(comma.proposal, "c")); // a comma in the value splits right
    EXPECT_TRUE(extraNamed(comma.proposal, "c")->fitsCp1252);

    const Read wrap = readRulePage(rulePage("HardWrappedTextarea"));
    ASSERT_TRUE(extraNamed(wrap.proposal, "t1"));
    EXPECT_TRUE(extraNamed(wrap.proposal, "t1")->fitsCp1252);
    ASSERT_TRUE(extraNamed(wrap.proposal, "t2"));
    EXPECT_FALSE(extraNamed(wrap.proposal, "t2")->fitsCp1252);
}

TEST(RuleProposals, MethodEnctypeAndCharset) {
    EXPECT_EQ(text(readRulePage(rulePage("MethodWithASpaceIsGet")).proposal.method), "GET");
    const Read enctype = readRulePage(rulePage("FormEnctypeOfTheButton"));
    EXPECT_EQ(enctype.proposal.warnings.filter("multipart/form-data").size(), 1);
    const Read utf16 = readRulePage(rulePage("AcceptCharsetUtf16SendsUtf8"));
    EXPECT_EQ(text(utf16.proposal.charset), "UTF-8");
    const Read latin9 = readRulePage(rulePage("Latin9LabelReadsAsWindows1252"));
    EXPECT_EQ(text(latin9.reading.encoding), "windows-1252");
    EXPECT_EQ(text(readRulePage(rulePage("MetaCharsetLaterInHead")).reading.encoding), "UTF-8");
}

TEST(RuleProposals, DialogFormIsNeverChosen) {
    const PageReading reading =
        readPage("<form method=DIALOG><input name=url><input name=title><input name=email>"
                 "<input type=submit></form>",
                 "text/html", QUrl(RulePageUrl));
    ASSERT_EQ(reading.forms.size(), 1);
    EXPECT_TRUE(reading.forms[0].dialog);
    // The form has url, title and email boxes that would suit a submission, yet its method alone
    // keeps it from being chosen.
    EXPECT_EQ(reading.chosen, -1);
    EXPECT_EQ(proposeDefinition(reading.forms[0]).warnings.filter("dialog").size(), 1);
}

TEST(RuleProposals, ActionsParsedAsABrowserParsesThem) {
    // Escapes already in the action stay as written, even the malformed %zz, while the accented
    // letter is escaped in the page's encoding: one byte, %E9, here and two UTF-8 bytes, %C3%A9,
    // in the next page.
    EXPECT_EQ(text(readRulePage(rulePage("ActionParsedAsABrowserParsesIt")).proposal.action),
              "http://dir.example/add/sub/dir/add.php?a=%41&b=%zz&c=%E9");
    EXPECT_EQ(text(readRulePage(rulePage("ActionAgainstBaseHref")).proposal.action),
              "http://dir.example/base/add.php?x=%C3%A9");
}

struct UrlCase {
    const char* href;
    const char* base;
    const char* encoding;
    const char* expected;
};

TEST(BrowserUrl, ResolvesAsABrowser) {
    // The encoding touches only the query. In windows-1252 the euro sign is the byte 0x80, so it
    // gives %80; the snowman, U+2603, has no byte there and becomes the reference &#9731; written
    // as %26%239731%3B. In the dot case, b is removed by .. and c by %2e%2E, which leaves /a/d.
    const UrlCase cases[] = {
        {"", "http://a.example/p/q.php?x=1", "UTF-8", "http://a.example/p/q.php?x=1"},
        {"?y=2", "http://a.example/p/q.php?x=1", "UTF-8", "http://a.example/p/q.php?y=2"},
        {"//B.Example:80/x", "http://a.example/", "UTF-8", "http://b.example/x"},
        {"\\\\b.example\\x\\y", "https://a.example/", "UTF-8", "https://b.example/x/y"},
        {"/a/./b/../c/%2e%2E/d", "http://a.example/", "UTF-8", "http://a.example/a/d"},
        {"a b/\xc3\xa9.php", "http://a.example/p/", "UTF-8", "http://a.example/p/a%20b/%C3%A9.php"},
        {"x?q=\xe2\x82\xac", "http://a.example/", "windows-1252", "http://a.example/x?q=%80"},
        {"x?q=\xe2\x98\x83", "http://a.example/", "windows-1252",
         "http://a.example/x?q=%26%239731%3B"},
        {"x?q='a b'", "http://a.example/", "UTF-8", "http://a.example/x?q=%27a%20b%27"},
        {"javascript:void(0)", "http://a.example/", "UTF-8", "javascript:void(0)"},
        {"HTTP://a.example:8080", "http://a.example/", "UTF-8", "http://a.example:8080/"},
        {"http://b\xc3\xbc.example/", "http://a.example/", "UTF-8", "http://xn--b-eha.example/"},
    };
    for (const UrlCase& c : cases)
        EXPECT_EQ(text(browserUrl(QString::fromUtf8(c.href), c.base, c.encoding)), c.expected)
            << c.href;
}

} // namespace
