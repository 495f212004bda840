// Decoding an add page and the HTML rules of forms, each on a small page of its own.

#include <functional>

#include <gtest/gtest.h>

#include "forms/pagedecode.h"
#include "forms/pagereader.h"

namespace {

// Comparing as std::string makes GoogleTest print a failure as readable UTF-8.
std::string text(const QString& s) {
    return s.toStdString();
}

// One page, its Content-Type header and what decoding must make of them. Name doubles as the
// test's name, so it must be unique and free of spaces and dashes.
struct DecodeCase {
    const char* name;
    // Built from a literal, so it ends at the first zero byte; a row that needs one must give the
    // length as well.
    QByteArray body;
    QByteArray contentType;
    // The name of the charset used, not the label declared: a page labelled iso-8859-1 expects
    // "windows-1252" here.
    const char* encoding;
    QString expectedText; // a part of the decoded page
};

// Shows a failing case by its name, not by a dump of its bytes. It must share the namespace of
// DecodeCase to be found.
void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

// Longer than the 1024 bytes in which a browser looks for a <meta> charset before it parses, so
// that whatever follows it lies outside them. It has to stay above the table, whose rows are built
// from it when the program starts.
const QByteArray Padding(1100, ' ');

// The expected text tells which charset was really applied: the bytes C3 A9 read as "é" in UTF-8
// but as "Ã©" in windows-1252. When adding a row, mind that a hex escape swallows any hex digits
// after it, so a letter from a to f right behind one needs the literal split in two.
const DecodeCase DecodeCases[] = {
    {"HeaderCharsetWinsOverMeta", "<meta charset=windows-1252><p>caf\xc3\xa9",
     "text/html; charset=UTF-8", "UTF-8", QString::fromUtf8("café")},
    {"QuotedHeaderCharset", "<p>caf\xc3\xa9", "text/html;charset=\"utf-8\"", "UTF-8",
     QString::fromUtf8("café")},
    {"MetaCharset", "<html><head><meta charset=\"utf-8\"></head><p>caf\xc3\xa9", "text/html",
     "UTF-8", QString::fromUtf8("café")},
    {"MetaHttpEquiv",
     "<META HTTP-EQUIV=Content-Type CONTENT=\"text/html; charset=ISO-8859-2\"><p>\xb1", "",
     "ISO-8859-2", QString::fromUtf8("ą")},
    {"Latin1ReadsAsWindows1252", "<p>\x80", "text/html; charset=iso-8859-1", "windows-1252",
     QString::fromUtf8("€")},
    {"UsAsciiReadsAsWindows1252", "<p>\x93hi\x94", "text/html; charset=us-ascii", "windows-1252",
     QString::fromUtf8("“hi”")},
    {"NothingDeclaredIsWindows1252", "<p>\x93hi\x94", "", "windows-1252",
     QString::fromUtf8("“hi”")},
    {"ByteOrderMarkWinsOverHeader", "\xef\xbb\xbf<p>caf\xc3\xa9", "text/html; charset=windows-1252",
     "UTF-8", QString::fromUtf8("café")},
    {"UnknownHeaderLabelFallsToMeta", "<meta charset=utf-8><p>caf\xc3\xa9",
     "text/html; charset=bogus-8", "UTF-8", QString::fromUtf8("café")},
    // A browser switches to a <meta charset> met later in <head>, but not to one in the body.
    {"MetaLaterInHeadIsHonoured",
     "<html><head><title>t</title><!--" + Padding + "--><meta charset=utf-8></head><p>\xc3\xa9", "",
     "UTF-8", QString::fromUtf8("é")},
    {"MetaInScriptLaterInHeadIsText",
     "<head><!--" + Padding + "--><script>'<meta charset=utf-8>'</script></head><p>\xc3\xa9", "",
     "windows-1252", QString::fromUtf8("Ã©")},
    {"MetaPastThePrescanInBodyIsIgnored", "<p>" + Padding + "<meta charset=utf-8><p>\xc3\xa9", "",
     "windows-1252", QString::fromUtf8("Ã©")},
    {"MetaInFirstBytesOfBodyCounts", "<p>x</p><meta charset=utf-8><p>\xc3\xa9", "", "UTF-8",
     QString::fromUtf8("é")},
    {"HeaderLabelOutsideTheBrowsersListIsNone", "<p>\xa4", "text/html; charset=latin9",
     "windows-1252", QString::fromUtf8("¤")},
    {"Latin9ByItsListedLabel", "<p>\xa4", "text/html; charset=l9", "ISO-8859-15",
     QString::fromUtf8("€")},
    {"HttpEquivWithoutPragmaIsIgnored", "<meta content=\"text/html; charset=utf-8\"><p>\xc3\xa9",
     "", "windows-1252", QString::fromUtf8("Ã©")},
    {"MetaUtf16MeansUtf8", "<meta charset=utf-16><p>caf\xc3\xa9", "", "UTF-8",
     QString::fromUtf8("café")},
    {"ShiftJisHeader", "<p>\x83\x65\x83\x58\x83\x67", "text/html; charset=Shift_JIS", "Shift_JIS",
     QString::fromUtf8("テスト")},
    {"InvalidBytesBecomeReplacementCharacters", "<p>a\xff", "text/html; charset=utf-8", "UTF-8",
     QString::fromUtf8("a\xef\xbf\xbd")},
};

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, PicksTheCharsetABrowserWould) {
    const DecodeCase& c = GetParam();
    const PageText page = decodePage(c.body, c.contentType);
    EXPECT_EQ(text(page.encoding), c.encoding);
    // A part is enough, since the decoded page still holds the markup around the text.
    EXPECT_TRUE(page.html.contains(c.expectedText)) << text(page.html);
}

INSTANTIATE_TEST_SUITE_P(Pages, Decoding, ::testing::ValuesIn(DecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every single-byte charset by one of its labels; none for the fallback.
constexpr const char* SingleByteLabels[] = {"",
                                            "windows-1250",
                                            "windows-1251",
                                            "windows-1252",
                                            "windows-1253",
                                            "windows-1254",
                                            "windows-1255",
                                            "windows-1256",
                                            "windows-1257",
                                            "windows-1258",
                                            "windows-874",
                                            "iso-8859-2",
                                            "iso-8859-3",
                                            "iso-8859-4",
                                            "iso-8859-5",
                                            "iso-8859-6",
                                            "iso-8859-7",
                                            "iso-8859-8",
                                            "iso-8859-8-i",
                                            "iso-8859-10",
                                            "iso-8859-13",
                                            "iso-8859-14",
                                            "iso-8859-15",
                                            "iso-8859-16",
                                            "koi8-r",
                                            "koi8-u",
                                            "ibm866",
                                            "macintosh",
                                            "x-mac-cyrillic",
                                            "x-user-defined"};

// A page of ASCII alone in a single-byte charset goes to the parser undecoded: every such
// charset must give back the same bytes and name as decoding the page would.
TEST(Decoding, AsciiPageInASingleByteCharsetIsTheDecodedPage) {
    QByteArray ascii = "<form action=add.php><input name=url></form>";
    // All 128 ASCII values go in, control characters and the zero byte included; QByteArray keeps
    // its own length, so the zero does not cut the page short.
    for (int byte = 0; byte < 0x80; ++byte)
        ascii += char(byte);
    for (const char* label : SingleByteLabels) {
        // Adds the label to any failure below, which otherwise would not say which charset broke.
        SCOPED_TRACE(label);
        const QByteArray contentType = QByteArray("text/html; charset=") + label;
        // The same bytes take both routes: decodePage turns them into a QString, while pageAsUtf8
        // hands back bytes for the parser. If a charset in the list mapped even one ASCII byte to
        // another character, the first comparison would show it.
        const PageText decoded = decodePage(ascii, contentType);
        const PageBytes passed = pageAsUtf8(ascii, contentType);
        EXPECT_EQ(passed.utf8, decoded.html.toUtf8());
        // The name must agree too, so that the shortcut can't be told from a decoded page by the
        // encoding it reports.
        EXPECT_EQ(text(passed.encoding), text(decoded.encoding));
    }
}

// A small page read at http://dir.example/add/page.php, and what must hold of it.
struct QuirkCase {
    const char* name;
    const char* html;
    // Gets the whole reading and the proposal for the chosen form, which is blank if none was
    // chosen. It returns nothing, so ASSERT macros may be used inside; they leave the lambda,
    // which is the last step of the test.
    std::function<void(const PageReading&, const FormProposal&)> check;
};

void PrintTo(const QuirkCase& c, std::ostream* out) {
    *out << c.name;
}

// One string such as "lang=fr&plan=free", in the order of the proposal. Nothing is escaped, so it
// is a form for comparing and not what would be sent.
QString extras(const FormProposal& p) {
    QStringList list;
    for (const ProposedExtra& e : p.extras)
        list.append(e.name + u'=' + e.value);
    return list.join(u'&');
}

// Each row holds one small page and its own checks. Where a check indexes a list whose length is
// part of the rule, it asserts the size first, so that a wrong count fails cleanly and does not
// read past the end.
const QuirkCase QuirkCases[] = {
    {"UpperCaseTagsAndUnquotedAttributes",
     "<FORM ACTION=go.cgi METHOD=Post><INPUT TYPE=TEXT NAME=URL>"
     "<INPUT TYPE=HIDDEN NAME=MODE VALUE=add><INPUT TYPE=SUBMIT VALUE=Add></FORM>",
     [](const PageReading&, const FormProposal& p) {
         // A relative action replaces the last segment of the page's address, so "go.cgi" takes
         // the place of "page.php". Tag and attribute names ignore case, but the control's name
         // keeps its own: the field maps to "URL".
         EXPECT_EQ(text(p.action), "http://dir.example/add/go.cgi");
         EXPECT_EQ(text(p.method), "POST");
         EXPECT_EQ(text(p.fields[int(StandardField::Url)]), "URL");
         // The submit button has a value but no name, so it adds nothing.
         EXPECT_EQ(text(extras(p)), "MODE=add");
     }},
    {"UnclosedOptionsAndSelectDefaults",
     "<form><input name=url><select name=lang><option value=en>English<option value=fr "
     "selected>French<option value=de>German</select><select name=plan><option disabled "
     "value=x>X<option value=free>Free<option value=paid>Paid</select><select name=days "
     "multiple><option selected>Mon<option>Tue<option selected>Wed</select></form>",
     [](const PageReading&, const FormProposal& p) {
         // For lang the selected option wins over the first. For plan none is selected, and the
         // first option that is not disabled is taken, which passes over x. For days, being
         // multiple, both selected options go out under the same name, each with its text as value
         // because it has none of its own.
         EXPECT_EQ(text(extras(p)), "lang=fr&plan=free&days=Mon&days=Wed");
     }},
    {"BaseHrefResolvesActionsButNotAnEmptyOne",
     "<head><base href=\"http://other.example/dir/\"></head><form action=post.php><input "
     "name=url></form><form><input name=url><input name=title></form>",
     [](const PageReading& r, const FormProposal&) {
         ASSERT_EQ(r.forms.size(), 2);
         EXPECT_EQ(text(r.forms[0].action), "http://other.example/dir/post.php");
         // A form without an action goes to the page's own address, which <base> does not change;
         // the first form's relative action does follow <base>.
         EXPECT_EQ(text(r.forms[1].action), "http://dir.example/add/page.php");
         EXPECT_EQ(text(r.forms[1].method), "GET");
     }},
    {"LoneSearchBoxIsNeverChosen",
     "<form action=/search><input name=keywords><input type=submit value=Go></form>",
     [](const PageReading& r, const FormProposal&) { EXPECT_EQ(r.chosen, -1); }},
    {"TwoLikelyFormsAreClose",
     "<form action=a.php><input name=url><input name=title><input name=email></form>"
     "<form action=b.php><input name=url><input name=title><input name=email></form>",
     [](const PageReading& r, const FormProposal&) {
         // The two forms have the same fields, so neither stands out: the earlier one is chosen
         // and close reports the near tie. Both keep a score.
         EXPECT_EQ(r.chosen, 0);
         EXPECT_TRUE(r.close);
         EXPECT_EQ(r.scores.size(), 2);
     }},
    {"FormAttributeOwnsControlsAnywhere",
     "<input name=url form=f><form id=f action=a.php><input name=title>"
     "<input name=stray form=nowhere></form><input type=hidden name=later value=1 form=f>",
     [](const PageReading& r, const FormProposal& p) {
         EXPECT_EQ(text(p.fields[int(StandardField::Url)]), "url");
         EXPECT_EQ(text(extras(p)), "later=1");
         ASSERT_EQ(r.forms.size(), 1);
         // The three are url, title and later. The first and last sit outside the form but name
         // its id; stray sits inside, yet its form attribute names an id that does not exist, so
         // it belongs to no form.
         EXPECT_EQ(r.forms[0].controls.size(), 3);
     }},
    {"TableLayoutClosesTheFormEarly",
     "<table><form action=t.php method=post><tr><td>Title:</td><td><input name=t1></td></tr>"
     "<tr><td>URL:</td><td><input name=u1></td></tr></form></table><input name=after>",
     [](const PageReading& r, const FormProposal& p) {
         // A <form> directly in a table is closed at once in the parsed tree, so the rows are not
         // its children, yet controls up to </form> still belong to it. The names t1 and u1 say
         // little; the text in the cell before each input is the clue.
         EXPECT_EQ(text(p.fields[int(StandardField::Title)]), "t1");
         EXPECT_EQ(text(p.fields[int(StandardField::Url)]), "u1");
         // The input named after comes behind the end tag and must not be counted as a third.
         EXPECT_EQ(r.forms[0].controls.size(), 2);
     }},
    {"FormEndTagInsideAScriptIsText",
     "<form action=s.php><script>document.write('</form>')</script><!-- </form> -->"
     "<input name=url><input name=title></form>",
     [](const PageReading&, const FormProposal& p) {
         // Were either the </form> in the script or the one in the comment taken as a tag, the
         // form would end before its inputs and title would be lost.
         EXPECT_EQ(text(p.fields[int(StandardField::Title)]), "title");
     }},
    {"DisabledAndUncheckedControlsAreNotSent",
     "<form><input name=url><input name=off value=1 disabled><fieldset disabled><input "
     "name=inner value=2></fieldset><input type=checkbox name=box1 value=y><input "
     "type=checkbox name=box2 checked><input type=radio name=r value=a><input type=radio "
     "name=r value=b checked><input value=nameless><input type=reset name=rs value=r></form>",
     [](const PageReading&, const FormProposal& p) { EXPECT_EQ(text(extras(p)), "box2=on&r=b"); }},
    {"NoscriptAndTemplateHoldNoControls",
     "<form><input name=url><noscript><div class=g-recaptcha-fallback><textarea "
     "name=g-recaptcha-response></textarea></div></noscript><template><input name=row "
     "value=1></template><select name=pick size=4><option>A<option>B</select></form>",
     [](const PageReading& r, const FormProposal& p) {
         // The select offers no extra: with a size of 4 it shows as a list, where nothing is
         // preselected, unlike a drop-down that falls to its first option.
         EXPECT_EQ(text(extras(p)), "");
         // The two are url and pick; the textarea in <noscript> and the input in <template> don't
         // count.
         EXPECT_EQ(r.forms[0].controls.size(), 2);
         ASSERT_EQ(p.warnings.size(), 1);
         // The CAPTCHA is still noticed although its textarea is not a control.
         EXPECT_TRUE(p.warnings[0].contains(u"CAPTCHA"));
     }},
    {"ImageSubmitSendsItsClickPoint",
     "<form><input name=url><input type=image name=go src=go.png></form>",
     [](const PageReading&, const FormProposal& p) {
         // An image button sends a pair of coordinates under its name in place of a value. No one
         // clicks here, so both are 0.
         EXPECT_EQ(text(extras(p)), "go.x=0&go.y=0");
     }},
    {"UnnamedImageSubmitSendsBareCoordinates",
     "<form><input name=url><input type=image src=go.png></form>",
     [](const PageReading&, const FormProposal& p) { EXPECT_EQ(text(extras(p)), "x=0&y=0"); }},
    {"PreviewButtonIsPassedOver",
     "<form action=f.php><input name=url><input type=submit name=preview value=Preview>"
     "<input type=submit name=send value=Send formmethod=post></form>",
     [](const PageReading&, const FormProposal& p) {
         // The preview button comes first but is passed over, and just one button is sent. The
         // chosen button's formmethod then overrides the form, which has no method and would
         // otherwise use GET.
         EXPECT_EQ(text(extras(p)), "send=Send");
         EXPECT_EQ(text(p.method), "POST");
     }},
    {"OptgroupsAndPlaceholderOptions",
     "<form><input name=url><select name=cat><option value=\"\">-- Select --</option><option "
     "value=0>Select a category</option><optgroup label=Business><option "
     "value=9>Finance</option></optgroup><option value=3>Business</option></select></form>",
     [](const PageReading&, const FormProposal& p) {
         EXPECT_EQ(text(p.fields[int(StandardField::Category)]), "cat");
         // The label of the <optgroup> and the text of the option together name the category, so
         // Finance under Business becomes "Business => Finance".
         EXPECT_EQ(text(p.categories[Categories::indexOf("Business => Finance")].value), "9");
         EXPECT_EQ(text(p.categories[Categories::indexOf("Business => Finance")].text), "Finance");
         // An option that names a whole branch, here Business on its own, stands for that branch's
         // General entry.
         EXPECT_EQ(text(p.categories[Categories::indexOf("Business => General")].value), "3");
         for (const CategoryProposal& c : p.categories) {
             // "Select a category" has the value 0 and so looks like a real choice; it must not be
             // proposed for any category.
             EXPECT_NE(text(c.value), "0");
             EXPECT_TRUE(c.value.isEmpty() || c.value == u"9" || c.value == u"3");
         }
     }},
    {"CategoryTypedAsTextProposesNoTranslations",
     "<form><input name=url><input name=category></form>",
     [](const PageReading&, const FormProposal& p) {
         EXPECT_EQ(text(p.fields[int(StandardField::Category)]), "category");
         // A text box has no options, so there is no value to translate a category into: the field
         // is mapped and every proposal stays empty.
         for (const CategoryProposal& c : p.categories)
             EXPECT_TRUE(c.value.isEmpty());
     }},
    {"CharsetValuesAndSessionHints",
     "<form accept-charset=\"ISO-8859-1, utf-8\"><input name=url><input type=hidden "
     "name=_charset_><input type=hidden name=check value=\"&#x2713;\"><input type=hidden "
     "name=ref value=\"caf&eacute;\"><input type=hidden name=h "
     "value=ab12cd34ef56gh78></form>",
     [](const PageReading&, const FormProposal& p) {
         // The first label listed is used, and ISO-8859-1 is read as windows-1252, as for a page.
         EXPECT_EQ(text(p.charset), "windows-1252");
         ASSERT_EQ(p.extras.size(), 4);
         // A hidden field named _charset_ is filled with the name of the charset the form is sent
         // in, whatever its own value.
         EXPECT_EQ(text(p.extras[0].value), "windows-1252");
         // The check mark, U+2713, has no place in windows-1252, while the é of the next extra
         // does, at E9.
         EXPECT_FALSE(p.extras[1].fitsCp1252);
         EXPECT_TRUE(p.extras[2].fitsCp1252);
         // Of the four hidden fields just h counts as fresh: its value, sixteen mixed letters and
         // digits, looks like a token made for one visit.
         EXPECT_EQ(p.freshFields, QStringList{"h"});
     }},
    {"ScriptActionAndRequiredFieldsAreWarned",
     "<form action=\"javascript:void(0)\"><input name=url><label for=r>Partner page "
     "*</label><input id=r name=partner><input name=extra required value=x></form>",
     [](const PageReading&, const FormProposal& p) {
         // Two and not three: extra is required as well but already carries the value x. The
         // partner field has no required attribute; the star in its label is what marks it.
         ASSERT_EQ(p.warnings.size(), 2) << text(p.warnings.join(" | "));
         EXPECT_TRUE(p.warnings[0].contains(u"script"));
         EXPECT_TRUE(p.warnings[1].contains(u"partner"));
     }},
};

class Quirks : public ::testing::TestWithParam<QuirkCase> {};

TEST_P(Quirks, FollowTheHtmlRules) {
    const QuirkCase& c = GetParam();
    // The header fixes the charset, so a row tests the rules of forms and not the choice of
    // encoding. The address is the one that the rows with relative or empty actions expect.
    const PageReading r =
        readPage(c.html, "text/html; charset=utf-8", QUrl("http://dir.example/add/page.php"));
    FormProposal proposal;
    // A chosen of -1 means no form qualified and must not be used as an index; the check then gets
    // a blank proposal.
    if (r.chosen >= 0) proposal = proposeDefinition(r.forms[r.chosen]);
    c.check(r, proposal);
}

INSTANTIATE_TEST_SUITE_P(Pages, Quirks, ::testing::ValuesIn(QuirkCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
