// The editor from the keyboard alone: the Engine menu and its shortcuts, menu mnemonics that
// never type into a box, Tab through every button, and page changes that leave the engine
// label alone.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <set>
#include <thread>

#include "enginefixture.h"
#include "shell/engineloaddialog.h"
#include "shell/simplecombobox.h"
#include "shell/testview/testengine.h"
#include "testserver.h"

namespace {

// Counted from zero. It serves as the index for the tab's rectangle, as the child number of the
// tab's accessible object and as the expected current page, so a new page put before this one
// changes it for all three.
constexpr int CreateTestPage = 3;

// Starts each test with the window shown and the focus in the engine name box, because the tests
// send keys from there and watch what leaving the box does to the engine label.
class KeyboardTest : public EngineCommandTest {
  protected:
    void SetUp() override {
        showWindow();
        name = control<QLineEdit>("aeenginename");
        name->setFocus(Qt::MouseFocusReason);
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on with its
        // keys bound for the wrong widget.
        ASSERT_EQ(QApplication::focusWidget(), name);
    }

    QLineEdit* name = nullptr;
};

TEST_F(KeyboardTest, EngineMenuHoldsTheCommandsWithTheirKeys) {
    QMenuBar* bar = window().menuBar();
    QStringList titles;
    for (QAction* menu : bar->actions())
        titles.append(menu->text());
    EXPECT_EQ(titles, (QStringList{"&File", "&Engine", "&Help"}));

    struct Command {
        const char* name;
        const char* text;
        QList<QKeySequence> keys;
    };
    // The order counts: the expected menu order is built from this table and compared as a whole
    // list, separators left out.
    const Command commands[] = {
        {"actionLoadEngine", "&Load Engine...", {QKeySequence("Ctrl+O")}},
        {"actionSaveEngine", "&Save Engine", {QKeySequence("Ctrl+S")}},
        {"actionDeleteEngine", "&Delete Engine", {}},
        {"actionTestEngine", "&Test Engine", {QKeySequence("Ctrl+T"), QKeySequence("F5")}},
        {"actionCancelTest", "&Cancel Test", {QKeySequence("Esc")}},
        {"actionReadForm", "&Read Form", {}},
        {"actionCheckAllEngines", "Check &All Engines...", {}},
        {"actionNewEngines", "&New Engines from Addresses...", {}}};
    auto* engineMenu = window().findChild<QMenu*>("menuEngine");
    ASSERT_NE(engineMenu, nullptr);
    QStringList inMenu;
    for (QAction* action : engineMenu->actions())
        if (!action->isSeparator()) inMenu.append(action->objectName());
    QStringList expected;
    for (const Command& command : commands) {
        expected.append(command.name);
        auto* action = control<QAction>(command.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), command.text);
        // The lists are compared in order too, so Ctrl+T has to come before F5 for Test Engine,
        // and an empty list means the command has no key.
        EXPECT_EQ(action->shortcuts(), command.keys) << command.name;
    }
    EXPECT_EQ(inMenu, expected);

    // Every item of every menu has its own letter within its menu.
    for (QAction* menuAction : bar->actions()) {
        // A new set for each menu, so two menus may use the same letter.
        std::set<QChar> letters;
        for (QAction* item : menuAction->menu()->actions()) {
            if (item->isSeparator()) continue;
            // indexOf gives -1 when there is no "&", and the assertion below stops the test before
            // the letter is read. For "Check &All Engines..." it gives 6, and the letter at 7 is
            // kept as "a".
            const qsizetype amp = item->text().indexOf('&');
            ASSERT_GE(amp, 0) << item->text().toStdString();
            // insert reports false in second when the letter is already in the set, which is how a
            // duplicate shows up; lower case makes "S" and "s" the same key.
            EXPECT_TRUE(letters.insert(item->text().at(amp + 1).toLower()).second)
                << item->text().toStdString();
        }
    }
}

TEST_F(KeyboardTest, CtrlSSavesFromAnyBox) {
    name->setText("Keyed");
    // The key goes to the box itself and not to the window, so the shortcut has to work although a
    // line edit has the focus.
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(messages.texts(), QStringList{"Keyed Saved"});
    EXPECT_TRUE(dataFile("Keyed.tnx").has_value());
    // The "s" of the shortcut must not end up in the name.
    EXPECT_EQ(name->text(), "Keyed");
}

TEST_F(KeyboardTest, CtrlOOpensTheLoadDialogInItsNameBoxAndEnterLoads) {
    writeDataFile("custeng.tnx", "Alpha\r\nBeta\r\n");
    writeDataFile("Beta.tnx", "[SITE]\r\nSITENAME=Beta\r\nURL=http://beta.example/\r\n");
    bool focused = false;
    // Set up before Ctrl+O is sent, because this handler is what types into the dialog and closes
    // it with Return.
    whenModalShows([&](QWidget* dialog) {
        auto* box = dialog->findChild<SimpleComboBox*>("toloadlist");
        // There is a focus widget only in the active window, so the focus is read after the dialog
        // has become active.
        EXPECT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }));
        focused = QApplication::focusWidget() == box;
        // Sent to whatever has the focus, not to the box found above, so the keys take the path a
        // user's typing takes.
        QTest::keyClicks(QApplication::focusWidget(), "Beta");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QTest::keyClick(name, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(focused) << "the name box has the focus when the dialog opens";
    EXPECT_EQ(text("aeurl"), "http://beta.example/");
    EXPECT_EQ(engineLabel(), "Beta");
}

TEST_F(KeyboardTest, TestKeysStartATestAndEscapeCancelsIt) {
    // An engine that answers only after the test was cancelled.
    TestServer server;
    // Atomic because the test sets it while the server's handler reads it on another thread.
    std::atomic<bool> release = false;
    server.onPost("/slow", [&](const httplib::Request&, httplib::Response& response) {
        // Waits at most 500 times 10 ms, about 5 seconds, so the handler ends even if the test
        // stops early and release is not set.
        for (int i = 0; i < 500 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        response.set_content("late", "text/plain");
    });
    server.start();
    setText("aeenginename", "Slow");
    setText("aeaction", server.url("/slow").toString());
    pressSave();
    window().record().url = "http://site.example/";
    auto* siteBox = control<QComboBox>("ComboBox1");
    siteBox->setEditText("Example Site");
    auto* cancel = control<QToolButton>("ExplorerButton1");
    // Drops what saving the engine reported, so that the count at the end starts from nothing.
    messages.clear();

    // The first pair spells out its type, which lets ControlModifier in the second convert to
    // KeyboardModifiers.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_F5, Qt::KeyboardModifiers()}, {Qt::Key_T, Qt::ControlModifier}}) {
        name->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(name, key, modifiers);
        // The Cancel Test button is enabled while a test runs, so its state tells when one has
        // started and when it has ended.
        ASSERT_TRUE(QTest::qWaitFor([&] { return cancel->isEnabled(); }, 5000))
            << "the test is running";
        // Escape goes to whatever has the focus by now, as the start of a test may have moved it
        // out of the name box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !cancel->isEnabled(); }, 5000))
            << "Escape cancelled the test";
    }
    release = true;
    // One message for each of the two keys: F5 and Ctrl+T each started one test.
    EXPECT_EQ(messages.texts().count(
                  "Make sure you have an internet connection established and then hit OK"),
              2);
}

TEST_F(KeyboardTest, AltLettersNeverTypeIntoABox) {
    name->setText("Engine");
    // Puts the cursor behind the text without selecting it, so that a letter typed by mistake
    // would be added and seen.
    name->end(false);
    // A menu's letter opens the menu; a letter no menu has does nothing.
    QTest::keyClick(name, Qt::Key_F, Qt::AltModifier);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "Alt+F opens the File menu";
    EXPECT_EQ(popup, window().findChild<QMenu*>("menuFile"));
    QTest::keyClick(popup, Qt::Key_Escape);
    // Closing the menu can leave another popup open or the focus in the menu bar; both are cleared
    // so that the next keys reach the name box.
    if (QApplication::activePopupWidget()) QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    if (qobject_cast<QMenuBar*>(QApplication::focusWidget()))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // None of these is the letter of a menu title, which are F, E and H.
    for (Qt::Key key : {Qt::Key_Q, Qt::Key_Z, Qt::Key_1}) {
        name->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(name, key, Qt::AltModifier);
        EXPECT_EQ(name->text(), "Engine") << "Alt+" << QKeySequence(key).toString().toStdString();
        // Closes a menu that opened after all, so it cannot swallow the keys of the next round.
        if (QWidget* open = QApplication::activePopupWidget()) QTest::keyClick(open, Qt::Key_Escape);
    }
    // Typing without Alt still types.
    name->setFocus(Qt::MouseFocusReason);
    // Focus given with the mouse reason does not select the text, so the "s" is added to "Engine"
    // and does not replace it.
    QTest::keyClicks(name, "s");
    EXPECT_EQ(name->text(), "Engines");

    // The same in a dialog the window owns.
    Tengineload& dialog = window().engineLoadDialog();
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));
    dialog.toloadlist->setEditText("Name");
    QTest::keyClick(dialog.toloadlist->lineEdit(), Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(dialog.toloadlist->currentText(), "Name");
    dialog.hide();
}

TEST_F(KeyboardTest, TabReachesEveryButtonOfTheTestPageWithoutTakingTheName) {
    name->setText("Tabbed");
    QTabBar* tabs = pages()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(CreateTestPage).center());
    ASSERT_EQ(QApplication::focusWidget(), tabs);
    QStringList reached;
    // Seven presses for the seven names expected below; the first one leaves the tab bar.
    for (int press = 0; press < 7; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.append(QApplication::focusWidget()->objectName());
    }
    // Cancel Test is idle, and so passed over, while no test runs.
    EXPECT_EQ(reached, (QStringList{"ComboBox1", "btn2", "btn3", "btn4", "btn1", "viewer",
                                    "replyTabBar"}));
    EXPECT_EQ(engineLabel(), "Tabbed");
}

TEST_F(KeyboardTest, SpaceOnAButtonReachedByTabPressesIt) {
    name->setText("Spaced");
    QTabBar* tabs = pages()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(CreateTestPage).center());
    auto* site = control<QComboBox>("ComboBox1");
    QTest::keyClick(tabs, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), site);
    EXPECT_EQ(engineLabel(), "Spaced") << "the user moved into the site box";
    // Changed while the focus is in the site box, so the name box and the label now differ and the
    // checks below can tell which one is used.
    name->setText("Renamed Meanwhile");
    QTest::keyClick(site, Qt::Key_Tab);
    // The first Tab goes to btn2, this one to btn3, the save button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), control<QToolButton>("btn3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Saving takes the name from the box as it stands now, not from the label.
    EXPECT_EQ(messages.texts(), QStringList{"Renamed Meanwhile Saved"});
    EXPECT_EQ(engineLabel(), "Spaced") << "Tab onto a button is no entry into a box";
}

TEST_F(KeyboardTest, AccessibilityPressOnATabLeavesTheLabel) {
    name->setText("Pressed Away");
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(pages()->tabBar());
    ASSERT_NE(bar, nullptr);
    QAccessibleInterface* tab = bar->child(CreateTestPage);
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(tab->actionInterface(), nullptr);
    // Switches the page as a screen reader would, with no mouse click and no key.
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    ASSERT_EQ(pages()->currentIndex(), CreateTestPage);
    EXPECT_EQ(engineLabel(), "None Loaded");

    // Delete acts on the label, not on the name the page switch passed by.
    writeDataFile("custeng.tnx", "Pressed Away\r\n");
    // Listed and present on disk, so a delete that wrongly went by the name box would have a file
    // to remove.
    writeDataFile("Pressed Away.tnx", "[SITE]\r\n");
    pressDelete();
    EXPECT_TRUE(dataFile("Pressed Away.tnx").has_value());
}

} // namespace
