// The Read Form review's decisions without its window: what each row offers, what is ticked
// at first and what taking the ticked rows makes of the editor's definition.

#include <gtest/gtest.h>

#include "engines/categories.h"
#include "forms/review.h"

namespace {

// A std::string prints as readable text when a gtest expectation fails, which is why the tests
// compare through it.
std::string text(const QString& s) {
    return s.toStdString();
}

// Sets just these four members and leaves the others at their defaults, so a test that needs a
// label or options assigns them afterwards.
FormControl control(const char* tag, const char* type, const char* name, const char* value = "") {
    FormControl c;
    c.tag = tag;
    c.type = type;
    c.name = name;
    c.value = value;
    return c;
}

// One index names the same standard box in the proposal, the editor's definition, the ticks and
// the taken rows, so the tests can follow a box through the whole review.
constexpr int Url = static_cast<int>(StandardField::Url);
constexpr int Title = static_cast<int>(StandardField::Title);
constexpr int Category = static_cast<int>(StandardField::Category);

struct TickCase {
    const char* name;
    const char* proposal; // what the form proposes for a box
    // Bytes in windows-1252, while the proposal above is UTF-8, so the two have to be decoded
    // before they can be compared.
    QByteArray now;       // what the editor holds in it
    bool ticked;
};

// gtest finds this function by argument-dependent lookup; without it a failing case would be shown
// as the raw bytes of the struct.
void PrintTo(const TickCase& c, std::ostream* out) {
    *out << c.name;
}

const TickCase TickCases[] = {
    {"EmptyBoxTakesTheProposal", "link_url", "", true},
    {"BlankBoxTakesTheProposal", "link_url", "  ", true},
    {"NewEngineAddressTakesIt", "link_url", "http://", true},
    {"NewSecureAddressTakesIt", "link_url", "https://", true},
    {"SameTextIsTicked", "link_url", "link_url", true},
    {"UsersTextIsKept", "link_url", "my_url", false},
    {"NoProposalIsNeverTicked", "", "", false},
    {"Windows1252TextComparesAsText", "caf\xc3\xa9", "caf\xe9", true},
};

class DefaultTick : public ::testing::TestWithParam<TickCase> {};

TEST_P(DefaultTick, LosesNothingTheUserTyped) {
    const TickCase& c = GetParam();
    EXPECT_EQ(takenByDefault(QString::fromUtf8(c.proposal), c.now), c.ticked);
}

// The case's name becomes the test's suffix, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Review, DefaultTick, ::testing::ValuesIn(TickCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The definition starts as a new engine and is changed step by step, so the later expectations
// depend on the changes made before them.
TEST(ReviewTicks, EveryRowFollowsTheSameRuleAndTheSessionFollowsThePage) {
    FormProposal proposal;
    proposal.action = "https://dir.example/add.php";
    proposal.method = "POST";
    proposal.fields[Url] = "url";
    proposal.fields[Title] = "title";
    proposal.categories[3] = {"12", "Finance"};
    proposal.categories[4] = {"13", "Health"};
    EngineDefinition current;
    current.action = "http://";
    // GET differs from the proposed POST and would be kept as the user's choice if the action
    // above were more than a bare scheme.
    current.method = "GET";
    current.fields[Title] = "my_title";
    current.categories[4] = "7";

    // The last argument says whether the page set a cookie. With it false and no fresh fields
    // proposed, nothing asks for a session.
    ReviewTicks ticks = defaultTicks(proposal, current, false);
    EXPECT_TRUE(ticks.action);
    EXPECT_TRUE(ticks.method) << "an engine without an action takes the method too";
    EXPECT_TRUE(ticks.fields[Url]);
    EXPECT_FALSE(ticks.fields[Title]);
    EXPECT_FALSE(ticks.fields[Category]);
    // Slot 3 is blank in the editor and takes the proposed 12; slot 4 holds 7 against the proposed
    // 13 and is kept; slot 5 has no proposal.
    EXPECT_TRUE(ticks.categories[3]);
    EXPECT_FALSE(ticks.categories[4]);
    EXPECT_FALSE(ticks.categories[5]);
    EXPECT_FALSE(ticks.charset);
    EXPECT_FALSE(ticks.session);

    current.action = "https://mine.example/add";
    ticks = defaultTicks(proposal, current, true);
    EXPECT_FALSE(ticks.action);
    EXPECT_FALSE(ticks.method) << "the user's own engine keeps its GET";
    EXPECT_TRUE(ticks.session) << "the page set a cookie";
    current.method = "POST";
    proposal.charset = "UTF-8";
    // The cookie argument is false in the next call, so this field alone has to tick the session.
    proposal.freshFields = {"token"};
    ticks = defaultTicks(proposal, current, false);
    EXPECT_TRUE(ticks.method) << "the same method";
    EXPECT_TRUE(ticks.charset);
    EXPECT_TRUE(ticks.session) << "a fresh field needs the page first";
}

TEST(ReviewFieldChoices, OnlyNamedControlsAUserFillsInOnceEach) {
    PageForm form;
    form.controls = {
        control("input", "text", "url"),        control("input", "hidden", "token"),
        control("input", "text", ""),           control("textarea", "textarea", "desc"),
        control("input", "radio", "type"),      control("input", "radio", "type"),
        control("select", "select-one", "cat"), control("input", "submit", "go"),
        control("input", "image", "pic"),       control("button", "button", "more"),
        control("input", "reset", "clear"),     control("input", "checkbox", "agree"),
        control("input", "file", "logo")};
    // The empty choice comes first and stands for no field; the rest follow the page's order. The
    // hidden token, the nameless input and the four kinds of button drop out, and the two radios
    // called type give one choice.
    EXPECT_EQ(fieldChoices(form), (QStringList{"", "url", "desc", "type", "cat", "agree", "logo"}));
}

TEST(ReviewCategoryOptions, SelectOptionsByTextRadiosByLabelAndOnlyTheProposedControl) {
    PageForm form;
    FormControl select = control("select", "select-one", "cat");
    // The first string of an option is the value it sends, the second its text and the third its
    // group, which is why Music in the group Arts is listed as "Arts / Music".
    select.options = {{"1", "Arts", "", false, false}, {"2", "Music", "Arts", false, false}};
    // Another select on the same form: its option 9 must not appear among the categories, since
    // the proposal names cat.
    FormControl other = control("select", "select-one", "region");
    other.options = {{"9", "North", "", false, false}};
    FormControl radioA = control("input", "radio", "cat", "3");
    radioA.label = "Travel";
    FormControl radioB = control("input", "radio", "cat", "4");
    form.controls = {select, other, radioA, radioB};

    EXPECT_EQ(
        categoryOptions(form, "cat"),
        (QList<ReviewOption>{{"Arts", "1"}, {"Arts / Music", "2"}, {"Travel", "3"}, {"4", "4"}}))
        << "a radio without a label shows its value";
    EXPECT_TRUE(categoryOptions(form, "").isEmpty()) << "no category control, no options";
    EXPECT_TRUE(categoryOptions(form, "missing").isEmpty());
}

// A row is the list of options with an empty one put in front, so an option's index in the row is
// one more than in the list passed in.
TEST(ReviewCategoryRow, TheProposalIsPickedOrAddedWhenNoOptionSendsIt) {
    // Two options send the value 2, which lets the test see which of them is picked.
    const QList<ReviewOption> options{{"Arts", "1"}, {"Music", "2"}, {"Again", "2"}};
    CategoryRow row = categoryRow(options, {"2", "Music"});
    ASSERT_EQ(row.options.size(), 4);
    EXPECT_EQ(row.options[0], (ReviewOption{"", ""})) << "no translation comes first";
    EXPECT_EQ(row.selected, 2) << "the first option that sends the value";

    // No option sends 77, so the proposal itself is appended as the fifth entry and picked at
    // index 4. The row can then still show and take what the form proposed.
    row = categoryRow(options, {"77", "Gone"});
    ASSERT_EQ(row.options.size(), 5);
    EXPECT_EQ(row.options.last(), (ReviewOption{"Gone", "77"}));
    EXPECT_EQ(row.selected, 4);

    row = categoryRow(options, {});
    EXPECT_EQ(row.options.size(), 4);
    EXPECT_EQ(row.selected, 0) << "no proposal picks nothing";
}

TEST(ReviewExtras, LeftOutWhenUnstorableUntickedWhenTheUsersEntryDiffers) {
    FormProposal proposal;
    proposal.extras = {{"agree", "yes", true},
                       {"token", "abc", true},
                       {"lang", "ja", true},
                       {"note", QString::fromUtf8("日本"), false},
                       {"sym", QString::fromUtf8("★"), true}};
    EngineDefinition current;
    // An entry is the name, a comma and the value. The three cover a different value, the same
    // value and a name the form does not send.
    current.extraFields = {"token,mine", "lang,ja", "other,1"};

    const QList<ReviewExtra> extras = reviewExtras(proposal, current);
    // The members are the text shown, the entry to store, the tick and the removal mark. A row
    // that cannot be stored has an empty entry, so there is nothing to take from it, and removal
    // rows come after the form's own.
    const QList<ReviewExtra> expected{
        {"agree,yes", "agree,yes", true},
        {"token,abc", "token,abc", false},
        {"lang,ja", "lang,ja", true},
        {QString::fromUtf8("note,日本  (left out: an engine file cannot hold this text)"), "",
         false},
        {QString::fromUtf8("sym,★  (left out: an engine file cannot hold this text)"), "", false},
        {"other,1  (not sent by this form: ticked to remove it)", "other,1", true, true},
    };
    // Stops the test on a wrong count, since the loop below indexes both lists.
    ASSERT_EQ(extras.size(), expected.size());
    for (int i = 0; i < extras.size(); ++i) {
        EXPECT_EQ(text(extras[i].text), text(expected[i].text)) << i;
        EXPECT_EQ(text(extras[i].entry), text(expected[i].entry)) << i;
        EXPECT_EQ(extras[i].ticked, expected[i].ticked) << i;
        EXPECT_EQ(extras[i].removal, expected[i].removal) << i;
    }
}

// A form sends a name many times (a box array, a list of several choices): every value is
// proposed and taken, an editor's entry is the user's only when the form never sends it,
// and the editor's entries of names the form does not send are offered for removal.
TEST(ReviewExtras, RepeatedNamesStaleEntriesAndReasons) {
    FormProposal proposal;
    // Makes url a name the form sends through a standard field, so the editor's entry url,x is not
    // offered for removal although no extra has that name.
    proposal.fields[Url] = "url";
    proposal.extras = {{"multi[]", "a"},
                       {"multi[]", "c"},
                       {"note", "a\r\nb", false, "an engine file cannot hold a line break"}};
    EngineDefinition current;
    current.extraFields = {"multi[]", "multi[],c", "url,x", "old_engine,1"};
    // Both multi[] entries now equal pairs the form sends, so neither counts as the user's own and
    // both rows stay ticked.
    current.extraFields[0] = "multi[],a";

    const QList<ReviewExtra> extras = reviewExtras(proposal, current);
    ASSERT_EQ(extras.size(), 4);
    EXPECT_TRUE(extras[0].ticked && extras[1].ticked) << "the user's entries are the form's";
    // The reason that came with the proposal replaces the general one about text the file cannot
    // hold.
    EXPECT_EQ(text(extras[2].text),
              "note,a\r\nb  (left out: an engine file cannot hold a line break)");
    EXPECT_FALSE(extras[2].ticked);
    EXPECT_EQ(text(extras[3].entry), "old_engine,1");
    EXPECT_TRUE(extras[3].removal && extras[3].ticked);

    ReviewTaken taken;
    taken.extras = {"multi[],b", "multi[],d", "new,1"};
    taken.removed = {"old_engine,1"};
    // The taken b and d stand together where the first multi[] entry was, and the later multi[],c
    // goes. The entries keep and url have no taken row and stay in their order, old_engine is
    // removed and new is added last.
    current.extraFields = {"keep,0", "multi[],a", "url,x", "multi[],c", "old_engine,1"};
    EXPECT_EQ(mergeReview(current, proposal, taken).extraFields,
              (QList<QByteArray>{"keep,0", "multi[],b", "multi[],d", "url,x", "new,1"}));
}

TEST(ReviewMerge, TakenRowsReplaceTheirBoxesAndNothingElseChanges) {
    EngineDefinition current;
    current.name = "Mine";
    current.addUrl = "https://dir.example/add";
    current.action = "https://old.example/";
    current.method = "GET";
    current.fields[Url] = "old_url";
    current.fields[Title] = "old_title";
    current.categories[2] = "5";
    current.extraFields = {"token,old", "keep,1"};
    // Replaced as a whole when the session row is taken, not added to.
    current.options.freshFields = {"stale"};

    FormProposal proposal;
    proposal.charset = "UTF-8";
    proposal.freshFields = {"token", QString::fromUtf8("ключ")};

    ReviewTaken taken;
    taken.action = "https://dir.example/submit";
    taken.method = "POST";
    taken.fields[Url] = "link_url";
    taken.fields[Title] = QString::fromUtf8("日本"); // cannot be held: the box stays
    taken.categories[3] = "12";
    taken.extras = {"token,new", "agree,on"};
    // Just a tick: the charset itself is read from the proposal, as are the fresh fields for the
    // session tick below.
    taken.charset = true;
    taken.session = true;

    EngineDefinition merged = mergeReview(current, proposal, taken);
    EXPECT_EQ(merged.name, "Mine");
    EXPECT_EQ(merged.addUrl, "https://dir.example/add");
    EXPECT_EQ(merged.action, "https://dir.example/submit");
    EXPECT_EQ(merged.method, "POST");
    EXPECT_EQ(merged.fields[Url], "link_url");
    EXPECT_EQ(merged.fields[Title], "old_title");
    EXPECT_EQ(merged.categories[2], "5");
    EXPECT_EQ(merged.categories[3], "12");
    EXPECT_EQ(merged.extraFields, (QList<QByteArray>{"token,new", "keep,1", "agree,on"}))
        << "an entry of the same name is replaced in place, a new one added";
    EXPECT_EQ(merged.options.charset, "UTF-8");
    EXPECT_TRUE(merged.options.openAddPageFirst);
    EXPECT_EQ(merged.options.freshFields, (QList<QByteArray>{"token"}))
        << "a fresh field the file cannot name is left out";

    // Even the stale fresh field survives, because the session row is not ticked here. The
    // proposal reports no captcha either, which would be kept without a tick.
    EXPECT_EQ(mergeReview(current, proposal, ReviewTaken{}), current) << "nothing taken";
}

} // namespace
