// The form reader's tables on small forms: which standard field a control's name and label
// give, which option a category gets, which extra field a control proposes.

#include <gtest/gtest.h>

#include "engines/categories.h"
#include "forms/categorymatch.h"
#include "forms/formproposal.h"
#include "forms/pagereader.h"

namespace {

std::string text(const QString& s) {
    return s.toStdString();
}

// A control as a test writes it: tag and type, name, label, then what else it needs.
struct Control {
    // The defaults describe a bare text box, so a case names only what differs. Designated
    // initializers must follow the order of these members, which makes reordering them break the
    // tables below.
    const char* tag = "input";
    const char* type = "text";
    const char* name = "";
    const char* label = ""; // <label for> or wrapping
    const char* placeholder = "";
    const char* ariaLabel = "";
    const char* cellLabel = ""; // the table cell before it
    const char* id = "";
};

// Texts go through fromUtf8 because the labels in the tables hold accented letters. Members with
// no counterpart in Control, such as options, value and checked, keep their defaults.
FormControl toControl(const Control& c) {
    FormControl control;
    control.tag = QString::fromUtf8(c.tag);
    control.type = QString::fromUtf8(c.type);
    control.name = QString::fromUtf8(c.name);
    control.label = QString::fromUtf8(c.label);
    control.placeholder = QString::fromUtf8(c.placeholder);
    control.ariaLabel = QString::fromUtf8(c.ariaLabel);
    control.cellLabel = QString::fromUtf8(c.cellLabel);
    control.id = QString::fromUtf8(c.id);
    return control;
}

// The name of the control each standard field is mapped to, as "KEY=name" lines.
std::string mappingOf(const PageForm& form) {
    // Runs the mapping on the whole form and writes one line for each field that got a control. A
    // negative index marks a field with no control and is skipped, so an unmapped form gives an
    // empty string.
    const FieldMapping mapping = mapFields(form);
    QString lines;
    // Lines come out in the order of the StandardField values, not in the order of the controls.
    // Expected strings must follow it: NAME stands before EMAIL even where the email box comes
    // first in the form.
    for (int f = 0; f < StandardFieldCount; ++f)
        if (mapping.control[f] >= 0)
            lines += QString::fromLatin1(standardFieldKey(StandardField(f))) + u'=' +
                     form.controls[mapping.control[f]].name + u'\n';
    return lines.toStdString();
}

// One control and the field it should be mapped to. The name also becomes the test's suffix, so it
// must be unique in its table.
struct FieldCase {
    const char* name;
    Control control;
    const char* field; // its key, or "" for none
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const FieldCase& c, std::ostream* out) {
    *out << c.name;
}

// Each case is a form of one control, so no other control competes for the field. Several cases
// come in pairs that mark a limit: a url type lifts the weak word "link" to URL but names nothing
// beside "f7", and the label "Your Name" wins over "user_name" while the bare label "Name" loses
// to "site_name".
const FieldCase FieldCases[] = {
    // Names as directory scripts write them
    {"UpperCaseName", {.name = "URL"}, "URL"},
    {"OwnerEmail", {.name = "OWNER_EMAIL"}, "EMAIL"},
    {"CamelCase", {.name = "ownerName"}, "NAME"},
    {"WrittenTogether", {.name = "siteurl"}, "URL"},
    {"StructuredName", {.name = "listing[title]"}, "TITLE"},
    {"DotNetName", {.name = "ctl00$Main$txtCity"}, "CITY"},
    {"MetaKeywords", {.name = "META_KEYWORDS"}, "KEYWORDS"},
    {"ZipCode", {.name = "postal_code"}, "ZIP"},
    {"TextAreaOfNoNameIsTheDescription",
     {.tag = "textarea", .type = "textarea", .name = "x1"},
     "DESC"},
    {"UnknownNameIsNoField", {.name = "favourite_colour"}, ""},
    // What rules a field out
    {"ReciprocalIsNotTheUrl", {.name = "recpr_url"}, ""},
    {"ConfirmEmailIsNotTheEmail", {.name = "confirm_email"}, ""},
    {"MetaDescriptionIsNotTheDescription", {.name = "META_DESCRIPTION"}, ""},
    // Labels and other texts
    {"LabelNamesTheField", {.name = "f3", .label = "Your e-mail address"}, "EMAIL"},
    {"PlaceholderNamesTheField", {.name = "f4", .placeholder = "Website address"}, "URL"},
    {"AriaLabelNamesTheField", {.name = "f5", .ariaLabel = "Company name"}, "COMPANY"},
    {"TableCellNamesTheField", {.name = "f6", .cellLabel = "Telephone:"}, "PHONE"},
    {"EmailTypeLiftsAWeakWord", {.type = "email", .name = "mail"}, "EMAIL"},
    {"UrlTypeLiftsAWeakWord", {.type = "url", .name = "link"}, "URL"},
    {"UrlTypeAloneNamesNothing", {.type = "url", .name = "f7"}, ""},
    // Other languages
    {"FrenchTitle", {.name = "titre"}, "TITLE"},
    {"GermanDescription", {.name = "beschreibung"}, "DESC"},
    {"SpanishDescription", {.name = "descripcion"}, "DESC"},
    {"ItalianDescription", {.name = "descrizione"}, "DESC"},
    {"GermanPostcode", {.name = "plz"}, "ZIP"},
    {"GermanCity", {.name = "f8", .label = "Stadt"}, "CITY"},
    // Labels with accented letters, and European languages' words
    {"GermanStreet", {.name = "f9", .label = "Straße"}, "ADDRESS"},
    {"GermanKeywords", {.name = "f10", .label = "Schlüsselwörter"}, "KEYWORDS"},
    {"ItalianCity", {.name = "f11", .label = "Città"}, "CITY"},
    {"SpanishCountry", {.name = "f12", .label = "País"}, "COUNTRY"},
    {"FrenchCompany", {.name = "f13", .label = "Société"}, "COMPANY"},
    {"SpanishAddress", {.name = "f14", .label = "Dirección"}, "ADDRESS"},
    {"FrenchPhone", {.name = "f15", .label = "Téléphone"}, "PHONE"},
    {"DutchWebAddress", {.name = "webadres"}, "URL"},
    {"DutchDescription", {.name = "f16", .label = "Omschrijving"}, "DESC"},
    {"DutchCity", {.name = "f17", .label = "Woonplaats"}, "CITY"},
    {"DutchEmail", {.name = "f18", .label = "E-mailadres"}, "EMAIL"},
    {"PortugueseTitle", {.name = "f19", .placeholder = "Nome do site"}, "TITLE"},
    {"PortugueseDescription", {.name = "f20", .label = "Descrição"}, "DESC"},
    {"PortugueseDomain", {.name = "dominio"}, "URL"},
    {"MisspeltWebAddress", {.name = "webadress"}, "URL"},
    {"WebAddressWrittenTogether", {.name = "webaddress"}, "URL"},
    {"GermanWebAddressIsNoStreet", {.name = "f21", .label = "Webadresse"}, "URL"},
    // The weight of a label against a word of the name
    {"TiedLabelBeatsAWordOfTheName", {.name = "user_name", .label = "Your Name"}, "NAME"},
    {"WeakLabelLosesToTheName", {.name = "site_name", .label = "Name"}, "TITLE"},
    {"LabelThatRulesOutStaysOut", {.name = "contact", .label = "Reciprocal link"}, ""},
    // "Name" alone: the hint tells whose
    {"NameOfTheProjectIsTheTitle",
     {.name = "Name", .label = "Name", .placeholder = "Company or project name"},
     "TITLE"},
    {"DutchNameOfTheLinkIsTheTitle",
     {.name = "name", .label = "Naam:", .placeholder = "Naam van de link."},
     "TITLE"},
    {"NameOfAPersonStaysTheName", {.name = "name", .placeholder = "Your full name"}, "NAME"},
    {"CompanyNameHintStaysTheCompany", {.name = "name", .placeholder = "Company name"}, "COMPANY"},
    // A page that asks for no password: the user name is the owner's
    {"UsernameWithoutPassword", {.name = "username"}, "NAME"},
    {"UserNameWithoutPassword", {.name = "user_name"}, "NAME"},
    // A field the page asks to leave empty
    {"HoneypotIsNoField",
     {.name = "emailAddress", .label = "Your Email Address", .placeholder = "Do not fill in this"},
     ""},
};

// The parameterized cases run under the FormReader prefix. The plain tests further down share the
// suite name but take no parameter.
class FieldTable : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldTable, MapsTheControlToItsField) {
    const FieldCase& c = GetParam();
    PageForm form;
    form.controls = {toControl(c.control)};
    // An empty field key means that no line at all is expected, not a line with an empty key. For
    // OwnerEmail the expected text is "EMAIL=OWNER_EMAIL" and a line end.
    const std::string expected =
        *c.field ? std::string(c.field) + '=' + c.control.name + '\n' : std::string();
    EXPECT_EQ(mappingOf(form), expected);
}

INSTANTIATE_TEST_SUITE_P(FormReader, FieldTable, ::testing::ValuesIn(FieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Here the form as a whole matters, since which words are shared depends on all its names
// together. The mapping lists the expected lines in field order.
struct PrefixCase {
    const char* name;
    std::vector<const char*> names; // the form's text boxes
    const char* mapping;            // "KEY=name" lines
};

void PrintTo(const PrefixCase& c, std::ostream* out) {
    *out << c.name;
}

// Words every control of a form shares name the form, not the field: "user" in a plugin's
// prefix does not rule out the Name, "url" in a suffix does not make every box the URL.
const PrefixCase PrefixCases[] = {
    {"PluginPrefix",
     {"wpdir_user_landing_page_url", "wpdir_user_site_title", "wpdir_user_name",
      "wpdir_user_email"},
     "URL=wpdir_user_landing_page_url\nTITLE=wpdir_user_site_title\nNAME=wpdir_user_name\n"
     "EMAIL=wpdir_user_email\n"},
    {"RecordWrapper",
     {"record[link_url]", "record[link_title]", "record[owner]", "record[owner_email]"},
     "URL=record[link_url]\nTITLE=record[link_title]\nNAME=record[owner]\n"
     "EMAIL=record[owner_email]\n"},
    {"SharedSuffix",
     {"url_field", "title_field", "name_field", "email_field"},
     "URL=url_field\nTITLE=title_field\nNAME=name_field\nEMAIL=email_field\n"},
    {"TwoControlsShareNothing", {"site_url", "site_title"}, "URL=site_url\nTITLE=site_title\n"},
};

class PrefixTable : public ::testing::TestWithParam<PrefixCase> {};

// With "url_field", "title_field", "name_field" and "email_field", the word "field" is common to
// all four, and what is left gives URL, TITLE, NAME and EMAIL in turn.
TEST_P(PrefixTable, MatchesWhatIsLeft) {
    PageForm form;
    // The boxes get a name and nothing else, so no label or placeholder can help the match.
    for (const char* name : GetParam().names)
        form.controls.append(toControl({.name = name}));
    EXPECT_EQ(mappingOf(form), GetParam().mapping);
}

INSTANTIATE_TEST_SUITE_P(FormReader, PrefixTable, ::testing::ValuesIn(PrefixCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of UsernameWithoutPassword: the same name gives NAME when it stands alone, but
// nothing once a password box is in the form. The expected text has no NAME line, and the password
// box is mapped to no field either.
TEST(FieldTable, AUserNameBesideAPasswordIsAnAccountNotTheOwner) {
    PageForm form;
    form.controls = {toControl({.name = "username"}), toControl({.name = "url"}),
                     toControl({.name = "title"}), toControl({.type = "password", .name = "pw"})};
    EXPECT_EQ(mappingOf(form), "URL=url\nTITLE=title\n");
}

TEST(FieldTable, ALoginFormIsNeverTheSubmissionForm) {
    const QByteArray page = "<form action=/login method=post><label>Username "
                            "<input name=username></label><input type=password name=pass>"
                            "<input type=submit value='Log in'></form>"
                            "<form action=/add method=post><input name=site_url>"
                            "<input name=site_title></form>";
    const PageReading reading = readPage(page, "text/html", QUrl("http://dir.example/"));
    ASSERT_EQ(reading.forms.size(), 2);
    // The indexes count every form read, the login form included, so the second form is 1.
    EXPECT_EQ(reading.chosen, 1);
    // Cuts the page just before the second form, which leaves the login form whole. With nothing
    // else to pick, the reader must answer -1 rather than fall back on it.
    const QByteArray loginOnly = page.left(page.indexOf("<form action=/add"));
    EXPECT_EQ(readPage(loginOnly, "text/html", QUrl("http://dir.example/")).chosen, -1);
}

// Both "website" and "url" could serve as the URL. The exact name wins although it comes second,
// and the loser is left unmapped instead of being moved to another field.
TEST(FieldTable, AControlServesOneFieldAndTheBetterControlWins) {
    PageForm form;
    form.controls = {toControl({.name = "website"}), toControl({.name = "url"}),
                     toControl({.name = "email"}), toControl({.name = "name"})};
    EXPECT_EQ(mappingOf(form), "URL=url\nNAME=name\nEMAIL=email\n");
}

// A select's options and the option value one category should get. The category must be spelled as
// Categories knows it, with "=>" between parent and child, or the test stops at its lookup.
struct CategoryCase {
    const char* name;
    QList<SelectOption> options;
    const char* category; // one of the 143
    const char* value;    // the option proposed, "" for none
};

void PrintTo(const CategoryCase& c, std::ostream* out) {
    *out << c.name;
}

// The group is the label of the option group around the option, empty for an option that stands
// outside one. Both flags start as false.
SelectOption option(const char* value, const char* text, const char* group = "") {
    return {value, QString::fromUtf8(text), QString::fromUtf8(group), false, false};
}

// The cases show how much context a match needs. "Finance" alone is enough for "Business =>
// Finance", and "Business" alone stands in for its General child, but "Business Services" must not
// serve "Computer => Services" because it names another parent. Where two options carry the same
// text, as with "Software", the group decides. A prompt such as "-- Select a category --" is not
// proposed even for Miscellaneous.
const CategoryCase CategoryCases[] = {
    {"ArrowPath",
     {option("1", "Business > Finance"), option("2", "Finance")},
     "Business => Finance",
     "1"},
    {"OptionGroup",
     {option("1", "Software", "Computer"), option("2", "Software", "Consumer")},
     "Computer => Software",
     "1"},
    {"IndentedChild",
     {option("1", "Business"), option("2", "-- Finance"), option("3", "Arts")},
     "Business => Finance",
     "2"},
    {"TopLevelLeaf", {option("1", "Finance"), option("2", "Music")}, "Business => Finance", "1"},
    {"ParentAlone", {option("1", "Business"), option("2", "Arts")}, "Business => General", "1"},
    {"GeneralUnderItsParent",
     {option("1", "Business > General"), option("2", "Arts")},
     "Business => General",
     "1"},
    {"ParentAlias", {option("1", "Health"), option("2", "Travel")}, "Medical => General", "1"},
    {"OtherIsMiscellaneous", {option("1", "Other"), option("2", "Arts")}, "Miscellaneous", "1"},
    {"PluralAndCount", {option("1", "Web Hostings (12)")}, "Computer => Web Hosting", "1"},
    {"PlaceholderIsNeverProposed", {option("0", "-- Select a category --")}, "Miscellaneous", ""},
    {"AnotherParentsChildIsNot", {option("1", "Business Services")}, "Computer => Services", ""},
    {"NothingFits", {option("1", "Knitting")}, "Business => Finance", ""},
};

class CategoryTable : public ::testing::TestWithParam<CategoryCase> {};

// Builds a form whose only control is the select, asks for proposals for all categories at once,
// then checks only the one the case names.
TEST_P(CategoryTable, ProposesTheOptionThatFits) {
    const CategoryCase& c = GetParam();
    FormControl select;
    select.tag = "select";
    select.type = "select-one";
    select.name = "cat";
    select.options = c.options;
    PageForm form;
    form.controls = {select};
    // One slot for each category, at the position that Categories::indexOf gives, so the result is
    // found by index and not by searching.
    std::array<CategoryProposal, Categories::Count> proposals;
    proposeCategories(form, 0, proposals);
    const int index = Categories::indexOf(c.category);
    // An unknown category gives a negative index, which must not reach the array below.
    ASSERT_GE(index, 0) << c.category;
    EXPECT_EQ(text(proposals[index].value), c.value);
}

INSTANTIATE_TEST_SUITE_P(FormReader, CategoryTable, ::testing::ValuesIn(CategoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A control and the extras it should lead to. An empty string in extras means that nothing is
// proposed for it.
struct ExtraCase {
    const char* name;
    FormControl control;
    const char* extras; // "name,value" lines proposed for it
};

void PrintTo(const ExtraCase& c, std::ostream* out) {
    *out << c.name;
}

// Sets only what decides whether and what a control sends. Labels, placeholder and id stay empty,
// so the name is the only text that could tie it to a standard field.
FormControl extraControl(const char* tag, const char* type, const char* name, const char* value,
                         bool checked = false) {
    FormControl c;
    c.tag = tag;
    c.type = type;
    c.name = name;
    c.value = value;
    c.checked = checked;
    return c;
}

// The select's own value stays empty because what it sends comes from its options. The listBox
// flag matters when none is selected: a drop-down then sends its first option, a list box sends
// nothing.
FormControl selectOf(const char* name, QList<SelectOption> options, bool listBox = false) {
    FormControl c = extraControl("select", "select-one", name, "");
    c.options = std::move(options);
    c.listBox = listBox;
    return c;
}

// Works on its own copy, so it can wrap a selectOf call inside the table. The index must lie
// within the options, and marks already set on other options are kept.
FormControl selected(FormControl c, int index) {
    c.options[index].selected = true;
    return c;
}

// In the two "lang" cases the options are the same and only the mark differs: with none selected
// the first, "en", is sent, and with index 1 marked it is "de". The hidden "_charset_" field is
// empty in the page but is sent with the name of the form's charset, here windows-1252, as the
// form names no other.
const ExtraCase ExtraCases[] = {
    {"HiddenKeepsItsValue", extraControl("input", "hidden", "mode", "add"), "mode,add\n"},
    {"CheckedBoxIsSent", extraControl("input", "checkbox", "agree", "yes", true), "agree,yes\n"},
    {"UncheckedBoxIsNot", extraControl("input", "checkbox", "news", "1"), ""},
    {"CheckedRadioIsSent", extraControl("input", "radio", "plan", "free", true), "plan,free\n"},
    {"SelectSendsItsFirstOption", selectOf("lang", {option("en", "English"), option("de", "DE")}),
     "lang,en\n"},
    {"SelectSendsTheSelectedOption",
     selected(selectOf("lang", {option("en", "English"), option("de", "DE")}), 1), "lang,de\n"},
    {"ListBoxSendsNothingUnpicked", selectOf("tags", {option("a", "A")}, true), ""},
    {"EmptyCharsetFieldSendsTheCharset", extraControl("input", "hidden", "_charset_", ""),
     "_charset_,windows-1252\n"},
    {"FileIsNeverSent", extraControl("input", "file", "logo", ""), ""},
    {"ResetIsNeverSent", extraControl("input", "reset", "clear", "Clear"), ""},
    {"UnnamedIsNeverSent", extraControl("input", "hidden", "", "x"), ""},
};

class ExtraTable : public ::testing::TestWithParam<ExtraCase> {};

// Goes through the full proposal of a one-control form, so a control taken for a standard field
// would be missing from the extras. The names in the table are chosen to match none.
TEST_P(ExtraTable, ProposesWhatTheBrowserSends) {
    const ExtraCase& c = GetParam();
    PageForm form;
    form.method = "POST";
    form.controls = {c.control};
    QString got;
    // Each extra ends with a line end, so two extras cannot run together and a form without extras
    // gives an empty string.
    for (const ProposedExtra& extra : proposeDefinition(form).extras)
        got += extra.name + u',' + extra.value + u'\n';
    EXPECT_EQ(text(got), c.extras);
}

INSTANTIATE_TEST_SUITE_P(FormReader, ExtraTable, ::testing::ValuesIn(ExtraCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Among several submit buttons just one counts as clicked, and only that one adds its name and
// value. The second is expected here, which shows that the choice is not simply the first in the
// form.
TEST(ExtraTable, TheChosenSubmitButtonAndImageClickAreSent) {
    PageForm form;
    form.controls = {extraControl("input", "submit", "preview", "Preview"),
                     extraControl("input", "submit", "send", "Add my site"),
                     extraControl("input", "submit", "other", "Other")};
    QString got;
    for (const ProposedExtra& extra : proposeDefinition(form).extras)
        got += extra.name + u',' + extra.value + u'\n';
    EXPECT_EQ(text(got), "send,Add my site\n") << "a preview button is not the submission";

    // The same form is used again with its controls replaced, so the text collected so far must be
    // cleared too. An image button sends the click position as two entries, its name with .x and
    // .y added; both are proposed as 0.
    form.controls = {extraControl("input", "image", "go", "")};
    got.clear();
    for (const ProposedExtra& extra : proposeDefinition(form).extras)
        got += extra.name + u',' + extra.value + u'\n';
    EXPECT_EQ(text(got), "go.x,0\ngo.y,0\n");
}

} // namespace
