// The one choice of form and button that Read Form, a test's add page step and the check
// share, the names a form can send or requires, and the boxes the proposal ticks.

#include <cctype>
#include <gtest/gtest.h>

#include "forms/pagereader.h"
#include "forms/review.h"
#include "forms/submitform.h"

namespace {

// The address the pages are read at. A form without an action sends here, which is how the first
// case below gets two forms with the same target.
const QUrl Page("http://dir.example/add.php");

// Wraps a fragment in a whole page and declares UTF-8, so a test writes just the form it is about.
PageReading read(const QByteArray& html) {
    return readPage("<html><body>" + html + "</body></html>", "text/html; charset=utf-8", Page);
}

// A form the reader takes for one that adds sites.
const QByteArray AddControls = R"(<input name="url"><input name="title">
    <textarea name="description"></textarea><input name="email" type="email">)";

// One page, what the definition knows about its engine, and the form and button that have to be
// chosen for it.
struct ChoiceCase {
    const char* name;
    QByteArray html;
    QString action; // the definition's; empty for none
    // Names the definition sends. They decide when neither the action nor the reader's pick
    // settles the form, so in several cases they point to the wrong form on purpose.
    QStringList names;
    // Index into the page's forms, counted from 0 in page order.
    int form;
    QString submitter; // the button's value; empty for none
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.name;
}

class ChooseSubmission : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseSubmission, TakesTheFormAndButtonThatSendToTheAction) {
    const ChoiceCase& c = GetParam();
    const PageReading reading = read(c.html);
    // An empty action is passed as an empty QUrl, which stands for a definition that has no action
    // yet.
    const SubmitChoice choice =
        chooseSubmission(reading, c.action.isEmpty() ? QUrl() : QUrl(c.action), c.names);
    // Has to stop the test on a mismatch, because the index is used on reading.forms just below.
    ASSERT_EQ(choice.form, c.form);
    // The submitter is an index into the chosen form's controls and is negative when no button was
    // chosen. It is compared by the button's value, so a case need not count controls.
    const QString button = choice.submitter < 0
                               ? QString()
                               : reading.forms[choice.form].controls[choice.submitter].value;
    EXPECT_EQ(button.toStdString(), c.submitter.toStdString());
}

// The order of the deciding signs shows in the cases. In the first both forms send to the page and
// the other form holds q, yet the form that adds sites wins. In the last neither form is one that
// adds sites, so the names decide: the search form holds none of user and pass, the login form
// both.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseSubmission,
    ::testing::Values(
        ChoiceCase{"two forms sending to the page: the reader's pick",
                   R"(<form method="post"><input name="q"><input type="submit" value="Go"></form>
                      <form method="post">)" +
                       AddControls + R"(<input type="submit" value="Add"></form>)",
                   "http://dir.example/add.php",
                   {"q"},
                   1,
                   "Add"},
        ChoiceCase{"the action's query does not matter",
                   R"(<form action="/search"><input name="q"></form>
                      <form action="/submit?sid=1" method="post">)" +
                       AddControls + "</form>",
                   "http://dir.example/submit?sid=2",
                   {},
                   1,
                   ""},
        ChoiceCase{"a button's formaction sends to the action",
                   R"(<form action="/a" method="post">)" + AddControls +
                       R"(<input type="submit" value="Add">
                          <input type="submit" value="Old" formaction="/old.cgi"></form>)",
                   "http://dir.example/old.cgi",
                   {},
                   0,
                   "Old"},
        ChoiceCase{"a preview button first: the button that adds",
                   R"(<form method="post">)" + AddControls +
                       R"(<input type="submit" name="preview" value="Preview" formmethod="get">
                          <input type="submit" value="Add"></form>)",
                   "",
                   {},
                   0,
                   "Add"},
        ChoiceCase{"no form sends there: the reader's pick",
                   R"(<form action="/s"><input name="q"></form>
                      <form action="/new" method="post">)" +
                       AddControls + "</form>",
                   "http://dir.example/gone",
                   {"q"},
                   1,
                   ""},
        ChoiceCase{"no pick: the form holding most of the names",
                   R"(<form action="/s"><input name="q"></form>
                      <form action="/login" method="post"><input name="user">
                      <input name="pass" type="password"></form>)",
                   "http://dir.example/gone",
                   {"user", "pass"},
                   1,
                   ""}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) {
        // The cases are named in plain prose, but gtest accepts letters, digits and underscores
        // alone, so "page: the reader's" becomes "page__the_reader_s". Two names that differ just
        // in punctuation would collide.
        std::string name = info.param.name;
        // The cast matters because isalnum is undefined for a negative char.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// This suite and the parameterized one do not clash, since gtest registers the latter as
// Cases/ChooseSubmission.
TEST(ChooseSubmission, APageWithoutAFormHasNoChoice) {
    const SubmitChoice choice = chooseSubmission(read("<p>closed</p>"), QUrl(Page));
    // A caller has to check for -1 before it indexes the page's forms.
    EXPECT_EQ(choice.form, -1);
    EXPECT_EQ(choice.submitter, -1);
}

TEST(SubmitForm, TheButtonsFormactionAndFormmethodOverrideTheForms) {
    const PageReading reading = read(R"(<form action="/a" method="post">
        <button formaction="/b" formmethod="GET">Add</button><input type="submit" value="X"></form>)");
    // Control 0 is the button with its own action and method, control 1 the plain submit that
    // falls back to the form's.
    const PageForm& form = reading.forms[0];
    EXPECT_EQ(submitAction(form, 0), "http://dir.example/b");
    EXPECT_EQ(submitMethod(form, 0), "GET");
    EXPECT_EQ(submitAction(form, 1), "http://dir.example/a");
    // The page says post in small letters, so the method is given in capitals however the page
    // writes it.
    EXPECT_EQ(submitMethod(form, 1), "POST");
    // With -1 no button is pressed, and the form's own action applies.
    EXPECT_EQ(submitAction(form, -1), "http://dir.example/a");
}

TEST(SubmitForm, NamesAFormCanSendAndThoseItRequires) {
    const PageReading reading = read(R"(<form method="post">
        <input name="url" required> <input name="ro" required readonly>
        <input name="off" required disabled> <input type="hidden" name="h" required>
        <input type="checkbox" name="agree" required readonly>
        <input type="radio" name="plan" value="a"><input type="radio" name="plan" value="b" required>
        <select name="cat" required><option>x</option></select>
        <input type="image" name="go" src="g.gif" required><input type="image" src="h.gif">
        </form>)");
    const PageForm& form = reading.forms[0];
    // A control that is read-only, disabled or hidden is exempt from being required, and so is an
    // image button. The checkbox agree stays in the list because readonly has no effect on
    // checkboxes, and one required radio makes the whole group plan required.
    EXPECT_EQ(requiredNames(form), (QStringList{"url", "agree", "plan", "cat"}));
    // Wider than what would be sent right now: the disabled control is included. An image button
    // called go gives go.x and go.y as well as go, and one without a name gives plain x and y. The
    // two radios give plan once.
    EXPECT_EQ(sendableNames(form), (QStringList{"url", "ro", "off", "h", "agree", "plan", "cat",
                                                "go.x", "go.y", "go", "x", "y"}));
}

TEST(ProposeDefinition, TicksWhatABrowserCannotSubmitWithout) {
    const PageReading reading = read(R"(<form method="post">)" + AddControls + R"(
        <input type="checkbox" name="agree" required>
        <input type="checkbox" name="rules" value="yes" required>
        <input type="checkbox" name="news" value="1">
        <input type="radio" name="plan" value="free" disabled>
        <input type="radio" name="plan" value="basic"><input type="radio" name="plan" value="pro" required>
        <input type="radio" name="speed" value="slow" required>
        <input type="radio" name="speed" value="fast" checked>
        <input type="submit" value="Add"></form>)");
    // The checkbox news is neither ticked nor required, so it must appear in neither list below.
    const FormProposal proposal = proposeDefinition(reading.forms[0]);
    QStringList required;
    QStringList others;
    for (const ProposedExtra& extra : proposal.extras)
        (extra.requiredByForm ? required : others).append(extra.name + u',' + extra.value);
    // A checkbox without a value sends on. For plan the first radio that is not disabled is
    // proposed, so free is skipped and basic taken, even though the required mark stands on pro.
    // The group speed is required too, but fast is already checked and meets that, so it counts
    // among the others.
    EXPECT_EQ(required, (QStringList{"agree,on", "rules,yes", "plan,basic"}));
    EXPECT_EQ(others, QStringList{"speed,fast"});
    // The review names them, and takes them as the box sends them.
    const QList<ReviewExtra> review = reviewExtras(proposal, {});
    // Three required extras and one other. The definition is empty, so no removal rows are added
    // and no entry of the user's can untick one.
    ASSERT_EQ(review.size(), 4);
    // The note about the requirement is part of the shown text alone; the entry to store stays
    // agree,on.
    EXPECT_EQ(review[0], (ReviewExtra{"agree,on  (required by the form)", "agree,on", true}));
    EXPECT_EQ(review[3], (ReviewExtra{"speed,fast", "speed,fast", true}));
}

TEST(CaptchaSigns, TheReadersHintsThenEachControlThatMentionsOne) {
    const PageReading reading = read(R"(<form method="post">)" + AddControls + R"(
        <div class="g-recaptcha"></div><label>Security code <input name="sc"></label>
        <input name="captcha_answer"></form>)");
    // Nothing in the name sc hints at a captcha: its label, Security code, does. It stands before
    // captcha_answer on the page but comes after it here, so the list does not follow page order.
    EXPECT_EQ(captchaSigns(reading.forms[0]), (QStringList{"g-recaptcha", "captcha_answer", "sc"}));
    const FormProposal proposal = proposeDefinition(reading.forms[0]);
    EXPECT_TRUE(proposal.captcha);
    // Kept with the definition whatever the user takes in the review.
    EXPECT_TRUE(mergeReview({}, proposal, {}).options.captcha);
    // The same controls without the signs must not set the flag, or it would say nothing about the
    // page.
    EXPECT_FALSE(proposeDefinition(read(R"(<form>)" + AddControls + "</form>").forms[0]).captcha);
}

} // namespace
