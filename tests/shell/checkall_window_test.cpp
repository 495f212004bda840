// The Check All Engines window: opened from the Engines menu, filled as results come, sorted,
// exported, and the way back to the editor by double-click and by "Update from page".

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>

#include "checkpages.h"
#include "csvreader.h"
#include "enginefixture.h"
#include "hostservers.h"
#include "shell/checkall/checkallwindow.h"
#include "shell/help/help.h"
#include "testserver.h"

namespace {

using namespace std::chrono_literals;

// Hosts that hold each request until released (or for five seconds), then serve a page whose
// form posts to `action`.
struct HeldHosts {
    HeldHosts(int count, const char* action)
        : servers(count, [this, page = CheckPages::fittingPage(action).toStdString()](
                             int, const httplib::Request&, httplib::Response& response) {
              for (int i = 0; i < 500 && !release; ++i)
                  std::this_thread::sleep_for(10ms);
              response.set_content(page, "text/html");
          }) {}
    // A request still held lets the servers stop at once.
    ~HeldHosts() { release = true; }

    std::atomic<bool> release = false;
    HostServers servers;
};

class CheckAllWindowTest : public EngineCommandTest {
  protected:
    void TearDown() override {
        CheckAllWindow::setFileChooser(nullptr);
        EngineCommandTest::TearDown();
    }

    // Three engines: one that fits its page, one whose form moved, one without an add page.
    void saveEngines() {
        const auto answer = [](QByteArray page) {
            return [page](const httplib::Request&, httplib::Response& response) {
                response.set_content(page.toStdString(), "text/html");
            };
        };
        server.onGet("/fits", answer(CheckPages::fittingPage("/add.cgi")));
        server.onGet("/moved", answer(CheckPages::fittingPage("/new.cgi")));
        server.start();
        for (const auto& [name, page] :
             {std::pair<QByteArray, QString>{"Fits", "/fits"}, {"Moved", "/moved"}, {"Blank", ""}})
            CheckPages::save(workspace.path(),
                             CheckPages::engine(name, page.isEmpty() ? QUrl() : server.url(page),
                                                server.url("/add.cgi")));
    }

    CheckAllWindow* openCheck() {
        control<QAction>("actionCheckAllEngines")->trigger();
        auto* found = window().findChild<CheckAllWindow*>("CheckAllWindow");
        EXPECT_NE(found, nullptr);
        if (found) EXPECT_TRUE(found->isVisible());
        return found;
    }

    static QStringList column(const CheckAllWindow& check, int column) {
        QStringList texts;
        for (int row = 0; row < check.table->rowCount(); ++row)
            texts.append(check.table->item(row, column)->text());
        return texts;
    }

    static int rowOf(const CheckAllWindow& check, const QString& engine) {
        return int(column(check, CheckAllWindow::EngineColumn).indexOf(engine));
    }

    TestServer server;
};

TEST_F(CheckAllWindowTest, FillsTheTableSortsAndExportsIt) {
    saveEngines();
    CheckAllWindow* check = openCheck();
    ASSERT_TRUE(check);
    EXPECT_EQ(check->windowTitle(), "Check All Engines");
    QTRY_COMPARE_WITH_TIMEOUT(check->status->text(), QString("Done: 3 engines checked"), 10000);
    EXPECT_EQ(check->progress->value(), check->progress->maximum());
    EXPECT_FALSE(check->cancelButton->isEnabled());

    // Changed comes first when sorted by verdict; by time, the unfetched engine comes first.
    check->table->sortByColumn(CheckAllWindow::VerdictColumn, Qt::AscendingOrder);
    EXPECT_EQ(column(*check, CheckAllWindow::VerdictColumn),
              (QStringList{"Changed", "No add page", "OK"}));
    check->table->sortByColumn(CheckAllWindow::TimeColumn, Qt::AscendingOrder);
    EXPECT_EQ(column(*check, CheckAllWindow::EngineColumn).first(), "Blank");

    check->table->sortByColumn(CheckAllWindow::EngineColumn, Qt::AscendingOrder);
    const QString csv = workspace.filePath("check.csv");
    CheckAllWindow::setFileChooser([&](QWidget*, const QString&) { return csv; });
    check->exportButton->click();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5); // four lines, each ended by CRLF
    // A byte-order mark first: spreadsheets then read the arrows and accents as UTF-8.
    EXPECT_EQ(lines[0], "\xEF\xBB\xBF\"Engine\",\"Verdict\",\"Details\",\"Time (ms)\"\r");
    EXPECT_EQ(lines[1], "\"Blank\",\"No add page\",\"The definition names no add page\",\"\"\r");
    EXPECT_TRUE(lines[3].startsWith(
        ("\"Moved\",\"Changed\",\"Action: " + server.url("/add.cgi").toString() + " \u2192 " +
         server.url("/new.cgi").toString() + "\",\"")
            .toUtf8()))
        << lines[3].constData();
    EXPECT_TRUE(messages.boxes().isEmpty());

    // A file that cannot be written is reported, and nothing else changes.
    CheckAllWindow::setFileChooser(
        [&](QWidget*, const QString&) { return workspace.filePath("no/such/folder/check.csv"); });
    check->exportButton->click();
    EXPECT_EQ(messages.texts(),
              QStringList{"Unable to write to " +
                          QDir::toNativeSeparators(workspace.filePath("no/such/folder/check.csv")) +
                          "."});
}

// Definition files are shared: a name made to run as a spreadsheet formula is exported as text,
// and a CSV reader gives it back whole after the apostrophe that marks it.
TEST_F(CheckAllWindowTest, NamesThatWouldRunAsFormulasAreExportedAsText) {
    const QStringList names{"=HYPERLINK(A1;B1)", "+1+1", "-2+3", "@SUM(1;2)", "Plain = fine"};
    for (const QString& name : names)
        CheckPages::save(workspace.path(),
                         CheckPages::engine(name.toLatin1(), QUrl(), QUrl("http://e.example/")));
    CheckAllWindow* check = openCheck();
    ASSERT_TRUE(check);
    QTRY_COMPARE_WITH_TIMEOUT(check->status->text(), QString("Done: 5 engines checked"), 10000);

    const QString csv = workspace.filePath("check.csv");
    CheckAllWindow::setFileChooser([&](QWidget*, const QString&) { return csv; });
    check->exportButton->click();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const CsvRead read = readCsv(file.readAll());

    ASSERT_TRUE(read.wellFormed);
    EXPECT_TRUE(read.utf8Mark);
    ASSERT_EQ(read.rows.size(), 1 + names.size());
    QStringList shown;
    for (qsizetype row = 1; row < read.rows.size(); ++row) {
        const QString written = read.rows[row][CheckAllWindow::EngineColumn];
        EXPECT_EQ(written.startsWith(u'\''), !written.startsWith(u'P')) << written.toStdString();
        shown.append(shownText(written));
    }
    EXPECT_EQ(shown, column(*check, CheckAllWindow::EngineColumn));
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()), QSet<QString>(names.begin(), names.end()));
}

TEST_F(CheckAllWindowTest, DoubleClickOpensTheEngineAndUpdateFromPageFillsTheEditorUnsaved) {
    saveEngines();
    CheckAllWindow* check = openCheck();
    ASSERT_TRUE(check);
    // Every verdict in: an engine being read has its row, "Checking..." in place of its
    // verdict, before its page is read.
    QTRY_COMPARE_WITH_TIMEOUT(check->status->text(), QString("Done: 3 engines checked"), 10000);

    const int fits = rowOf(*check, "Fits");
    const QRect cell = check->table->visualRect(check->table->model()->index(fits, 0));
    QTest::mouseClick(check->table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(check->table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(engineLabel(), "Fits");
    EXPECT_EQ(text("aeaction"), server.url("/add.cgi").toString());

    check->table->selectRow(fits);
    EXPECT_FALSE(check->updateButton->isEnabled()); // only a Changed row has a new page
    check->table->selectRow(rowOf(*check, "Moved"));
    ASSERT_TRUE(check->updateButton->isEnabled());
    const std::optional<QByteArray> before = dataFile("Moved.tnx");
    bool reviewed = false;
    whenModalShows([&](QWidget* dialog) {
        reviewed = dialog->objectName() == "ReadFormDialog";
        dialog->findChild<QCheckBox*>("rfuseaction")->setChecked(true);
        static_cast<QDialog*>(dialog)->accept();
    });
    check->updateButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(reviewed, 10000);
    EXPECT_EQ(engineLabel(), "Moved");
    EXPECT_EQ(text("aeaction"), server.url("/new.cgi").toString());
    EXPECT_EQ(dataFile("Moved.tnx"), before); // put into the editor, not saved
    EXPECT_TRUE(messages.boxes().isEmpty()) << messages.texts().join('\n').toStdString();
}

TEST_F(CheckAllWindowTest, CancelAndClosingStopTheRun) {
    HeldHosts held(2, "/add.cgi");
    HostServers& servers = held.servers;
    std::atomic<bool>& release = held.release;
    for (int i = 0; i < 6; ++i)
        CheckPages::save(workspace.path(), CheckPages::engine("Engine" + QByteArray::number(i),
                                                              servers.url(i % 2, "add.html"),
                                                              servers.url(i % 2, "add.cgi")));

    CheckAllWindow* check = openCheck();
    ASSERT_TRUE(check);
    QTRY_COMPARE_WITH_TIMEOUT(servers.requestCount(), 2, 5000);
    check->cancelButton->click();
    EXPECT_EQ(check->status->text(), "Cancelled: 0 of 6 engines checked");
    EXPECT_FALSE(check->cancelButton->isEnabled());
    release = true;
    QTest::qWait(300);
    EXPECT_EQ(check->table->rowCount(), 0);
    EXPECT_EQ(servers.requestCount(), 2);

    // The menu opens the same window again; closing it ends its run.
    EXPECT_EQ(openCheck(), check);
    QPointer<CheckAllWindow> closed = check;
    release = false;
    check->start();
    QTRY_COMPARE_WITH_TIMEOUT(servers.requestCount(), 4, 5000);
    EXPECT_TRUE(check->check()->isRunning());
    check->close();
    QTRY_VERIFY(closed.isNull());
    release = true;
    QTest::qWait(300);
    EXPECT_EQ(servers.requestCount(), 4);
}

// Engines whose page is being read have a row at once; their verdict takes its place.
TEST_F(CheckAllWindowTest, EnginesInProgressShowCheckingUntilTheirVerdict) {
    HeldHosts held(2, "/add.cgi");
    HostServers& servers = held.servers;
    std::atomic<bool>& release = held.release;
    for (int i = 0; i < 3; ++i)
        CheckPages::save(workspace.path(), CheckPages::engine("Engine" + QByteArray::number(i),
                                                              servers.url(i % 2, "add.html"),
                                                              servers.url(i % 2, "add.cgi")));
    CheckAllWindow* check = openCheck();
    ASSERT_TRUE(check);
    // One request per host at a time: two engines are being read, the third waits.
    QTRY_COMPARE_WITH_TIMEOUT(servers.requestCount(), 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(check->table->rowCount(), 2, 5000);
    EXPECT_EQ(column(*check, CheckAllWindow::VerdictColumn),
              (QStringList{CheckAllWindow::CheckingText, CheckAllWindow::CheckingText}));
    EXPECT_EQ(CheckAllWindow::CheckingText, QString::fromUtf8("Checking\u2026"));

    release = true;
    QTRY_COMPARE_WITH_TIMEOUT(check->status->text(), QString("Done: 3 engines checked"), 10000);
    EXPECT_EQ(check->table->rowCount(), 3) << "each engine has one row";
    EXPECT_EQ(column(*check, CheckAllWindow::VerdictColumn), (QStringList{"OK", "OK", "OK"}));
    check->table->sortByColumn(CheckAllWindow::EngineColumn, Qt::AscendingOrder);
    EXPECT_EQ(column(*check, CheckAllWindow::EngineColumn),
              (QStringList{"Engine0", "Engine1", "Engine2"}));
}

// A row selected while its engine is being checked offers Update from page once its verdict
// is Changed.
TEST_F(CheckAllWindowTest, TheSelectedRowsVerdictEnablesUpdateFromPage) {
    HeldHosts held(1, "/new.cgi");
    HostServers& servers = held.servers;
    std::atomic<bool>& release = held.release;
    CheckPages::save(workspace.path(), CheckPages::engine("Moved", servers.url(0, "add.html"),
                                                          servers.url(0, "add.cgi")));
    CheckAllWindow* check = openCheck();
    ASSERT_TRUE(check);
    QTRY_COMPARE_WITH_TIMEOUT(check->table->rowCount(), 1, 5000);
    check->table->selectRow(0);
    EXPECT_FALSE(check->updateButton->isEnabled());
    release = true;
    QTRY_COMPARE_WITH_TIMEOUT(check->status->text(), QString("Done: 1 engines checked"), 10000);
    EXPECT_EQ(column(*check, CheckAllWindow::VerdictColumn), QStringList{"Changed"});
    EXPECT_TRUE(check->updateButton->isEnabled());
}

TEST_F(CheckAllWindowTest, CancelTakesAwayTheRowsStillChecking) {
    HeldHosts held(1, "/add.cgi");
    HostServers& servers = held.servers;
    std::atomic<bool>& release = held.release;
    CheckPages::save(workspace.path(), CheckPages::engine("Slow", servers.url(0, "add.html"),
                                                          servers.url(0, "add.cgi")));
    CheckAllWindow* check = openCheck();
    ASSERT_TRUE(check);
    QTRY_COMPARE_WITH_TIMEOUT(check->table->rowCount(), 1, 5000);
    check->cancelButton->click();
    EXPECT_EQ(check->table->rowCount(), 0);
    release = true;
}

// Close, Escape, F1, and the size kept from one opening to the next.
TEST_F(CheckAllWindowTest, CloseAndEscapeCloseItAndItKeepsItsSize) {
    CheckPages::save(workspace.path(), CheckPages::engine("Blank", QUrl(), QUrl()));
    CheckAllWindow* check = openCheck();
    ASSERT_TRUE(check);
    EXPECT_EQ(check->closeButton->text(), "Close");
    EXPECT_EQ(helpContextFor(check->table), 1031);
    check->resize(700, 390);
    QPointer<CheckAllWindow> closing = check;
    check->closeButton->click();
    QTRY_VERIFY(closing.isNull());

    check = openCheck();
    ASSERT_TRUE(check);
    EXPECT_EQ(check->size(), QSize(700, 390));
    check->resize(760, 420);
    check->activateWindow();
    QTRY_VERIFY(check->isActiveWindow());
    closing = check;
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : check,
                    Qt::Key_Escape);
    QTRY_VERIFY(closing.isNull());
    check = openCheck();
    ASSERT_TRUE(check);
    EXPECT_EQ(check->size(), QSize(760, 420));
    check->close();
}

} // namespace
