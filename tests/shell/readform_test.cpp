// Read Form through the editor against the demo engine's guarded add page, and its refusals.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "demoserver.h"
#include "enginefixture.h"
#include "engines/categories.h"
#include "shell/readform/readform.h"
#include "shell/readform/readformdialog.h"
#include "testserver.h"

namespace {

// Works the real editor window against a local server: a test fills boxes, presses Read Form and
// checks the boxes, the message boxes and, after a save, the written file. A test that expects the
// dialog goes through readFormWith, which sets up the dialog's handler and then calls
// pressReadForm. One that expects a refusal calls pressReadForm alone and compares editorState
// from before and after. A server's handlers are registered before start(), and its address goes
// into aeurl before the press.
class ReadFormTest : public EngineCommandTest {
  protected:
    // Presses Read Form and waits until its reading has ended.
    void pressReadForm() {
        // The ASSERT below leaves only this helper, not the calling test, so a test goes on to its
        // own checks even when the command is not found.
        control<QPushButton>("btnReadForm")->click();
        auto* command = window().findChild<ReadForm*>("readForm");
        ASSERT_NE(command, nullptr);
        // qWaitFor keeps the event loop turning, so results from the reading thread and the dialog
        // are handled while this waits. A refusal that comes at once ends the wait at its first
        // look.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !command->isRunning(); }, 20000));
    }
    // Presses Read Form; `review` works the review dialog once it shows.
    void readFormWith(std::function<void(ReadFormDialog&)> review) {
        // The handler holds `reviewed` and `review` by reference, so it has to run before this
        // method returns; the wait at the end sees to that.
        bool reviewed = false;
        whenModalShows([&](QWidget* dialog) {
            auto* readForm = qobject_cast<ReadFormDialog*>(dialog);
            // Another modal window fails here and leaves the handler before `reviewed` is set, so
            // the wait below then fails as well, after its 20 seconds.
            ASSERT_NE(readForm, nullptr) << "not the review";
            reviewed = true;
            review(*readForm);
        });
        pressReadForm();
        // The command may stop counting as running before the handler has run, hence a second wait
        // on the flag.
        EXPECT_TRUE(QTest::qWaitFor([&] { return reviewed; }, 20000));
    }
    // Goes from the category's name to its index, from there to the name of its edit box, and
    // returns that box's text. The name must be spelled just as Categories has it, as in "Travel
    // => Hotels".
    QString categoryBox(const QByteArray& name) const {
        return control<QLineEdit>(Categories::boxName(Categories::indexOf(name)))->text();
    }
};

// Takes the whole way once: page, proposal accepted unchanged, editor boxes, saved file.
TEST_F(ReadFormTest, GuardedDemoPageFillsTheEngineAndSavesAsThePageImplies) {
    DemoServer demo;
    // The engine name is typed by the test because it names the saved file, Guarded.tnx.
    setText("aeenginename", "Guarded");
    setText("aeurl", demo.url("/guarded/add"));

    readFormWith([](ReadFormDialog& dialog) {
        // Forms are counted from zero, so chosenForm() 1 is the second of the two forms listed.
        EXPECT_EQ(dialog.formlist->count(), 2) << "the search form is offered too";
        EXPECT_EQ(dialog.chosenForm(), 1) << "the submission form, not the search box";
        dialog.findChild<QPushButton*>("rfok")->click();
    });

    EXPECT_TRUE(messages.boxes().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(text("aeaction"), demo.url("/guarded/submit"));
    EXPECT_EQ(text("aemethod"), "POST");
    // Pairs each box with the field name the page has for it. Edit8 must stay empty, as nothing on
    // the page is proposed for it.
    const std::pair<const char*, const char*> fields[] = {
        {"Edit1", "link_url"},      {"Edit2", "link_title"},
        {"Edit3", "link_desc"},     {"Edit4", "category_id"},
        {"Edit5", "meta_keywords"}, {"Edit6", "owner_name"},
        {"Edit7", "owner_email"},   {"Edit8", ""}};
    for (const auto& [box, name] : fields)
        EXPECT_EQ(text(box), name) << box;
    const QStringList extras = extraFields();
    // Has to stop the test on a wrong count, since the entries are read by index below.
    ASSERT_EQ(extras.size(), 3) << extras.join('|').toStdString();
    EXPECT_TRUE(extras[0].startsWith("csrf_token,")) << extras[0].toStdString();
    // Only the token's name and length are pinned, not its value: "csrf_token," is 11 characters
    // and the token 32, so the entry is 43 long.
    EXPECT_EQ(extras[0].size(), QString("csrf_token,").size() + 32);
    // mid(1) leaves out the token entry; the other two must match in order as well as in text.
    EXPECT_EQ(extras.mid(1), (QStringList{"agree,yes", "submit,Suggest site"}));
    // Category translations are what the form sends: the options' values.
    EXPECT_EQ(categoryBox("Business => Finance"), "12");
    EXPECT_EQ(categoryBox("Computer => Software"), "22");
    EXPECT_EQ(categoryBox("Travel => Hotels"), "31");
    EXPECT_EQ(categoryBox("Miscellaneous"), "99");
    EXPECT_EQ(control<QComboBox>("aecharset")->currentText(), "UTF-8");
    // The token is an extra field and also a fresh one. These two boxes are what the save below
    // writes as OpenAddPage=1 and Fresh1=csrf_token.
    EXPECT_TRUE(control<QCheckBox>("aesession")->isChecked());
    EXPECT_EQ(text("aefresh"), "csrf_token");
    EXPECT_EQ(engineLabel(), "None Loaded") << "nothing is saved or loaded by Read Form";
    // Checked before the save, so that the file read afterwards can only come from pressSave.
    EXPECT_FALSE(dataFile("Guarded.tnx"));

    pressSave();
    // A missing file becomes empty text here, which fails the checks below instead of reading an
    // optional that holds nothing.
    const QByteArray saved = dataFile("Guarded.tnx").value_or("");
    EXPECT_TRUE(saved.contains("ACTION=" + demo.url("/guarded/submit").toLatin1() + "\r\n"));
    EXPECT_TRUE(saved.contains("URL=link_url\r\n"));
    // The file counts extras from 1, so extras[1] above is extra2 here.
    EXPECT_TRUE(saved.contains("extra2=agree,yes\r\n"));
    // endsWith pins the order too: the form section, then the session section, with nothing after
    // them.
    EXPECT_TRUE(saved.endsWith("[Form]\r\nCharset=UTF-8\r\n[Session]\r\nOpenAddPage=1\r\n"
                               "FreshFields=1\r\nFresh1=csrf_token\r\n"))
        << saved.right(120).toStdString();
}

// The few proposed categories stand alone until the user asks for every row; what is taken
// does not depend on what is shown.
TEST_F(ReadFormTest, CategoriesTabShowsTheProposedRowsAlone) {
    DemoServer demo;
    setText("aeurl", demo.url("/guarded/add"));

    readFormWith([](ReadFormDialog& dialog) {
        // The filter hides rows and does not remove them, so rowCount() still covers the whole
        // table and each row has to be asked whether it is hidden.
        auto shownRows = [&dialog] {
            QStringList names;
            for (int row = 0; row < dialog.rfcats->rowCount(); ++row)
                if (!dialog.rfcats->isRowHidden(row))
                    names.append(dialog.rfcats->item(row, 0)->text());
            return names;
        };
        ASSERT_TRUE(dialog.rfcatfilter->isChecked());
        const QStringList proposed = shownRows();
        // With five rows proposed the label would begin "5 of 143 categories", so the count it
        // gives must agree with the rows in view.
        EXPECT_TRUE(dialog.rfcatcount->text().startsWith(QString::number(proposed.size()) +
                                                         " of 143 categories"))
            << dialog.rfcatcount->text().toStdString();
        // The guarded page has at least the four categories checked in the first test. Fewer than
        // 143 shows that the filter really hides something.
        EXPECT_GE(proposed.size(), 4);
        EXPECT_LT(proposed.size(), 143);
        EXPECT_TRUE(proposed.contains("Travel => Hotels")) << proposed.join('|').toStdString();
        // Off shows all 143 rows, and on again must give the very same rows as at first, so
        // toggling loses no proposal.
        dialog.rfcatfilter->click();
        EXPECT_EQ(shownRows().size(), 143);
        dialog.rfcatfilter->click();
        EXPECT_EQ(shownRows(), proposed);
        dialog.findChild<QPushButton*>("rfok")->click();
    });
    EXPECT_EQ(categoryBox("Travel => Hotels"), "31");
}

// A form of thousands of controls and options: every field it sends is listed, the boxes
// offer a bounded number of choices, and a row's box still takes what the user picks or types.
TEST_F(ReadFormTest, LargeFormsListEveryFieldAndBoundedChoicesAndTakeTheUsersPick) {
    // Used twice, for the options of the select and for the extra inputs, so both lists go far
    // past what a box offers.
    constexpr int Count = 3000;
    TestServer server;
    server.onGet("/add", [](const httplib::Request&, httplib::Response& response) {
        // Attributes without quotes and options without end tags are valid HTML, which the reader
        // has to cope with here too.
        std::string page = "<form action=/submit method=post><input name=url>"
                           "<input name=title><select name=category>";
        for (int i = 0; i < Count; ++i)
            page += "<option value=c" + std::to_string(i) + ">Topic " + std::to_string(i);
        page += "</select>";
        for (int i = 0; i < Count; ++i)
            page += "<input name=f" + std::to_string(i) + " value=v>";
        response.set_content(page + "</form>", "text/html");
    });
    server.start();
    setText("aeurl", server.url("/add").toString());
    // Serves as category index and as table row alike, so the table must keep its rows in the
    // order of Categories.
    const int row = Categories::indexOf("Travel => Hotels");

    readFormWith([&](ReadFormDialog& dialog) {
        // Exactly 3000: url, title and category go to boxes of their own and are not listed as
        // extras. The last row, 2999, is therefore f2999.
        EXPECT_EQ(dialog.rfextras->model()->rowCount(), Count);
        EXPECT_EQ(dialog.rfextras->model()->index(Count - 1, 0).data().toString(), "f2999,v");

        // The row's box opens on the row alone, with the form's first choices.
        const QModelIndex field = dialog.rffields->model()->index(5, 1);
        // Row 5 counts from zero and is the sixth box, Edit6, which is checked after the dialog
        // closes. The combo box is there to be found only once edit() has opened it.
        dialog.rffields->edit(field);
        auto* names = qobject_cast<QComboBox*>(dialog.rffields->indexWidget(field));
        ASSERT_NE(names, nullptr);
        EXPECT_TRUE(names->isEditable()) << "a field box takes any name typed";
        // The form sends 3003 names, yet the box lists exactly the cap.
        EXPECT_EQ(names->count(), ReadFormDialog::MaxListedChoices);
        // The text is only typed, with no Enter after it. It must still be taken over when the
        // test moves on to the other table and accepts.
        names->lineEdit()->setText("typed_owner");

        // With the filter on, the Hotels row might be hidden, as none of the topics resembles it.
        dialog.rfcatfilter->setChecked(false);
        const QModelIndex category = dialog.rfcats->model()->index(row, 1);
        dialog.rfcats->edit(category);
        auto* options = qobject_cast<QComboBox*>(dialog.rfcats->indexWidget(category));
        ASSERT_NE(options, nullptr);
        // The cap bounds the form's options; the list may hold up to one further entry for each
        // category.
        EXPECT_LE(options->count(), ReadFormDialog::MaxListedChoices + Categories::Count);
        // setCurrentIndex alone does not emit activated, which Qt keeps for the user's own picks,
        // so the test emits it. Index 5 is Topic 4 and not Topic 5: the box's entries are one off
        // from the form's options.
        options->setCurrentIndex(5);
        emit options->activated(5);
        EXPECT_EQ(category.data().toString(), "Topic 4");
        EXPECT_EQ(dialog.rfcats->item(row, 3)->checkState(), Qt::Checked)
            << "picking an option takes it";
        dialog.findChild<QPushButton*>("rfok")->click();
    });

    EXPECT_EQ(text("Edit6"), "typed_owner");
    // The row showed the option's text, "Topic 4", but the editor gets the value the form sends,
    // "c4".
    EXPECT_EQ(categoryBox("Travel => Hotels"), "c4");
    // The name typed for Edit6 neither adds an extra field nor uses one up.
    EXPECT_EQ(extraFields().size(), Count);
}

TEST_F(ReadFormTest, CancelInTheReviewChangesNothing) {
    DemoServer demo;
    setText("aeurl", demo.url("/guarded/add"));
    // Taken after the address is typed, so that the test's own change does not count as a
    // difference.
    const QStringList before = editorState();

    // reject() closes the dialog the way Escape does, with the proposals already filled in, so
    // none of them may reach the editor.
    readFormWith([](ReadFormDialog& dialog) { dialog.reject(); });

    EXPECT_EQ(editorState(), before);
    EXPECT_TRUE(messages.boxes().isEmpty());
}

// Two boxes are filled beforehand and the dialog is accepted as it opens, so the result rests on
// the ticks it sets by itself.
TEST_F(ReadFormTest, FilledBoxesAreReplacedOnlyWhereTicked) {
    DemoServer demo;
    setText("aeurl", demo.url("/guarded/add"));
    setText("Edit1", "my_url_field");
    setText("aeaction", "http://mine.example/add");

    readFormWith([](ReadFormDialog& dialog) {
        EXPECT_FALSE(dialog.rfuseaction->isChecked());
        dialog.findChild<QPushButton*>("rfok")->click();
    });

    EXPECT_EQ(text("Edit1"), "my_url_field");
    EXPECT_EQ(text("aeaction"), "http://mine.example/add");
    EXPECT_EQ(text("Edit2"), "link_title") << "empty boxes take the proposal";
}

// One way of being refused. Either `path` or `address` is set and the other is nullptr; `message`
// is only a beginning, because the real text goes on with details such as the address.
struct RefusalCase {
    // Becomes the end of the test's name, where GoogleTest takes only letters, digits and
    // underscores and wants each name once.
    const char* name;
    const char* path; // below the test server; nullptr: the address as written in `address`
    const char* address;
    const char* message; // how the message box starts
};

class ReadFormRefusalTest : public ReadFormTest,
                            public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ReadFormRefusalTest, SaysWhyAndChangesNothing) {
    TestServer server;
    server.onGet("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("gone", "text/html");
    });
    server.onGet("/formless", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<p>No forms here</p>", "text/html");
    });
    // Leads back to itself, so the reading ends only if the number of redirects followed is
    // limited.
    server.onGet("/loop", [](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", "/loop");
    });
    server.start();
    const RefusalCase& c = GetParam();
    // In the path cases `address` is nullptr, and the condition keeps it from being read.
    setText("aeurl", c.path ? server.url(c.path).toString() : QString(c.address));
    const QStringList before = editorState();

    // Called directly because no dialog may appear; readFormWith would wait for one and fail.
    pressReadForm();

    ASSERT_EQ(messages.boxes().size(), 1);
    // A refusal is a plain message and not of the error kind, even where the server answered 404.
    EXPECT_EQ(messages.boxes()[0].kind, Messages::Kind::Plain);
    EXPECT_TRUE(messages.boxes()[0].text.startsWith(c.message))
        << messages.boxes()[0].text.toStdString();
    EXPECT_EQ(editorState(), before);
}

// The first three addresses name no web page: nothing at all, a scheme without a host, and a local
// file. The 404 counts as unread although it has an HTML body, while a page that was read but has
// no form gets a message of its own.
INSTANTIATE_TEST_SUITE_P(
    Pages, ReadFormRefusalTest,
    ::testing::Values(
        RefusalCase{"EmptyAddress", nullptr, "", "Read Form reads the add page named in"},
        RefusalCase{"OnlyTheScheme", nullptr, "http://", "Read Form reads the add page named in"},
        RefusalCase{"FileAddress", nullptr, "file:///etc/passwd",
                    "Read Form reads the add page named in"},
        RefusalCase{"NotFound", "/missing", nullptr, "Read Form could not read"},
        RefusalCase{"EndlessRedirects", "/loop", nullptr, "Read Form could not read"},
        RefusalCase{"NoForm", "/formless", nullptr, "Read Form found no form on"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadFormTest, CancelWhileReadingStopsItAndChangesNothing) {
    TestServer server;
    // The delay leaves time to press cancel while the reply is still outstanding. The page has a
    // form, so a cancel that did not work would bring up the dialog.
    server.onGet("/slow", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        response.set_content("<form action=/x><input name=url></form>", "text/html");
    });
    server.start();
    setText("aeurl", server.url("/slow").toString());
    const QStringList before = editorState();

    // Clicked directly, since pressReadForm would wait for the end and leave nothing to cancel.
    control<QPushButton>("btnReadForm")->click();
    QWidget* progress = window().findChild<QWidget*>("readFormProgress");
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    // The button stays off while a reading runs, so a second one cannot be started beside it.
    EXPECT_FALSE(control<QPushButton>("btnReadForm")->isEnabled());
    progress->findChild<QPushButton*>()->click();
    // The server answers after 1500 ms, so this wait lasts about a second beyond the late reply
    // and would catch anything it set off.
    QTest::qWait(2500);

    EXPECT_TRUE(messages.boxes().isEmpty());
    EXPECT_EQ(editorState(), before);
    EXPECT_TRUE(control<QPushButton>("btnReadForm")->isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Hostile pages are read on another thread: the window stays up, and a page nested deeper
// than any real page is refused with the reason, before the parser could crash on it.
TEST_F(ReadFormTest, DeeplyNestedPageIsRefusedWithTheReason) {
    TestServer server;
    // 300,000 open tags stand far above the 4000 levels allowed. The form after them is a good
    // one, so only the depth can be the reason for the refusal.
    server.onGet("/deep", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><body>" + [] {
                                     std::string tags;
                                     for (int i = 0; i < 300'000; ++i)
                                         tags += "<b>";
                                     return tags;
                                 }() + "<form action=/x><input name=url></form>",
                             "text/html");
    });
    server.start();
    setText("aeurl", server.url("/deep").toString());
    const QStringList before = editorState();

    pressReadForm();

    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(messages.boxes()[0].text,
              "Read Form could not read " + server.url("/deep").toString() +
                  ": the page nests its elements more than 4000 levels deep, which no real add "
                  "page does.");
    EXPECT_EQ(editorState(), before);
}

TEST_F(ReadFormTest, ReadingPastItsTimeLimitIsGivenUp) {
    TestServer server;
    // The form comes first and is complete; it is the 100,000 paragraphs after it that make the
    // reading long.
    server.onGet("/big", [](const httplib::Request&, httplib::Response& response) {
        std::string page = "<form action=/x><input name=url></form>";
        for (int i = 0; i < 100'000; ++i)
            page += "<p><a href=/s>site</a> <b>text</b></p>\n";
        response.set_content(page, "text/html");
    });
    server.start();
    setText("aeurl", server.url("/big").toString());
    const QStringList before = editorState();
    // Has to be set before the press. A limit of 1 is less than a whole second, which is why the
    // message below says 0 seconds.
    window().findChild<ReadForm*>("readForm")->setReadLimitForTests(1);

    pressReadForm();

    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(messages.boxes()[0].text,
              "Read Form could not read " + server.url("/big").toString() +
                  ": reading the page took longer than 0 seconds.");
    EXPECT_EQ(editorState(), before);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no review follows";
}

} // namespace
