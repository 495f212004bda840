// F1 and the Help command open the right help page in the one help window.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

#include "shell/help/help.h"
#include "shell/help/helpwindow.h"

// Addresses in failure messages as text.
void PrintTo(const QUrl& url, std::ostream* out) {
    *out << url.toString().toStdString();
}

namespace {

// A context of 0 means the box gets no number of its own and must inherit one: "toloadlist" is
// added without a number and is expected to resolve to the 1027 set on its dialog. The parent
// needs a layout before this call, because parent->layout() is used unchecked; adding the box to
// that layout also makes the parent its owner.
QWidget* addBox(QWidget* parent, QWidget* box, const char* name, int context = 0) {
    box->setObjectName(QLatin1String(name));
    if (context != 0) box->setProperty(HelpContextProperty, context);
    parent->layout()->addWidget(box);
    return box;
}

// The page gets its layout here so that addBox can be called on it straight away. QTabWidget keeps
// its pages in an inner QStackedWidget, which is what pressF1In looks for when it brings a page to
// the front.
QWidget* addPage(QTabWidget* pages, const QString& title) {
    auto* page = new QWidget;
    new QVBoxLayout(page);
    pages->addTab(page, title);
    return page;
}

// The parts of the editor window that help relies on: the named Help actions, and controls
// that carry their help context or inherit it from what contains them.
std::unique_ptr<QMainWindow> makeEditor() {
    auto window = std::make_unique<QMainWindow>();
    auto* menu = window->menuBar()->addMenu(QStringLiteral("Help"));
    const std::pair<const char*, const char*> actions[] = {
        {"actionHelp", "Help"},
        {"actionHomePage", "Connect to Orvane HQ"},
        {"actionAbout", "About"}};
    for (const auto& [name, text] : actions)
        menu->addAction(QLatin1String(text))->setObjectName(QLatin1String(name));

    auto* pages = new QTabWidget;
    window->setCentralWidget(pages);

    QWidget* data = addPage(pages, QStringLiteral("Engine Data"));
    addBox(data, new QLineEdit, "aeenginename", 1007);
    addBox(data, new QLineEdit, "aeurl", 1026);
    auto* method = static_cast<QComboBox*>(addBox(data, new QComboBox, "aemethod", 1012));
    method->setEditable(true);
    method->addItems({QStringLiteral("POST"), QStringLiteral("GET")});
    addBox(data, new QLineEdit, "aeaction", 1027);

    QWidget* fields = addPage(pages, QStringLiteral("Field Translations"));
    addBox(fields, new QLineEdit, "Edit1", 1010);
    addBox(fields, new QLineEdit, "Edit10", 1010);

    QWidget* categories = addPage(pages, QStringLiteral("Category Translations"));
    // The rows below carry no number. Once setWidget has placed them, the way up from "Edit18" is
    // the rows widget, the viewport, then this scroll area with 1003, so a lookup that checked
    // just the direct parent would miss it.
    auto* scroll =
        static_cast<QScrollArea*>(addBox(categories, new QScrollArea, "categoryScroll", 1003));
    auto* rows = new QWidget;
    new QVBoxLayout(rows);
    for (const char* name : {"Edit9", "Edit18", "Edit19"})
        addBox(rows, new QLineEdit, name);
    // The rows are complete before they are handed over, since a scroll area does not show a
    // widget whose layout is added afterwards. The call also makes the scroll area the owner of
    // the rows.
    scroll->setWidget(rows);

    QWidget* test = addPage(pages, QStringLiteral("Create / Test"));
    static_cast<QComboBox*>(addBox(test, new QComboBox, "ComboBox1", 1019))->setEditable(true);
    addBox(test, new QLabel(QStringLiteral("None Loaded")), "Label178");
    addBox(test, new QTextBrowser, "viewer", 1017);
    // Neither this box nor the page around it has a number, which makes it the case where F1 finds
    // no topic.
    addBox(test, new QLineEdit, "unnumberedBox");

    // A dialog the window owns, numbered as a whole like the Load Engine Data dialog.
    auto* load = new QDialog(window.get());
    load->setObjectName(QStringLiteral("Tengineload"));
    load->setProperty(HelpContextProperty, 1027);
    new QVBoxLayout(load);
    static_cast<QComboBox*>(addBox(load, new QComboBox, "toloadlist"))->setEditable(true);

    installHelp(window.get());
    return window;
}

// The search covers all descendants, including those of dialogs the window owns, so "toloadlist"
// is found from the main window. An unknown name gives null.
QWidget* findWidget(const QMainWindow& window, const QString& name) {
    return window.findChild<QWidget*>(name);
}

// Brings the page holding `widget` to the front, gives it the focus and presses F1 where
// the focus is, as the keyboard would.
void pressF1In(QWidget* widget) {
    // A control on a hidden page cannot take the focus. The climb remembers the child it came
    // from, so at a stack `w` is the very page that holds the widget. It runs on to the topmost
    // parent, which also handles nested stacks.
    for (QWidget* w = widget; w->parentWidget(); w = w->parentWidget()) {
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
            stack->setCurrentWidget(w);
    }
    // For a control in the dialog this is the dialog and not the main window, so the dialog is
    // what gets shown and activated.
    QWidget* window = widget->window();
    window->show();
    window->activateWindow();
    // A dialog counts as active with its owner, so wait until it holds the keyboard itself.
    ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
    widget->setFocus(Qt::OtherFocusReason);
    // The focus may settle on an inner part of the widget, so a descendant is accepted too and
    // receives the key. With no focus at all, isAncestorOf(nullptr) is false and the assertion
    // fails before the key is sent. A failed ASSERT leaves just this helper; the calling test
    // carries on.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused == widget || widget->isAncestorOf(focused))
        << "focus is on " << (focused ? focused->objectName().toStdString() : "nothing");
    QTest::keyClick(focused, Qt::Key_F1);
}

// A missing or hidden help window gives an empty address, so comparing with an expected page fails
// cleanly instead of dereferencing null.
QUrl shownPage() {
    HelpWindow* help = existingHelpWindow();
    return help && help->isVisible() ? help->browser()->source() : QUrl();
}

class HelpTest : public ::testing::Test {
  protected:
    // The help window is reached through a global accessor and outlives the editor unless deleted
    // here; the next test may expect existingHelpWindow() to be null. Deleting null is harmless.
    // The visibility check comes last, when both windows are gone, so it reports just what a test
    // left behind.
    void TearDown() override {
        delete existingHelpWindow();
        editor.reset();
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << "left open: " << w->objectName().toStdString();
    }

    // GoogleTest constructs a new fixture for each test, so every test gets its own editor. It
    // starts hidden, and a test shows it directly or through pressF1In.
    std::unique_ptr<QMainWindow> editor = makeEditor();
};

struct F1Case {
    const char* control;
    int topic;
    const char* title;
};

// GoogleTest finds this overload through the namespace of F1Case and prints the control's name
// instead of the raw bytes of the struct.
void PrintTo(const F1Case& c, std::ostream* out) {
    *out << c.control;
}

// HelpTest already derives from testing::Test, so just the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HelpF1Test : public HelpTest, public ::testing::WithParamInterface<F1Case> {};

TEST_P(HelpF1Test, OpensTheTopicOfTheFocusedControlOrOfWhatHoldsIt) {
    const F1Case& c = GetParam();
    QWidget* control = findWidget(*editor, QLatin1String(c.control));
    ASSERT_NE(control, nullptr);
    // The lookup is checked apart from the key press, so a failure shows whether the number or the
    // opening of the page went wrong.
    EXPECT_EQ(helpContextFor(control), c.topic);

    pressF1In(control);

    EXPECT_EQ(shownPage(), QUrl(QStringLiteral("qrc:/help/%1.html").arg(c.topic)));
    ASSERT_NE(existingHelpWindow(), nullptr);
    EXPECT_EQ(existingHelpWindow()->browser()->documentTitle(), QLatin1String(c.title));
    EXPECT_FALSE(existingHelpWindow()->isModal());
}

// The control names become test name suffixes, so they must be unique and hold just letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Controls, HelpF1Test,
    ::testing::Values(
        F1Case{"Edit18", 1003, "Category Translations"},
        F1Case{"Edit9", 1003, "Category Translations"}, F1Case{"aemethod", 1012, "Method"},
        F1Case{"ComboBox1", 1019, "Site to Test With"}, F1Case{"aeenginename", 1007, "Engine Name"},
        F1Case{"aeurl", 1026, "URL for Engine Additions"},
        F1Case{"aeaction", 1027, "URL to Form Action and Load Engine Data"},
        F1Case{"Edit10", 1010, "Field Translations"}, F1Case{"viewer", 1017, "The Engine's Reply"},
        F1Case{"toloadlist", 1027, "URL to Form Action and Load Engine Data"}),
    [](const auto& info) { return std::string(info.param.control); });

TEST_F(HelpTest, F1WhereNothingCarriesANumberDoesNothing) {
    auto* tabs = editor->centralWidget()->findChild<QTabBar*>();
    // The same number on a window that has no help installed must not reach help either.
    QMainWindow stranger;
    stranger.setCentralWidget(new QLineEdit);
    stranger.centralWidget()->setProperty(HelpContextProperty, 1007);

    // The list needs one element type, hence the cast of the tab bar. The three cases are a
    // control without a number, a box whose page has none either, and a numbered box in a window
    // without help.
    for (QWidget* control : {static_cast<QWidget*>(tabs), findWidget(*editor, "unnumberedBox"),
                             stranger.centralWidget()}) {
        SCOPED_TRACE(control->metaObject()->className());
        pressF1In(control);
        EXPECT_EQ(existingHelpWindow(), nullptr);
    }

    // An open help window keeps its page.
    showHelpTopic(1012);
    pressF1In(findWidget(*editor, "unnumberedBox"));
    EXPECT_EQ(shownPage(), QUrl(QStringLiteral("qrc:/help/1012.html")));
    stranger.close();
}

TEST_F(HelpTest, HelpCommandOpensTheContentsInTheSameWindowWithBackAndForward) {
    editor->show();
    showHelpTopic(1003);
    HelpWindow* first = existingHelpWindow();

    editor->findChild<QAction*>("actionHelp")->trigger();

    EXPECT_EQ(existingHelpWindow(), first);
    EXPECT_EQ(shownPage(), helpContentsUrl());
    EXPECT_EQ(first->browser()->documentTitle(), QStringLiteral("Tarnil Engine Builder Help"));
    EXPECT_TRUE(first->windowTitle().contains(QStringLiteral("Help")));

    auto* back = first->findChild<QToolButton*>("helpBack");
    auto* forward = first->findChild<QToolButton*>("helpForward");
    ASSERT_TRUE(back && forward);
    // The history is 1003, then the contents. At its end there is nothing to go forward to;
    // stepping back to 1003 is what enables the button.
    EXPECT_FALSE(forward->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(shownPage(), QUrl(QStringLiteral("qrc:/help/1003.html")));
    ASSERT_TRUE(forward->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(shownPage(), helpContentsUrl());

    // Leaving the help open must not keep the program running once the editor closes.
    EXPECT_FALSE(first->testAttribute(Qt::WA_QuitOnClose));
}

TEST_F(HelpTest, HelpOpenedFromAModalDialogTakesInputWhileTheDialogIsOpen) {
    editor->show();
    auto* dialog = editor->findChild<QDialog*>("Tengineload");
    bool driven = false;
    // exec() below blocks until the dialog closes, so the steps are queued first and run inside
    // its event loop. Capturing by reference works because exec() returns before the locals go
    // away, and `driven` proves that the steps ran.
    QTimer::singleShot(0, dialog, [&] {
        driven = true;
        pressF1In(findWidget(*editor, "toloadlist"));
        HelpWindow* help = existingHelpWindow();
        if (help && QTest::qWaitForWindowExposed(help)) {
            EXPECT_EQ(shownPage(), helpTopicUrl(1027));
            // A click through the window system, which drops input to windows a modal
            // dialog blocks.
            auto* contents = help->findChild<QToolButton*>("helpContents");
            QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {},
                              contents->mapTo(help, contents->rect().center()));
            EXPECT_EQ(shownPage(), helpContentsUrl());
        } else {
            ADD_FAILURE() << "no help window";
        }
        // This is reached on both branches, as otherwise exec() would not return and the test
        // would hang.
        dialog->reject();
    });
    dialog->exec();
    EXPECT_TRUE(driven);
}

TEST_F(HelpTest, ALinkFollowedFromTheKeyboardOpensItsPage) {
    showHelpContents();
    QTextBrowser* browser = existingHelpWindow()->browser();
    ASSERT_TRUE(QTest::qWaitForWindowActive(existingHelpWindow()));
    browser->setFocus();

    // Tab moves to the next link, which QTextBrowser marks by selecting its text; Return then
    // follows the selected link.
    QTest::keyClick(browser, Qt::Key_Tab);
    ASSERT_TRUE(browser->textCursor().hasSelection()) << "no link took the focus";
    QTest::keyClick(browser, Qt::Key_Return);

    // The first link of the contents leads to the Engine Name topic.
    EXPECT_EQ(shownPage(), QUrl(QStringLiteral("qrc:/help/1007.html")));
    EXPECT_EQ(browser->documentTitle(), QStringLiteral("Engine Name"));
}

QString pageText(const QUrl& page) {
    // A resource address such as qrc:/help/1007.html has the path /help/1007.html, which QFile
    // opens as :/help/1007.html. A page that cannot be opened reads as empty, and callers take
    // empty text to mean that it is missing.
    QFile file(QLatin1Char(':') + page.path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST_F(HelpTest, EveryPageIsReachableFromTheContentsAndEveryLinkLeadsToAPage) {
    showHelpContents(); // the pages are compiled in and registered by the help system
    QList<QUrl> pages = {helpContentsUrl()};
    for (int topic : helpTopics())
        pages.append(helpTopicUrl(topic));
    // The contents page plus 16 topics. Adding or removing a topic means changing this number.
    EXPECT_EQ(pages.size(), 17);

    const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
    QSet<QUrl> linkedFromContents;
    for (const QUrl& page : pages) {
        SCOPED_TRACE(page.toString().toStdString());
        const QString text = pageText(page);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_TRUE(text.contains(QStringLiteral("<title>")));
        bool linksToContents = false;
        for (const auto& match : link.globalMatch(text)) {
            // A relative link such as 1007.html on qrc:/help/1003.html becomes
            // qrc:/help/1007.html. The anchor is taken off before the target is compared with page
            // addresses, and is then looked for in the target's text.
            QUrl target = page.resolved(QUrl(match.captured(1)));
            const QString anchor = target.fragment();
            target.setFragment(QString());
            const QString targetText = pageText(target);
            EXPECT_FALSE(targetText.isEmpty()) << "broken link " << match.captured(1).toStdString();
            if (!anchor.isEmpty())
                EXPECT_TRUE(targetText.contains(QStringLiteral("name=\"%1\"").arg(anchor)))
                    << "missing anchor " << anchor.toStdString();
            linksToContents |= target == helpContentsUrl();
            if (page == helpContentsUrl()) linkedFromContents.insert(target);
        }
        if (page != helpContentsUrl()) EXPECT_TRUE(linksToContents);
    }
    // Every topic must be linked from the contents page itself; a path through another topic does
    // not count.
    for (int topic : helpTopics())
        EXPECT_TRUE(linkedFromContents.contains(helpTopicUrl(topic))) << topic;
}

} // namespace
