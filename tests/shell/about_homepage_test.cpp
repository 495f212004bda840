// The About box, and the two ways to the maker's home page: the Help menu and the About box.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "messagelog.h"
#include "shell/help/about.h"
#include "shell/browser.h"
#include "shell/help/help.h"
#include "shell/help/homepage.h"

namespace {

// Stands in for the web browser: remembers each address and starts or fails as told.
class BrowserProbe {
  public:
    // The opener keeps a pointer to this probe, so the probe has to outlive every opening made
    // through it. The result is fixed at construction and copied into the opener.
    explicit BrowserProbe(bool starts = true) {
        Browser::setOpener([this, starts](const QUrl& url) {
            opened.append(url);
            return starts;
        });
    }
    // Without this, an opening in a later test would call into a destroyed probe.
    ~BrowserProbe() { Browser::setOpener(nullptr); }

    // Filled before the result is returned, so attempts that fail are listed as well.
    QList<QUrl> opened;
};

// A main window with the Help menu's actions, help installed as the program does.
class AboutTest : public ::testing::Test {
  protected:
    // The actions come before installHelp(), which is given nothing but the window to find them
    // in.
    AboutTest() {
        auto* menu = window.menuBar()->addMenu(QStringLiteral("Help"));
        for (const char* name : {"actionHelp", "actionHomePage", "actionAbout"})
            menu->addAction(QLatin1String(name))->setObjectName(QLatin1String(name));
        installHelp(&window);
        window.show();
    }

    // Closing the main window first means that whatever is still visible was left behind by the
    // test. Hidden top-level widgets are listed too, hence the check of visibility and not of the
    // list's size.
    void TearDown() override {
        window.close();
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << "left open: " << w->objectName().toStdString();
    }

    // Takes an object name, which must be one of the three the constructor gives out, since the
    // result of the search is used directly.
    void trigger(const char* action) { window.findChild<QAction*>(action)->trigger(); }

    // Chooses Help, About and runs `drive` on the box once it is up. Whatever `drive` does,
    // the box is closed before this returns, so a failing test cannot hang.
    void withAboutBox(const std::function<void(TAbout*)>& drive) {
        bool driven = false;
        // Armed before the action is triggered, because the trigger does not return while the
        // modal box is up; the timer then fires inside the box's own event loop.
        QTimer::singleShot(0, &window, [&] {
            auto* box = qobject_cast<TAbout*>(QApplication::activeModalWidget());
            // Set before the box is checked: it records only that the timer ran, and a missing box
            // is reported on its own below.
            driven = true;
            if (!box) {
                ADD_FAILURE() << "no modal About box";
                // Some other modal window would keep the trigger from returning, so it is closed
                // as well.
                if (QWidget* other = QApplication::activeModalWidget()) other->close();
                return;
            }
            opened = box;
            // The box counts as active with its owner; wait until it holds the keyboard.
            EXPECT_TRUE(QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }));
            drive(box);
            // `drive` may have closed the box already. The object must still exist here; it is
            // expected to be gone only after the trigger has returned.
            if (box->isVisible()) box->reject();
        });
        trigger("actionAbout");
        EXPECT_TRUE(driven);
        // The QPointer turns null when the box is deleted, so this tells a freed box from one that
        // is merely hidden. The search below also finds a box that was hidden and kept as a child
        // of the window.
        EXPECT_TRUE(opened.isNull()) << "the About box outlived its showing";
        EXPECT_TRUE(window.findChildren<TAbout*>().isEmpty());
    }

    QMainWindow window;
    QPointer<TAbout> opened;
};

TEST_F(AboutTest, ShowsTheProductAndItsMaker) {
    withAboutBox([](TAbout* box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("About Tarnil"));
        EXPECT_TRUE(box->isModal());
        EXPECT_FALSE(box->windowFlags() & Qt::WindowContextHelpButtonHint);
        EXPECT_FALSE(box->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(box->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_GE(box->width(), 280);
        EXPECT_GE(box->height(), 253);

        auto* picture = box->findChild<QLabel*>("picture");
        // A failed ASSERT leaves only this lambda, so withAboutBox() still gets to close the box.
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->pixmap().size(), QSize(265, 89));
        EXPECT_TRUE(picture->isVisible());

        auto* title = box->findChild<QLabel*>("title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), QStringLiteral("Tarnil(tm) Engine Bulder 2.0"));
        EXPECT_TRUE(title->font().bold());
        EXPECT_EQ(title->font().pointSize(), 12);
        EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(0, 0, 128));

        auto* notice = box->findChild<QLabel*>("notice");
        ASSERT_NE(notice, nullptr);
        const QStringList lines = notice->text().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), 2);
        EXPECT_TRUE(notice->text().contains(QStringLiteral("Orvane HQ")));

        auto* close = box->findChild<QPushButton*>("closeButton");
        auto* web = box->findChild<QPushButton*>("webButton");
        ASSERT_TRUE(close && web);
        EXPECT_EQ(close->text(), QStringLiteral("Close"));
        EXPECT_EQ(web->text(), QStringLiteral("Orvane HQ Web"));
        EXPECT_FALSE(close->icon().isNull());
        EXPECT_FALSE(web->icon().isNull());
        // Web stands to the left of Close on screen, although the tab order checked below starts
        // with Close.
        EXPECT_LT(web->x(), close->x());

        // Close is first in the tab order: it holds the focus, Tab moves on to the web button.
        EXPECT_EQ(QApplication::focusWidget(), close);
        EXPECT_TRUE(close->isDefault());
        QTest::keyClick(close, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), web);
    });
}

// One way to close the box. The function is handed the box, but the keyboard cases ignore it and
// send their key to whichever widget has the focus.
struct CloseCase {
    const char* name;
    std::function<void(TAbout*)> close;
};

// AboutTest already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class AboutCloseTest : public AboutTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(AboutCloseTest, ClosesTheBoxAndFreesIt) {
    // GetParam() is static, so the lambda needs no capture to reach it.
    withAboutBox([](TAbout* box) {
        GetParam().close(box);
        EXPECT_FALSE(box->isVisible());
    });
}

// "EnterOnClose" depends on the box opening with the focus on its Close button, because nothing
// here moves the focus there first.
INSTANTIATE_TEST_SUITE_P(
    Ways, AboutCloseTest,
    ::testing::Values(
        CloseCase{"Escape",
                  [](TAbout*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        CloseCase{"CloseButton",
                  [](TAbout* box) {
                      QTest::mouseClick(box->findChild<QPushButton*>("closeButton"),
                                        Qt::LeftButton);
                  }},
        CloseCase{"EnterOnClose",
                  [](TAbout*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AboutTest, HomePageCommandOpensTheConfiguredAddress) {
    EXPECT_EQ(HomePage::address(), QUrl(QStringLiteral(ENGBLDR_HOME_PAGE)));
    // Needed beside the comparison above, which would also hold if both addresses were empty.
    EXPECT_TRUE(HomePage::address().isValid());
    MessageLog messages;
    BrowserProbe browser;
    installHelp(&window); // a second install must not connect the commands twice

    trigger("actionHomePage");

    // Exactly one entry: had the second install connected the command again, one trigger would
    // list the address twice.
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral(ENGBLDR_HOME_PAGE))});
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(AboutTest, HomePageCommandReportsABrowserThatCannotStart) {
    MessageLog messages;
    BrowserProbe browser(false);

    trigger("actionHomePage");

    EXPECT_EQ(browser.opened.size(), 1);
    // An ASSERT, because the lines below index the first box and must not run on an empty list.
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(messages.boxes()[0].kind, Messages::Kind::Error);
    EXPECT_EQ(messages.boxes()[0].text, QStringLiteral("Couldn't launch default browser."));
}

// The parameter says whether the browser starts; the box has to stay open in both cases, and only
// the failure may produce a message.
class AboutWebTest : public AboutTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AboutWebTest, WebButtonOpensTheHomePageAndLeavesTheBoxOpen) {
    const bool browserStarts = GetParam();
    MessageLog messages;
    BrowserProbe browser(browserStarts);

    withAboutBox([&](TAbout* box) {
        QTest::mouseClick(box->findChild<QPushButton*>("webButton"), Qt::LeftButton);
        EXPECT_TRUE(box->isVisible());
        // The box must also be the active modal window again, so no message box may be left on top
        // of it after a failed start.
        EXPECT_EQ(QApplication::activeModalWidget(), box);
    });

    // Compared after the box has closed, so an opening caused by the closing itself would show up
    // as a second entry.
    EXPECT_EQ(browser.opened, QList<QUrl>{HomePage::address()});
    if (browserStarts) {
        EXPECT_TRUE(messages.boxes().isEmpty());
    } else {
        ASSERT_EQ(messages.boxes().size(), 1);
        EXPECT_EQ(messages.boxes()[0].kind, Messages::Kind::Error);
        EXPECT_EQ(messages.boxes()[0].text, QStringLiteral("Couldn't launch default browser."));
    }
}

INSTANTIATE_TEST_SUITE_P(Browser, AboutWebTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Starts" : "Fails"; });

} // namespace
