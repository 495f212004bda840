// Test Engine through the add page: the guarded demo page wants its session cookie and a
// one-time token, which only a test that opens the add page first can give it.
#include <QComboBox>

#include "demoserver.h"
#include "samples.h"
#include "shell/testview/replyviewer.h"
#include "testrunfixture.h"

namespace {

const QString Refused = "Your session has expired or was never opened: open the add page first.";

class SessionTest : public TestRunTest {
  protected:
    // The example engine sent to the guarded page's action, with a token stored long ago.
    void prepare(bool openAddPageFirst, const QString& addPage = {}) {
        EngineDefinition engine = Samples::exampleEngine(demo.url("/guarded/submit"));
        engine.addUrl = (addPage.isEmpty() ? demo.url("/guarded/add") : addPage).toLatin1();
        engine.extraFields.append("csrf_token,stale0123456789abcdef0123456789abcd");
        engine.options = {"UTF-8", openAddPageFirst, {"csrf_token"}};
        openTestPage();
        editAndSave(engine);
        window().record() = Samples::exampleRecord();
        siteBox()->setEditText("Example Site");
    }
    int requests(const std::string& line) {
        int count = 0;
        for (const std::string& entry : demo.log())
            count += entry == line;
        return count;
    }

    DemoServer demo;
};

TEST_F(SessionTest, OpeningTheAddPageFirstGivesTheCookieAndTheFreshToken) {
    prepare(true);

    runTest();

    EXPECT_EQ(messageTexts(), QStringList{Reminder});
    const QString page = viewer()->toPlainText();
    EXPECT_TRUE(page.contains("Thank you!")) << page.toStdString();
    EXPECT_FALSE(page.contains("stale")) << "the stored token was replaced";
    EXPECT_TRUE(page.contains("csrf_token")) << page.toStdString();
    EXPECT_EQ(requests("GET /guarded/add 200"), 1);
    EXPECT_EQ(requests("POST /guarded/submit 200"), 1);
    EXPECT_EQ(led()->state(), StatusLed::State::Off);
}

TEST_F(SessionTest, WithoutTheChoiceTheEnginesRefusalIsShown) {
    prepare(false);

    runTest();

    EXPECT_EQ(messageTexts(),
              (QStringList{Reminder, "The following error occurred: 151: 403 Forbidden"}));
    EXPECT_TRUE(viewer()->toPlainText().contains(Refused)) << viewer()->toPlainText().toStdString();
    EXPECT_EQ(requests("GET /guarded/add 200"), 0);
}

TEST_F(SessionTest, EachTestFetchesItsOwnTokenAndCookie) {
    prepare(true);

    runTest();
    runTest();

    // A token is good once: a second test that reused the first one's would be refused.
    EXPECT_EQ(messageTexts(), (QStringList{Reminder, Reminder}));
    EXPECT_TRUE(viewer()->toPlainText().contains("Thank you!"));
    EXPECT_EQ(requests("GET /guarded/add 200"), 2);
    EXPECT_EQ(requests("POST /guarded/submit 200"), 2);
}

TEST_F(SessionTest, AFailedAddPageStopsBeforeAnythingIsPosted) {
    prepare(true, demo.url("/no-such-page"));

    runTest();

    EXPECT_EQ(messageTexts(), (QStringList{Reminder, "The following error occurred: Opening the "
                                                     "add page: 151: 404 Not Found"}));
    EXPECT_EQ(requests("POST /guarded/submit 200") + requests("POST /guarded/submit 403"), 0);
    EXPECT_EQ(led()->state(), StatusLed::State::Failed);
}

} // namespace
