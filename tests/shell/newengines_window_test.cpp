// New Engines from Addresses: opened from the Engines menu, a file of addresses read into the
// table, a row reviewed and renamed, Save Selected against Save Engine, and Cancel.

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>

#include "checkpages.h"
#include "enginefixture.h"
#include "engines/saveengine.h"
#include "hostservers.h"
#include "shell/newengines/newengineswindow.h"
#include "shell/readform/readformdialog.h"
#include "testserver.h"

namespace {

using namespace std::chrono_literals;

// The four named fields are what the table later counts as "4 of 15"; the submit button has no
// name.
const std::string GoodPage = R"(<html><head><title>%TITLE%</title></head><body>
<form method="post" action="/add.cgi">
<label>Site URL <input name="url"></label><label>Title <input name="title"></label>
<label>Description <textarea name="description"></textarea></label>
<label>Your e-mail <input name="email"></label><input type="submit" value="Add"></form>
</body></html>)";

// Works on a copy, so the template keeps its marker for the next call. The 7 is the length of
// "%TITLE%" and must change with it.
std::string goodPage(const std::string& title) {
    std::string page = GoodPage;
    return page.replace(page.find("%TITLE%"), 7, title);
}

class NewEnginesWindowTest : public EngineCommandTest {
  protected:
    void TearDown() override {
        // The chooser is static and a test may set one that captures the fixture, so it is cleared
        // before the fixture is destroyed.
        NewEnginesWindow::setFileChooser(nullptr);
        EngineCommandTest::TearDown();
    }

    // EXPECT does not stop the test, so null can be returned here and callers must check the
    // result before using it.
    NewEnginesWindow* openWindow() {
        control<QAction>("actionNewEngines")->trigger();
        auto* found = window().findChild<NewEnginesWindow*>("NewEnginesWindow");
        EXPECT_NE(found, nullptr);
        if (found) EXPECT_TRUE(found->isVisible());
        return found;
    }

    // Gives the first row with that name, or -1 when there is none. Tests look rows up this way so
    // that they do not depend on the order in which pages arrive.
    static int rowNamed(const NewEnginesWindow& w, const QString& name) {
        for (int row = 0; row < w.table->rowCount(); ++row)
            if (w.table->item(row, NewEnginesWindow::NameColumn)->text() == name) return row;
        return -1;
    }

    static QString cell(const NewEnginesWindow& w, int row, int column) {
        return w.table->item(row, column)->text();
    }

    static bool ticked(const NewEnginesWindow& w, int row) {
        return w.table->item(row, NewEnginesWindow::SaveColumn)->checkState() == Qt::Checked;
    }
};

TEST_F(NewEnginesWindowTest, ReadsAFileOfAddressesReviewsRenamesAndSaves) {
    HostServers servers(3, [](int host, const httplib::Request& request,
                              httplib::Response& response) {
        // Host 2 is asked for /none and answers with a titled page without a form, which leads to
        // the "No form" verdict.
        if (request.path == "/none")
            response.set_content("<html><head><title>Plain</title></head></html>", "text/html");
        else
            response.set_content(goodPage(host == 0 ? "First Links" : "Second Links"), "text/html");
    });
    // Gives the workspace an engine called "Existing", so that the renaming below has a name to
    // clash with.
    CheckPages::save(workspace.path(),
                     CheckPages::engine("Existing", QUrl("http://existing.example/add"),
                                        QUrl("http://existing.example/add.cgi")));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/add").arg(closedLocalPort());
    // The header line holds no address and must end up among the skipped lines. The first address
    // is quoted and the second is not, so both ways of writing a field are read.
    const QString list = "Name,Add page\r\n"
                         "First,\"" +
                         servers.url(0, "add").toString() +
                         "\"\r\n"
                         "Second," +
                         servers.url(1, "add").toString() +
                         "\r\n"
                         "Nothing," +
                         servers.url(2, "none").toString() +
                         "\r\n"
                         "Gone," +
                         refused + "\r\n";
    workspace.write("addresses.csv", list.toUtf8());

    NewEnginesWindow* w = openWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "New Engines from Addresses");
    EXPECT_EQ(w->addresses->accessibleName(), "Addresses");
    EXPECT_EQ(w->readButton->text(), "Read Pages");
    EXPECT_EQ(w->saveButton->text(), "Save Selected");
    EXPECT_EQ(w->table->accessibleName(), "New engines");

    NewEnginesWindow::setFileChooser(
        [this](QWidget*) { return workspace.filePath("addresses.csv"); });
    w->openButton->click();
    // The text edit returns its lines separated by \n, so the expected text is converted. The
    // conversion is done on a copy because replace() changes the string it is called on.
    EXPECT_EQ(w->addresses->toPlainText(), QString(list).replace("\r\n", "\n"));
    w->readButton->click();
    // Five lines minus the skipped header give 4, and the address that refuses the connection
    // counts as read too. The macro keeps the event loop running while it waits.
    QTRY_COMPARE_WITH_TIMEOUT(w->status->text(), QString("Done: 4 pages read"), 10000);
    EXPECT_EQ(w->skipped->toPlainText(), "Line 1: No http or https address (Name,Add page)");

    ASSERT_EQ(w->table->rowCount(), 4);
    const int first = rowNamed(*w, "First Links");
    const int second = rowNamed(*w, "Second Links");
    const int nothing = rowNamed(*w, "Plain");
    // No page came back to supply a title, so this row is expected to carry the host of its
    // address as its name.
    const int gone = rowNamed(*w, "127.0.0.1");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_GE(nothing, 0);
    ASSERT_GE(gone, 0);
    EXPECT_EQ(cell(*w, first, NewEnginesWindow::VerdictColumn), "Ready");
    EXPECT_EQ(cell(*w, first, NewEnginesWindow::FieldsColumn), "4 of 15");
    EXPECT_EQ(cell(*w, nothing, NewEnginesWindow::VerdictColumn), "No form");
    EXPECT_EQ(cell(*w, gone, NewEnginesWindow::VerdictColumn), "Unreachable");
    EXPECT_TRUE(cell(*w, gone, NewEnginesWindow::WarningsColumn).startsWith("10061: "));
    // The Ready rows are ticked at first.
    EXPECT_TRUE(ticked(*w, first));
    EXPECT_TRUE(ticked(*w, second));
    EXPECT_FALSE(ticked(*w, nothing));
    EXPECT_FALSE(ticked(*w, gone));

    // The review taken unchanged gives the row's definition; a change made there is kept.
    const EngineDefinition proposed = w->definitionAt(second);
    // The handler is set up before review() is called, because the modal dialog holds up the test
    // until something closes it.
    whenModalShows([](QWidget* dialog) { dialog->findChild<QPushButton*>("rfok")->click(); });
    w->review(second);
    EXPECT_EQ(w->definitionAt(second), proposed);
    const QString changedAction = servers.url(1, "changed.cgi").toString();
    whenModalShows([&](QWidget* dialog) {
        auto* review = qobject_cast<ReadFormDialog*>(dialog);
        ASSERT_TRUE(review);
        review->rfaction->setText(changedAction);
        review->rfuseaction->setChecked(true);
        review->findChild<QPushButton*>("rfok")->click();
    });
    w->review(second);
    EXPECT_EQ(w->definitionAt(second).action, changedAction.toLatin1());

    // The name of an engine that exists is taken only when the user says so.
    messages.answerQuestionsWith(false);
    w->table->item(first, NewEnginesWindow::NameColumn)->setText("existing");
    EXPECT_EQ(cell(*w, first, NewEnginesWindow::NameColumn), "First Links");
    EXPECT_EQ(w->definitionAt(first).name, "First Links");
    w->table->item(first, NewEnginesWindow::NameColumn)->setText("a/b");
    EXPECT_EQ(cell(*w, first, NewEnginesWindow::NameColumn), "First Links");
    EXPECT_EQ(messages.texts().last(), invalidEngineNameMessage("a/b"));
    w->table->item(first, NewEnginesWindow::NameColumn)->setText("\u03a9 Links");
    EXPECT_EQ(cell(*w, first, NewEnginesWindow::NameColumn), "First Links");
    EXPECT_EQ(messages.texts().last(), "'\u03a9 Links' is not a valid engine name: it may not "
                                       "hold the character \u03a9.");
    // With the answer now yes, the same clash is accepted and the definition takes over the
    // existing name.
    messages.answerQuestionsWith(true);
    w->table->item(first, NewEnginesWindow::NameColumn)->setText("Existing");
    EXPECT_EQ(w->definitionAt(first).name, "Existing");

    // What Save Engine writes for the same definitions, one after the other.
    QTemporaryDir expected;
    // The comparison folder starts with the same "Existing" engine as the workspace, so the
    // catalogue and the replaced engine file begin from equal contents.
    CheckPages::save(expected.path(),
                     CheckPages::engine("Existing", QUrl("http://existing.example/add"),
                                        QUrl("http://existing.example/add.cgi")));
    // An empty optional means that the save succeeded.
    ASSERT_EQ(saveEngine(expected.path(), w->definitionAt(first)), std::nullopt);
    ASSERT_EQ(saveEngine(expected.path(), w->definitionAt(second)), std::nullopt);

    messages.clear();
    w->saveButton->click();
    EXPECT_EQ(messages.texts(), QStringList{"2 engines saved."});
    for (const QString name : {"custeng.tnx", "Existing.tnx", "Second Links.tnx"}) {
        QFile want(expected.filePath("data/" + name));
        ASSERT_TRUE(want.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(dataFile(name), want.readAll()) << name.toStdString();
    }
    // The catalogue and two engine files: "Existing" was replaced rather than added under a
    // further name.
    EXPECT_EQ(QDir(workspace.filePath("data")).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(cell(*w, second, NewEnginesWindow::VerdictColumn), "Saved");
    EXPECT_FALSE(ticked(*w, second));
}

TEST_F(NewEnginesWindowTest, CancelInTheMiddleLeavesNoLateRowsAndSavesNothing) {
    constexpr int Hosts = 6;
    // Atomic because the server's handler reads it while the test writes it. It is declared before
    // the servers so that it is still alive while they are being destroyed.
    std::atomic<bool> release = false;
    HostServers servers(
        Hosts, [&release](int host, const httplib::Request&, httplib::Response& response) {
            // Host 0 answers at once. The others hold their reply until released, for at most 500
            // * 10 ms = 5 s, so that Cancel finds pages still under way.
            for (int i = 0; i < 500 && host > 0 && !release; ++i)
                std::this_thread::sleep_for(10ms);
            response.set_content(goodPage("Links " + std::to_string(host)), "text/html");
        });
    QStringList lines;
    // Twelve addresses over six hosts, two for each: add0 and add6 go to host 0, which can supply
    // the first rows.
    for (int i = 0; i < 2 * Hosts; ++i)
        lines.append(servers.url(i % Hosts, QString("add%1").arg(i)).toString());
    NewEnginesWindow* w = openWindow();
    ASSERT_TRUE(w);
    w->addresses->setPlainText(lines.join(u'\n'));
    w->readButton->click();
    EXPECT_FALSE(w->saveButton->isEnabled()); // nothing is saved while pages are read
    QTRY_VERIFY_WITH_TIMEOUT(w->table->rowCount() >= 1, 10000);
    w->cancelButton->click();
    // Counted straight after Cancel. The held replies are then released and the event loop runs
    // for half a second, so a late row would change this count.
    const int seen = w->table->rowCount();
    EXPECT_TRUE(w->status->text().startsWith("Cancelled: ")) << w->status->text().toStdString();
    release = true;
    QTest::qWait(500);
    EXPECT_EQ(w->table->rowCount(), seen);
    EXPECT_LT(seen, lines.size());
    // No engine was saved beforehand in this test, so even the data folder must be absent.
    EXPECT_FALSE(QFile::exists(workspace.filePath("data")));
}

} // namespace
