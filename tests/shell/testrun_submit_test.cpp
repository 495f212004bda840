// Test Engine in the real window: the checks before anything is sent, the quiet save, the site
// the test submits, and what reaches the engine's form action.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "engines/enginefile.h"
#include "samples.h"
#include "shell/testview/replyviewer.h"
#include "testrun/enginetest.h"
#include "testrunfixture.h"
#include "testserver.h"

namespace {

// Runs the engine test in the real window against a local HTTP server and compares what that
// server received with what the user sees. A test registers its answer, starts the server, opens
// the test page, saves an engine whose action is the server's address, chooses a site and calls
// runTest. The run checks the site and the engine, saves the engine without a message, shows the
// reminder, then reads the data file and sends the form. Request count, saved definition, recorded
// boxes, reply page and light together tell at which of these stages a run ended.
void answerThanks(const httplib::Request&, httplib::Response& response) {
    response.set_content("<html><body><p>Thank you</p></body></html>", "text/html");
}

class SubmitTest : public TestRunTest {
  protected:
    // The example engine, saved, sending to `action`, with the example record in place.
    void prepareExample(const QUrl& action, const QByteArray& method = "POST") {
        // The page must be open before the engine can be edited in it. The record is then written
        // straight into the window and the site box gets its text in one call, because typing
        // through typeSite would load a profile at every keystroke and replace the record.
        openTestPage();
        editAndSave(Samples::exampleEngine(action, method));
        window().record() = Samples::exampleRecord();
        siteBox()->setEditText("Example Site");
    }
};

TEST_F(SubmitTest, PostSendsTheExampleFormEncodedWithItsHeaders) {
    TestServer server;
    server.onPost("/cgi/add", answerThanks);
    server.start();
    prepareExample(server.url("/cgi/add"));

    runTest();

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/cgi/add");
    // The whole body is compared, so the order of the fields and every escape count, not just the
    // presence of each field.
    EXPECT_EQ(requests[0].body, Samples::ExampleEncoded.toStdString());
    EXPECT_EQ(requests[0].header("User-Agent"), "devSoft's HTTP Component V1.0");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].header("Content-Length"), std::to_string(Samples::ExampleEncoded.size()));
    EXPECT_EQ(messageTexts(), QStringList{Reminder});
    EXPECT_EQ(viewer()->toPlainText(), "Thank you");
    EXPECT_EQ(led()->state(), StatusLed::State::Off);
}

TEST_F(SubmitTest, PlaceholdersStayInTheRecordForTheNextTest) {
    TestServer server;
    server.onPost("/add", answerThanks);
    server.start();
    prepareExample(server.url("/add"));

    runTest();

    // A reference to the window's own record, so these checks see what the run left behind. Blank
    // fields now hold their placeholders, while the key and the description that the example did
    // supply are unchanged.
    const Tform1& record = window().record();
    EXPECT_EQ(record.title, "None Entered");
    EXPECT_EQ(record.email, "None@Entered");
    EXPECT_EQ(record.name, "None Entered");
    EXPECT_EQ(record.state, "NA");
    EXPECT_EQ(record.zip, "00000");
    EXPECT_EQ(record.fax, "000-000-0000");
    EXPECT_EQ(record.keys[0], "alpha");
    EXPECT_EQ(record.desc, QList<QByteArray>({"Line one", "Line two"}));

    // The second test starts from the filled record and sends the same fields.
    runTest();
    // The server's list grows over both runs, so the second submission is at index 1. Its body
    // must equal the first one's: a placeholder kept in the record is sent like any entered value
    // and is not filled in or escaped twice.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].body, Samples::ExampleEncoded.toStdString());
    EXPECT_EQ(messageTexts(), QStringList({Reminder, Reminder}));
}

TEST_F(SubmitTest, ReservedBlankAndNonAsciiCharactersAreEncoded) {
    TestServer server;
    server.onPost("/add", answerThanks);
    server.start();
    // The profile is written as raw Windows-1252 bytes. The byte E9 is an e with an acute accent
    // there, and it must go out as the single escape %E9, not as the UTF-8 pair %C3%A9.
    workspace.write("sites/tnxprofiles.tnx",
                    "[Fish Shop]\r\nFORWARD=http://\r\nURL=www.fish.example/?a=1&b=2\r\n"
                    "TITLE=Fish & Chips = 1+1 caf\xE9\r\nDESC=Fresh fish, daily\r\n"
                    "CATEGORY=Miscellaneous\r\nKEY1=fish\r\nEMAIL=ann+fish@example.com\r\n");
    openTestPage();
    EngineDefinition engine = Samples::exampleEngine(server.url("/add"));
    // Each extra field is a name and a value parted by a comma: "x y,a&b=c" is sent as
    // x+y=a%26b%3Dc. Name and value are both encoded, otherwise the & and = inside the value would
    // read as a further field.
    engine.extraFields = {"x y,a&b=c", "lang,fr"};
    editAndSave(engine);
    typeSite("Fish Shop");

    runTest();

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // FORWARD and URL are joined into one address before encoding. The description line is
    // followed by a space, hence the + before &k. The key field holds 18 places joined by a comma
    // and a space, so one filled key still brings 17 separators, and the category Miscellaneous is
    // sent as Misc.
    const QByteArray expected = "u=http%3A%2F%2Fwww.fish.example%2F%3Fa%3D1%26b%3D2"
                                "&t=Fish+%26+Chips+%3D+1%2B1+caf%E9&e=ann%2Bfish%40example.com"
                                "&d=Fresh+fish%2C+daily+&k=fish" +
                                QByteArray("%2C+").repeated(17) + "&c=Misc&x+y=a%26b%3Dc&lang=fr";
    EXPECT_EQ(requests[0].body, expected.toStdString());
}

struct GetCase {
    const char* name;
    const char* action; // path and query of the form action
    const char* target; // what the engine must receive; QUERY stands for the fields
};

class GetTest : public SubmitTest, public ::testing::WithParamInterface<GetCase> {};

// The route is registered for the path alone, so all the cases reach the same handler and differ
// only in the query the server records.
TEST_P(GetTest, TheFieldsTakeThePlaceOfTheActionsQuery) {
    TestServer server;
    server.onGet("/find", answerThanks);
    server.start();
    prepareExample(server.url(GetParam().action), "GET");

    runTest();

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(
        requests[0].target,
        QByteArray(GetParam().target).replace("QUERY", Samples::ExampleEncoded).toStdString());
    EXPECT_EQ(requests[0].header("User-Agent"), "devSoft's HTTP Component V1.0");
    // A GET carries its fields in the address. With no body there is nothing for a content type to
    // describe, so the header must be absent, not merely empty.
    EXPECT_FALSE(requests[0].hasHeader("Content-Type"));
    EXPECT_TRUE(requests[0].body.empty());
    EXPECT_EQ(viewer()->toPlainText(), "Thank you");
}

// The query written in the action is dropped, not extended: /find?old=1&n=2 arrives as /find?
// followed by the encoded fields, without old or n. A fragment such as #top is no part of a
// request and must not end up behind the fields.
INSTANTIATE_TEST_SUITE_P(
    Actions, GetTest,
    ::testing::Values(GetCase{"PlainAction", "/find", "/find?QUERY"},
                      GetCase{"ActionWithQuery", "/find?old=1&n=2", "/find?QUERY"},
                      GetCase{"ActionWithFragment", "/find?#top", "/find?QUERY"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SubmitTest, AnEditedEngineIsSavedQuietlyAndTestedAsShown) {
    TestServer server;
    server.onPost("/add", answerThanks);
    server.start();
    prepareExample(server.url("/add"));
    // The edit is left unsaved on purpose. The run has to save it first, since the form is built
    // from the saved definition.
    control<QLineEdit>("Edit2")->setText("headline");

    runTest();

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The ampersands on both sides make this match a complete field, so a longer name that merely
    // ends in "headline" would not pass.
    EXPECT_NE(requests[0].body.find("&headline=None+Entered&"), std::string::npos)
        << requests[0].body;
    EXPECT_TRUE(savedDefinition("Example Engine").contains("TITLE=headline\r\n"));
    // A save made with the button reports "Example Engine Saved". The reminder standing alone here
    // shows that the save made by the run kept silent.
    EXPECT_EQ(messageTexts(), QStringList{Reminder});
}

TEST_F(SubmitTest, AFullSiteAddressIsResolvedThroughTheAddressMap) {
    TestServer server;
    server.onPost("/add", answerThanks);
    server.start();
    workspace.write("sites/tnxprofiles.tnx", "[Fish Shop]\r\nFORWARD=http://\r\n"
                                             "URL=www.fish.example/\r\nTITLE=Fish\r\n");
    // The lookup takes two steps: the typed address is a section of this map and gives the profile
    // name Fish Shop, and that section of the profiles file gives the address and title to send.
    workspace.write("sites/tnxurlsrev.tnx", "[http://www.fish.example/]\r\nprofile=Fish Shop\r\n");
    openTestPage();
    editAndSave(Samples::exampleEngine(server.url("/add")));
    // Every keystroke loaded a profile of that name: none exists, so no site address.
    typeSite("http://www.fish.example/");
    ASSERT_TRUE(window().record().url.isEmpty());

    runTest();

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix. The later fields are left open because the profile does not set them.
    EXPECT_EQ(requests[0].body.rfind("u=http%3A%2F%2Fwww.fish.example%2F&t=Fish&", 0), 0u)
        << requests[0].body;
}

// A site with no address would send nothing: the test says so at once, naming the site, and
// neither reminds, saves, clears the page nor sends.
TEST_F(SubmitTest, ASiteWithoutAnAddressIsNamedAndNothingIsSent) {
    TestServer server;
    server.onPost("/add", answerThanks);
    server.start();
    workspace.write("sites/tnxprofiles.tnx", "[No Address]\r\nTITLE=Nowhere\r\n");
    openTestPage();
    editAndSave(Samples::exampleEngine(server.url("/add")));
    const QByteArray saved = savedDefinition("Example Engine");
    // An unsaved change is left in the editor so that a save made by mistake would show as a
    // different definition in the comparison after the loop.
    control<QLineEdit>("Edit2")->setText("headline");

    // Three ways to have no address: a profile that holds only a title, a name that matches no
    // profile, and an address that the map does not know.
    for (const QString site : {"No Address", "Demo Sit", "www.unknown.example"}) {
        // Every round expects exactly one message, so the boxes of the round before must go first.
        // The text put into the viewer below stands for an older reply, which a refused run has to
        // leave on the page.
        boxes.clear();
        typeSite(site);
        viewer()->setPlainText("The reply of an earlier test");

        runTest();

        EXPECT_EQ(messageTexts(),
                  QStringList{QString("There is no site address for \"%1\": it names no site "
                                      "profile that holds one, and no site's address. Nothing "
                                      "was sent; pick a site in \"Site to test with\".")
                                  .arg(site)});
        EXPECT_EQ(boxes.value(0).kind, Messages::Kind::Plain);
        EXPECT_EQ(viewer()->toPlainText(), "The reply of an earlier test");
        EXPECT_EQ(led()->state(), StatusLed::State::Off);
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(savedDefinition("Example Engine"), saved);
    EXPECT_EQ(engineTest()->history().tests().size(), 0) << "no test was begun";
}

TEST_F(SubmitTest, AMethodInLowerCaseSendsNothingAndTheLightGoesOnAndOff) {
    TestServer server;
    server.onPost("/add", answerThanks);
    server.start();
    prepareExample(server.url("/add"), "post");
    // The spy is created after the engine has been saved, so it records only the changes made by
    // the run itself.
    QSignalSpy lit(led(), &StatusLed::litChanged);

    runTest();

    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(messageTexts(), QStringList{Reminder});
    EXPECT_TRUE(viewer()->toPlainText().isEmpty());
    // Exactly two changes are required before the list is indexed: first on, then off. The light
    // ends in Off and not in Failed, as a method that is not recognised is not reported as an
    // error.
    ASSERT_EQ(lit.count(), 2);
    EXPECT_TRUE(lit[0][0].toBool());
    EXPECT_FALSE(lit[1][0].toBool());
    EXPECT_EQ(led()->state(), StatusLed::State::Off);
}

TEST_F(SubmitTest, AFailedSaveEndsTheTestAndLeavesTheNextSaveAudible) {
    TestServer server;
    server.onPost("/add", answerThanks);
    server.start();
    prepareExample(server.url("/add"));
    const QByteArray before = savedDefinition("Example Engine");
    // Omega has no place in Windows-1252: the save refuses the engine.
    control<QLineEdit>("Edit2")->setText(QString::fromUtf8("head\u03A9"));

    runTest();

    // The single box is the refusal from the save, which names the field at fault. The reminder is
    // missing because the run saves first and ends when that fails.
    ASSERT_EQ(messageTexts().size(), 1);
    EXPECT_TRUE(messageTexts()[0].contains("Title")) << messageTexts()[0].toStdString();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(savedDefinition("Example Engine"), before);

    // The run silences the message of its own save. That must be undone when the save fails too,
    // or this ordinary save with the button would succeed without telling the user.
    control<QLineEdit>("Edit2")->setText("headline");
    control<QToolButton>("btn3")->click();
    EXPECT_EQ(messageTexts().last(), "Example Engine Saved");
}

struct CheckCase {
    const char* name;
    const char* siteText;
    const char* engineName; // the editor's engine; only "Example Engine" has a file
    const char* message;
    Messages::Kind kind; // the test's own checks are plain boxes; a refused name is an error
};

class CheckTest : public SubmitTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckTest, StopsBeforeSavingOrSending) {
    TestServer server;
    server.onPost("/add", answerThanks);
    server.start();
    openTestPage();
    editAndSave(Samples::exampleEngine(server.url("/add")));
    const QByteArray before = savedDefinition("Example Engine");
    // Name and address are both changed without saving. If a check let the run go on to the save,
    // the stored definition or the catalogue file checked at the end would give it away.
    control<QLineEdit>("aeenginename")->setText(GetParam().engineName);
    control<QLineEdit>("aeurl")->setText("http://changed.example/");
    window().record() = Samples::exampleRecord();
    siteBox()->setEditText(GetParam().siteText);

    runTest();

    EXPECT_EQ(messageTexts(), QStringList{GetParam().message});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, GetParam().kind);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(savedDefinition("Example Engine"), before);
    EXPECT_FALSE(QFile::exists(cataloguePath(window().baseDir())));
}

// The box's own prompt counts as no choice, just like empty text. "Other Engine" is a valid name
// that simply has no file, while the last two are refused as names, so they get an error box
// instead of a plain one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckTest,
    ::testing::Values(CheckCase{"EmptySiteBox", "", "Example Engine",
                                "You must first select a site to submit to this test engine.",
                                Messages::Kind::Plain},
                      CheckCase{"SiteBoxPrompt", "Select a site to test with", "Example Engine",
                                "You must first select a site to submit to this test engine.",
                                Messages::Kind::Plain},
                      CheckCase{"NeverSaved", "Example Site", "Other Engine",
                                "Please save this engine before testing it.",
                                Messages::Kind::Plain},
                      CheckCase{"NameLeavingTheDataFolder", "Example Site", "../Example Engine",
                                "'../Example Engine' is not a valid engine name: it may not hold the "
                                "character /.",
                                Messages::Kind::Error},
                      CheckCase{"CatalogueName", "Example Site", "custeng",
                                "'custeng' is not a valid engine name: custeng is the name of the list "
                                "of saved engines.",
                                Messages::Kind::Error}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SubmitTest, DataFileGoneAfterTheSaveIsAPlainMessage) {
    TestServer server;
    server.onPost("/add", answerThanks);
    server.start();
    prepareExample(server.url("/add"));
    const QString file = definitionPath(window().baseDir(), "Example Engine");
    // The file goes while the user reads the reminder.
    Messages::setAnswerer([&](const Messages::Box& box) {
        // This answerer takes the place of the fixture's, so it has to record each box itself or
        // the checks below would find none.
        boxes.append({box.kind, box.text, {}, led()->state()});
        if (box.text == Reminder) QFile::remove(file);
        return true;
    });

    runTest();

    // The reminder comes first, then the message about the file. The definition is read only after
    // the reminder is closed, so a file that was there at the save can still be missing.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].text, "Data file for Example Engine missing.");
    EXPECT_EQ(boxes[1].kind, Messages::Kind::Plain);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(SubmitTest, SiteTextOutsideWindows1252MatchesNoMappedSite) {
    TestServer server;
    server.onPost("/add", answerThanks);
    server.start();
    // "?" is what a lossy conversion makes of the last character of the site text.
    workspace.write("sites/tnxurlsrev.tnx", "[http://x.example/?]\r\nprofile=Other\r\n");
    workspace.write("sites/tnxprofiles.tnx",
                    "[Other]\r\nFORWARD=http://\r\nURL=other.example\r\nTITLE=Other\r\n");
    prepareExample(server.url("/add"));
    siteBox()->setEditText(QString::fromUtf8("http://x.example/\u0101"));

    runTest();

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, Samples::ExampleEncoded.toStdString()) << "the site in hand, not Other";
}

} // namespace
