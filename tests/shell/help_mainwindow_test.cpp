// Help in the real editor window: F1 on its controls and its Help command.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

#include "shell/createtestpage.h"
#include "shell/engineloaddialog.h"
#include "shell/help/help.h"
#include "shell/help/helpwindow.h"
#include "shell/categoriespage.h"
#include "shell/tmain.h"

namespace {

class MainWindowHelpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(workspace.isValid());
        previousDir = QDir::currentPath();
        QDir::setCurrent(workspace.path());
        window = std::make_unique<Tmain>(); // the editor installs its own help
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override {
        delete existingHelpWindow();
        window.reset();
        QDir::setCurrent(previousDir);
    }

    // Brings the control's page to the front, focuses it and presses F1 where the focus is.
    void pressF1In(const char* name) {
        // The pages behind the first and the category rows are built on first use, through
        // the window's accessors.
        if (!window->findChild<QWidget*>(QLatin1String(name))) {
            window->fieldsPage();
            window->categoriesPage().box(0);
            window->createTestPage();
        }
        auto* control = window->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(control, nullptr) << name;
        for (QWidget* w = control; w->parentWidget(); w = w->parentWidget()) {
            if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
                stack->setCurrentWidget(w);
        }
        control->setFocus(Qt::OtherFocusReason);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused == control || control->isAncestorOf(focused)) << name;
        QTest::keyClick(focused, Qt::Key_F1);
    }

    QUrl shownPage() const {
        HelpWindow* help = existingHelpWindow();
        return help && help->isVisible() ? help->browser()->source() : QUrl();
    }

    QTemporaryDir workspace;
    QString previousDir;
    std::unique_ptr<Tmain> window;
};

TEST_F(MainWindowHelpTest, F1OpensTheTopicOfTheFocusedControl) {
    const std::pair<const char*, int> cases[] = {
        {"Edit18", 1003},       {"Edit9", 1003}, {"aemethod", 1012}, {"ComboBox1", 1019},
        {"aeenginename", 1007}, {"aeurl", 1026}, {"aeaction", 1027}, {"Edit13", 1010},
        {"extralist", 1000},    {"viewer", 1017}};
    for (const auto& [name, topic] : cases) {
        SCOPED_TRACE(name);
        pressF1In(name);
        EXPECT_EQ(shownPage(), helpTopicUrl(topic));
        EXPECT_FALSE(existingHelpWindow() &&
                     existingHelpWindow()->browser()->documentTitle().isEmpty());
    }
}

// Read Form, the session options, the Exchange tab and Check All Engines have pages of their
// own, each titled after what it explains.
TEST_F(MainWindowHelpTest, F1OnTheNewerControlsOpensTheirOwnPages) {
    const std::tuple<const char*, int, const char*> cases[] = {
        {"btnReadForm", 1030, "Read Form"},
        {"aecharset", 1034, "Form charset"},
        {"aesession", 1035, "Open the add page first"},
        {"aefresh", 1036, "Fields fetched fresh"},
        {"testList", 1032, "The Exchange tab"},
        {"exchangeText", 1032, "The Exchange tab"}};
    for (const auto& [name, topic, title] : cases) {
        SCOPED_TRACE(name);
        if (std::string(name) == "testList" || std::string(name) == "exchangeText")
            window->createTestPage().replyTabs->setCurrentIndex(1);
        pressF1In(name);
        EXPECT_EQ(shownPage(), helpTopicUrl(topic));
        ASSERT_NE(existingHelpWindow(), nullptr);
        EXPECT_EQ(existingHelpWindow()->browser()->documentTitle(), title);
    }
    // Copy as curl waits for a test before it takes the focus; its number is its own.
    EXPECT_EQ(helpContextFor(window->findChild<QWidget*>("copyCurlButton")), 1033);
    showHelpTopic(1033);
    EXPECT_EQ(existingHelpWindow()->browser()->documentTitle(), "Copy as curl");
}

TEST_F(MainWindowHelpTest, F1InCheckAllEnginesOpensItsPage) {
    ASSERT_TRUE(QDir(workspace.path()).mkpath("data"));
    QFile catalogue(workspace.filePath("data/custeng.tnx"));
    ASSERT_TRUE(catalogue.open(QIODevice::WriteOnly));
    catalogue.close();
    window->findChild<QAction*>("actionCheckAllEngines")->trigger();
    auto* check = window->findChild<QWidget*>("CheckAllWindow");
    ASSERT_NE(check, nullptr);
    check->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == check; }));

    pressF1In("checktable");

    EXPECT_EQ(shownPage(), helpTopicUrl(1031));
    check->close();
}

// The add page is opened by a test when the engine asks for it: the help says so.
TEST_F(MainWindowHelpTest, PagesTellWhenATestOpensTheAddPage) {
    auto pageText = [](int topic) {
        QFile page(QStringLiteral(":/help/%1.html").arg(topic));
        return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
    };
    const QString addPage = pageText(1026);
    ASSERT_FALSE(addPage.isEmpty());
    EXPECT_FALSE(addPage.contains("does not send anything"));
    EXPECT_TRUE(addPage.contains("1035.html"));
    const QString fresh = pageText(1036);
    EXPECT_TRUE(fresh.contains("1035.html")) << fresh.toStdString();
    EXPECT_TRUE(fresh.simplified().contains("each test then opens the add page"));
}

TEST_F(MainWindowHelpTest, F1InTheLoadEngineDataDialogOpensTheFormActionTopic) {
    QDialog& dialog = window->engineLoadDialog();
    dialog.show();
    dialog.activateWindow();
    // A dialog counts as active with its owner, so wait until it holds the keyboard itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));

    pressF1In("toloadlist");

    EXPECT_EQ(shownPage(), helpTopicUrl(1027));
    dialog.hide();
}

TEST_F(MainWindowHelpTest, F1OnThePageTabsDoesNothing) {
    auto* tabs = window->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    tabs->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), tabs);

    QTest::keyClick(tabs, Qt::Key_F1);

    EXPECT_EQ(existingHelpWindow(), nullptr);
}

TEST_F(MainWindowHelpTest, HelpCommandOpensTheContents) {
    auto* help = window->findChild<QAction*>("actionHelp");
    ASSERT_NE(help, nullptr);
    help->trigger();
    EXPECT_EQ(shownPage(), helpContentsUrl());
}

} // namespace
