// Check All Engines' comparison of a definition with the form its add page carries now.

#include <cctype>
#include <gtest/gtest.h>

#include "samples.h"
#include "check/formcheck.h"

namespace {

// The base for the relative actions in the forms below: "/cgi/add.cgi" and "cgi/../cgi/add.cgi"
// both resolve to the Action that the definition stores.
const QUrl PageAddress("http://engine.test/add.html");
const QUrl Action("http://engine.test/cgi/add.cgi");

// The controls that fit Samples::exampleEngine: its six fields and two extra fields.
const QByteArray FittingControls = R"(
    <input name="u"> <input name="t"> <input name="e"> <textarea name="d"></textarea>
    <input name="k"> <select name="c"><option>Misc</option></select>
    <input type="hidden" name="mode" value="add"> <input type="hidden" name="lang" value="en">
    <input type="submit" value="Add">)";

QByteArray page(const QByteArray& forms) {
    return "<html><body><h1>Add your site</h1>" + forms + "</body></html>";
}

// Cases that differ only in action or method leave the controls at their default, so that no other
// difference can enter the result.
QByteArray form(const QByteArray& attributes, const QByteArray& controls = FittingControls) {
    return "<form " + attributes + ">" + controls + "</form>";
}

// The details are compared as a whole list, so their wording and order count. An Ok verdict goes
// with an empty list.
struct Case {
    const char* name;
    QByteArray html;
    CheckVerdict verdict;
    QStringList details;
};

// GoogleTest finds this overload through the namespace of Case and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class CompareWithPage : public ::testing::TestWithParam<Case> {};

TEST_P(CompareWithPage, GivesTheVerdictAndEveryDifference) {
    const Case& c = GetParam();
    // The same two steps for every case: the page is read with its address as base, then compared
    // with the sample definition.
    const PageReading reading = readPage(c.html, "text/html; charset=utf-8", PageAddress);
    const FormCheck check = compareWithPage(Samples::exampleEngine(Action), reading, PageAddress);
    EXPECT_EQ(verdictText(check.verdict), verdictText(c.verdict));
    EXPECT_EQ(check.details, c.details);
}

// A form that shares no field name with the definition. Placed first on a page, it shows that the
// form is chosen by how well it matches and not by its position.
const QByteArray Search = R"(<form action="/search" method="get"><input name="q"></form>)";
const QByteArray Captcha = R"(<div class="g-recaptcha" data-sitekey="x"></div>)";

// The larger form in the second case has all the stored fields and more, yet the form with the
// stored action wins. A button's formaction stands in for the form's own action. Methods compare
// regardless of case. A required field counts as new only when it is enabled, so "off" is not
// reported. Differences come in a fixed order: action, method, missing fields, new required
// fields, CAPTCHA.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareWithPage,
    ::testing::Values(
        Case{"fits", page(form(R"(action="/cgi/add.cgi" method="post")")), CheckVerdict::Ok, {}},
        Case{"fitting form after a search form and before a larger one",
             page(Search + form(R"(action="cgi/../cgi/add.cgi" method="POST")") +
                  form(R"(action="/other" method="post")",
                       FittingControls + R"(<input name="name"><input name="phone">)")),
             CheckVerdict::Ok,
             {}},
        Case{"submit button's formaction is the stored action",
             page(form(R"(action="/old" method="post")",
                       FittingControls.left(FittingControls.indexOf("<input type=\"submit\"")) +
                           R"(<button formaction="/cgi/add.cgi">Add</button>)")),
             CheckVerdict::Ok,
             {}},
        Case{"action moved",
             page(form(R"(action="/submit.php" method="post")")),
             CheckVerdict::Changed,
             {"Action: http://engine.test/cgi/add.cgi \u2192 http://engine.test/submit.php"}},
        Case{"method changed",
             page(form(R"(action="/cgi/add.cgi" method="get")")),
             CheckVerdict::Changed,
             {"Method: POST \u2192 GET"}},
        Case{"fields renamed and an extra field gone",
             page(form(R"(action="/cgi/add.cgi" method="post")",
                       QByteArray(FittingControls)
                           .replace(R"(name="t")", R"(name="sitetitle")")
                           .replace(R"(name="lang")", R"(name="language")"))),
             CheckVerdict::Changed,
             {"Missing fields: t, lang"}},
        Case{"a newly required field",
             page(form(R"(action="/cgi/add.cgi" method="post")",
                       FittingControls + R"(<input name="reciprocal" required>
                           <input name="optional"><input name="off" required disabled>)")),
             CheckVerdict::Changed,
             {"New required fields: reciprocal"}},
        Case{"a CAPTCHA in the form",
             page(form(R"(action="/cgi/add.cgi" method="post")", FittingControls + Captcha)),
             CheckVerdict::Changed,
             {"CAPTCHA: g-recaptcha"}},
        Case{"everything at once",
             page(form(R"(action="/new.php" method="get")",
                       QByteArray(FittingControls).replace(R"(name="u")", R"(name="url")") +
                           R"(<input name="agree" type="checkbox" required>)" + Captcha)),
             CheckVerdict::Changed,
             {"Action: http://engine.test/cgi/add.cgi \u2192 http://engine.test/new.php",
              "Method: POST \u2192 GET", "Missing fields: u", "New required fields: agree",
              "CAPTCHA: g-recaptcha"}},
        Case{"no form at all",
             page("<p>Submissions are closed.</p>"),
             CheckVerdict::Changed,
             {"The add page has no form"}}),
    [](const ::testing::TestParamInfo<Case>& info) {
        // GoogleTest accepts only letters, digits and underscores here, and the names must stay
        // distinct after the change: "no form at all" becomes "no_form_at_all".
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// The stored action is on neither form, so the choice falls back to the field names: the search
// form holds none of them, the other holds both "u" and "mode". The moved action is then the only
// difference.
TEST(CompareWithPage, WithoutAMatchingActionTakesTheFormHoldingTheFields) {
    // No form reads as a submission form to the reader; the one with the stored names is it.
    const QByteArray html =
        page(Search + form(R"(action="/moved" method="post")",
                           R"(<input name="u"><input name="mode" type="hidden" value="add">)"));
    EngineDefinition engine;
    engine.action = Action.toEncoded();
    engine.method = "POST";
    engine.field(StandardField::Url) = "u";
    // An extra field is stored as its name and value joined by a comma; only the name is looked
    // for in the form.
    engine.extraFields = {"mode,add"};
    const PageReading reading = readPage(html, "text/html", PageAddress);
    const FormCheck check = compareWithPage(engine, reading, PageAddress);
    // Forms are counted from 0 in page order, and the search form is 0.
    EXPECT_EQ(check.form, 1);
    EXPECT_EQ(
        check.details,
        QStringList{"Action: http://engine.test/cgi/add.cgi \u2192 http://engine.test/moved"});
}

// Blank text and a scheme without a host, in either letter case, all count as no add page and give
// an empty address.
TEST(AddPageOf, ANewEnginesBareSchemeIsNoAddPage) {
    EngineDefinition engine;
    for (const QByteArray text : {"", "  ", "http://", "HTTPS://"}) {
        engine.addUrl = text;
        EXPECT_TRUE(addPageOf(engine).isEmpty()) << text.constData();
    }
    // Surrounding spaces are dropped, and the rest is kept as the address.
    engine.addUrl = " http://engine.test/add ";
    EXPECT_EQ(addPageOf(engine), QUrl("http://engine.test/add"));
}

} // namespace
