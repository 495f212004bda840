// The engine label takes the Engine Name when the focus enters the Create / Test page from
// another control, and only then: not when the page is merely brought to the front.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QWheelEvent>

#include "editorfixture.h"

namespace {

// Zero-based, so this is the fourth tab. The mouse wheel case also uses it as the number of steps
// from page 0.
constexpr int CreateTestPage = 3;

class EngineLabelTest : public EditorTest {
  protected:
    void SetUp() override {
        showWindow();
        name = control<QLineEdit>("aeenginename");
        label = control<QLabel>("Label178");
        siteBox = control<QComboBox>("ComboBox1");
        tabs = pages()->tabBar();
    }

    // Clicking a tab leaves the focus on the tab bar, outside the page. The tests rely on this to
    // bring the page to the front without entering it.
    void clickTab(int index) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }
    // Without a position the click lands in the middle of the widget. Callers pass the line edit
    // of a combo box or the viewport of a browser, because these inner widgets receive the mouse;
    // the focus is then reported for the outer control, their focus proxy.
    void clickInto(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    // True for a control at any depth inside the page, but not for the page itself or for the tab
    // bar.
    bool focusInPage() const {
        return pages()->widget(CreateTestPage)->isAncestorOf(QApplication::focusWidget());
    }

    // Looked up again for every test; the pointers belong to the window's controls and are not
    // deleted here.
    QLineEdit* name = nullptr;
    QLabel* label = nullptr;
    QComboBox* siteBox = nullptr;
    QTabBar* tabs = nullptr;
};

// Each way a user brings the page to the front, from the focus in the Engine Name box.
struct FrontCase {
    const char* how;
    // A plain function pointer, so the lambdas below cannot capture anything and get what they
    // need as arguments.
    void (*bringToFront)(QWidget* window, QWidget* name, QTabBar* tabs);
};

// Prints the name of the case in failure messages, where the default would show the bytes of two
// pointers.
void PrintTo(const FrontCase& front, std::ostream* out) {
    *out << front.how;
}

class BringingToFront : public EngineLabelTest, public ::testing::WithParamInterface<FrontCase> {};

TEST_P(BringingToFront, LeavesTheLabelUntilTheFocusEntersThePage) {
    name->setText("Alpha Engine");
    // The focus starts outside the Create / Test page, so if it is found inside later, bringing
    // the page to the front must have moved it.
    name->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), name);

    GetParam().bringToFront(&window(), name, tabs);
    // Has to hold before the next checks mean anything: if the page never came to the front, the
    // label would be unchanged for the wrong reason.
    ASSERT_EQ(pages()->currentIndex(), CreateTestPage);
    EXPECT_FALSE(focusInPage()) << "bringing the page to the front keeps the focus out of it";
    EXPECT_EQ(label->text(), "None Loaded");

    // The first real entry. The name typed at the start shows up only now, which proves that the
    // label was waiting for the focus and not for the page change.
    clickInto(siteBox->lineEdit());
    EXPECT_EQ(QApplication::focusWidget(), siteBox);
    EXPECT_EQ(label->text(), "Alpha Engine");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, BringingToFront,
    ::testing::Values(FrontCase{"ClickOnTheTab",
                                [](QWidget*, QWidget*, QTabBar* tabs) {
                                    QTest::mouseClick(tabs, Qt::LeftButton, {},
                                                      tabs->tabRect(CreateTestPage).center());
                                }},
                      FrontCase{"CtrlShiftTabFromTheFirstPage",
                                [](QWidget*, QWidget* name, QTabBar*) {
                                    // Shift+Tab arrives as Key_Backtab. Going back from page 0
                                    // wraps round to the last page, which is the one wanted here.
                                    QTest::keyClick(name, Qt::Key_Backtab,
                                                    Qt::ControlModifier | Qt::ShiftModifier);
                                }},
                      FrontCase{"CtrlTabFromTheCategoryPage",
                                [](QWidget* window, QWidget*, QTabBar* tabs) {
                                    // The key press has to come from a control on page 2, from
                                    // where it travels up to the tab widget and moves one page on,
                                    // from 2 to 3.
                                    tabs->setCurrentIndex(2);
                                    QWidget* box = window->findChild<QWidget*>("Edit9");
                                    box->setFocus();
                                    QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
                                }},
                      FrontCase{"ArrowKeyOnTheTabs",
                                [](QWidget*, QWidget*, QTabBar* tabs) {
                                    // The click selects page 2 and also gives the tab bar the
                                    // focus; the arrow key then moves on to page 3.
                                    QTest::mouseClick(tabs, Qt::LeftButton, {},
                                                      tabs->tabRect(2).center());
                                    QTest::keyClick(tabs, Qt::Key_Right);
                                }},
                      FrontCase{"MouseWheelOverTheTabs",
                                [](QWidget*, QWidget*, QTabBar* tabs) {
                                    // One page per notch, from the first page to the fourth.
                                    for (int notch = 0; notch < CreateTestPage; ++notch) {
                                        const QPointF at = tabs->tabRect(0).center();
                                        // An angle delta of -120 is one notch towards the user,
                                        // which selects the next tab. Three notches lead from 0
                                        // through 1 and 2 to 3.
                                        QWheelEvent wheel(at, tabs->mapToGlobal(at), {}, {0, -120},
                                                          Qt::NoButton, {}, Qt::NoScrollPhase,
                                                          false);
                                        // sendEvent delivers before it returns and does not take
                                        // ownership, so the event may live on the stack.
                                        QApplication::sendEvent(tabs, &wheel);
                                    }
                                }}),
    [](const ::testing::TestParamInfo<FrontCase>& info) { return info.param.how; });

// The menu bar hands the focus back to the control it came from when it closes; that is no
// entry into the page, whichever way the menu bar was left.
struct MenuBarCase {
    const char* how;
    // Gets the control that has the focus, since the key presses have to start there.
    void (*useMenuBar)(QWidget* focus);
    const char* label; // the label afterwards
};

void PrintTo(const MenuBarCase& c, std::ostream* out) {
    *out << c.how;
}

class MenuBarHandsFocusBack : public EngineLabelTest,
                              public ::testing::WithParamInterface<MenuBarCase> {};

TEST_P(MenuBarHandsFocusBack, IsNoEntryIntoThePage) {
    name->setText("First");
    clickTab(CreateTestPage);
    clickInto(siteBox->lineEdit());
    ASSERT_EQ(label->text(), "First");
    // The label still says "First", so a wrongly counted entry would show itself as "Second" after
    // the menu bar is left.
    name->setText("Second");

    GetParam().useMenuBar(siteBox);

    EXPECT_EQ(QApplication::focusWidget(), siteBox);
    // "First" where the menu was only left, "None Loaded" where the chosen item reset the label
    // itself; "Second" would be wrong in both cases.
    EXPECT_EQ(label->text(), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MenuBarHandsFocusBack,
    ::testing::Values(MenuBarCase{"AltThenEscape",
                                  [](QWidget* focus) {
                                      // Pressing and releasing Alt alone moves the focus to the
                                      // menu bar.
                                      QTest::keyClick(focus, Qt::Key_Alt);
                                      // A failed assertion leaves only this lambda; the test body
                                      // goes on with its own checks.
                                      ASSERT_TRUE(
                                          qobject_cast<QMenuBar*>(QApplication::focusWidget()));
                                      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                                  },
                                  "First"},
                      MenuBarCase{"ClearAllFieldsChosenWithTheKeyboard",
                                  [](QWidget* focus) {
                                      QTest::keyClick(focus, Qt::Key_Alt);
                                      ASSERT_TRUE(
                                          qobject_cast<QMenuBar*>(QApplication::focusWidget()));
                                      // File is the first menu, Clear all Fields its first item.
                                      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
                                      // The opened menu is a popup, so it is found as the active
                                      // popup and gets the next key directly.
                                      QWidget* menu = QApplication::activePopupWidget();
                                      ASSERT_TRUE(menu);
                                      QTest::keyClick(menu, Qt::Key_Return);
                                  },
                                  "None Loaded"}),
    [](const ::testing::TestParamInfo<MenuBarCase>& info) { return info.param.how; });

TEST_F(EngineLabelTest, TabKeyFromTheTabsEntersThePage) {
    name->setText("Keyboard Engine");
    clickTab(CreateTestPage);
    ASSERT_EQ(QApplication::focusWidget(), tabs);
    // From the tab bar, Tab goes to the first control of the page, and this counts as an entry
    // just as a click does.
    QTest::keyClick(tabs, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), siteBox);
    EXPECT_EQ(label->text(), "Keyboard Engine");
}

TEST_F(EngineLabelTest, EmptyEngineNameEmptiesTheLabel) {
    name->clear();
    clickTab(CreateTestPage);
    // Entering through the browser shows that the site box is not special. The empty name is taken
    // over as it is and not replaced by "None Loaded".
    clickInto(control<QTextBrowser>("viewer")->viewport());
    ASSERT_TRUE(focusInPage());
    EXPECT_EQ(label->text(), "");
}

TEST_F(EngineLabelTest, MovesInsideThePageLeaveTheLabel) {
    name->setText("First");
    clickTab(CreateTestPage);
    clickInto(siteBox->lineEdit());
    ASSERT_EQ(label->text(), "First");

    // Set without moving the focus, so each step below would reveal a false entry by changing the
    // label.
    name->setText("Second");
    QTest::keyClick(siteBox, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control<QToolButton>("btn2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), siteBox);
    EXPECT_EQ(label->text(), "First") << "back from a button of the page";
    clickInto(control<QTextBrowser>("viewer")->viewport());
    EXPECT_EQ(QApplication::focusWidget(), control<QTextBrowser>("viewer"));
    clickInto(siteBox->lineEdit());
    EXPECT_EQ(QApplication::focusWidget(), siteBox);
    EXPECT_EQ(label->text(), "First");
}

TEST_F(EngineLabelTest, ReactivatingTheWindowIsNoEntryIntoThePage) {
    name->setText("Before");
    clickTab(CreateTestPage);
    clickInto(siteBox->lineEdit());
    ASSERT_EQ(label->text(), "Before");
    name->setText("After");

    // A second top-level window takes the activation away and gives it back, so the focus returns
    // to the site box from outside the program's page without any choice by the user.
    QWidget other;
    other.show();
    other.activateWindow();
    // Activation may arrive later than the call, so the test handles events until it has happened
    // or the wait runs out.
    ASSERT_TRUE(QTest::qWaitFor([&other] { return other.isActiveWindow(); }));
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window().isActiveWindow(); }));
    EXPECT_EQ(QApplication::focusWidget(), siteBox);
    EXPECT_EQ(label->text(), "Before");
}

TEST_F(EngineLabelTest, ClearAllFieldsShowsNoneLoadedUntilTheFocusNextEnters) {
    name->setText("Gone Soon");
    clickTab(CreateTestPage);
    clickInto(siteBox->lineEdit());
    ASSERT_EQ(label->text(), "Gone Soon");

    // Triggering the action directly leaves the focus in the site box, so the next click is a move
    // within the page and must not refresh the label.
    control<QAction>("actionClearAllFields")->trigger();
    EXPECT_EQ(label->text(), "None Loaded");
    clickInto(control<QTextBrowser>("viewer")->viewport());
    EXPECT_EQ(label->text(), "None Loaded") << "the focus moved within the page";

    // Clicking the tab takes the focus out of the page, which makes the following click an entry
    // again.
    clickTab(CreateTestPage);
    clickInto(siteBox->lineEdit());
    EXPECT_EQ(label->text(), "") << "the cleared Engine Name box";
}

TEST_F(EngineLabelTest, SetEngineLabelShowsTheText) {
    window().setEngineLabel("Loaded Engine");
    EXPECT_EQ(label->text(), "Loaded Engine");
    EXPECT_EQ(window().engineLabel(), "Loaded Engine");
    EXPECT_EQ(label->toolTip(), "") << "a name shown whole needs no tip";
}

TEST_F(EngineLabelTest, NameTooLongToShowGetsATooltip) {
    const QString longName = "The Very Long Regional Business Directory Of Northern Counties";
    window().setEngineLabel(longName);
    EXPECT_EQ(label->toolTip(), longName);
    // Sixty letters without a blank offer no place to break the line, unlike the name above, so
    // this covers the width of a single word.
    const QString unbroken = QString(60, 'W');
    window().setEngineLabel(unbroken);
    EXPECT_EQ(label->toolTip(), unbroken) << "a word wider than the label is cut too";
    // A short name after a long one must also remove the old tip.
    window().setEngineLabel("Short");
    EXPECT_EQ(label->toolTip(), "");
}

} // namespace
