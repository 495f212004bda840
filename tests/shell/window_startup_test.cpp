// Start-up of the editor: base directory, site box filled from the profile list, size,
// Exit, and the error box.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <limits>
#include <memory>
#include <stdexcept>

#include "editorfixture.h"
#include "messagelog.h"
#include "shell/editorstyle.h"
#include "shell/engineloaddialog.h"
#include "shell/guard.h"

namespace {

// The text the box shows before a site is chosen. Tests compare against it to prove that filling
// the list leaves the text alone.
const QString SiteBoxStart = QStringLiteral("Select a site to test with");

// Copies the item texts in row order so that a test can compare the whole list at once. An empty
// box gives an empty list.
QStringList items(const QComboBox* box) {
    QStringList result;
    for (int i = 0; i < box->count(); ++i)
        result.append(box->itemText(i));
    return result;
}

class StartupTest : public EditorTest {};

TEST_F(StartupTest, WithoutSiteStoreTheSiteBoxOffersNothingAndNothingIsReported) {
    // The log is made before the window so that a box raised during start-up would be counted too.
    MessageLog log;
    Tmain& editor = showWindow();
    auto* siteBox = control<QComboBox>("ComboBox1");
    EXPECT_EQ(editor.windowTitle(), "Tarnil Engine Builder");
    EXPECT_EQ(siteBox->count(), 0);
    EXPECT_EQ(siteBox->currentText(), SiteBoxStart);
    EXPECT_EQ(pages()->currentIndex(), 0);
    EXPECT_TRUE(log.boxes().isEmpty());
    // A fresh record holds its own field names, such as "url", while even a load that finds no
    // profile sets defaults such as "None Entered". Equality with a fresh record therefore means
    // that no load ran.
    EXPECT_EQ(editor.record(), Tform1{}) << "no profile is loaded at start";
    EXPECT_EQ(editor.engineLabel(), "None Loaded");
    EXPECT_FALSE(editor.engineLoadDialog().isVisible());
    EXPECT_EQ(editor.engineLoadDialog().parent(), &editor);
    EXPECT_FALSE(QDir(workspace.filePath("data")).exists()) << "start-up writes nothing";
}

// Start-up builds only what it shows: the pages behind the first, the Load Engine dialog and
// the 143 category rows wait until first needed, and then look as if they had been there all
// along, in a window that keeps its size.
TEST_F(StartupTest, WhatIsNotShownAtStartIsBuiltOnFirstUse) {
    Tmain& editor = showWindow();
    EXPECT_EQ(editor.findChild<Tengineload*>(), nullptr);
    for (const char* name : {"extralist", "categoryRows", "Edit17", "ComboBox1", "viewer"})
        EXPECT_EQ(editor.findChild<QWidget*>(name), nullptr) << name;
    const QSize windowBefore = editor.size();

    pages()->setCurrentIndex(2);
    auto* first = editor.findChild<QLineEdit*>("Edit17");
    ASSERT_NE(first, nullptr) << "showing the page builds its rows";
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->maxLength(), std::numeric_limits<int>::max());
    // The width the pages were given before the rows existed is the width they need: no
    // label is cut.
    auto* area = editor.findChild<QScrollArea*>("categoryRows");
    const int needed = area->widget()->sizeHint().width() + 2 * area->frameWidth() +
                       area->verticalScrollBar()->sizeHint().width();
    EXPECT_EQ(area->minimumWidth(), qMax(569, needed));
    EXPECT_GE(area->width(), needed);
    EXPECT_EQ(editor.size(), windowBefore);

    for (const auto& [page, name] : {std::pair{1, "extralist"}, {3, "ComboBox1"}, {3, "viewer"}}) {
        pages()->setCurrentIndex(page);
        auto* control = editor.findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(control->isVisible()) << name;
        EXPECT_EQ(editor.size(), windowBefore) << name;
    }
    Tengineload* dialog = &editor.engineLoadDialog();
    EXPECT_EQ(editor.findChild<Tengineload*>(), dialog);
    EXPECT_FALSE(dialog->isVisible());
}

// The program's style reads the menu bar's overflow arrow only when it is drawn; drawn, it
// is the arrow of the style it follows, as every other icon is.
TEST(EditorStyleTest, IconsAreThoseOfTheStyleItFollows) {
    const EditorStyle style(QStringLiteral("Fusion"));
    const std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_MessageBoxWarning}) {
        const QIcon icon = style.standardIcon(which);
        const QIcon expected = base->standardIcon(which);
        ASSERT_FALSE(expected.isNull()) << which;
        EXPECT_FALSE(icon.isNull()) << which;
        for (const int side : {8, 16, 32}) {
            EXPECT_EQ(icon.actualSize(QSize(side, side)), expected.actualSize(QSize(side, side)));
            EXPECT_EQ(icon.pixmap(side).toImage(), expected.pixmap(side).toImage()) << side;
            EXPECT_EQ(icon.pixmap(QSize(side, side), 2.0).toImage(),
                      expected.pixmap(QSize(side, side), 2.0).toImage())
                << side << " at twice the pixels";
        }
        EXPECT_EQ(icon.availableSizes(), expected.availableSizes());
    }
}

struct LineEnd {
    const char* name;
    const char* bytes;
};
// The test library finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineEnd. It prints the readable name instead of raw bytes.
void PrintTo(const LineEnd& end, std::ostream* out) {
    *out << end.name;
}

class ProfileListLineEnds : public StartupTest, public ::testing::WithParamInterface<LineEnd> {};

TEST_P(ProfileListLineEnds, SiteBoxOffersTheListedNamesInFileOrder) {
    // The names are out of alphabetical order so that a sorted list would fail. The single byte E9
    // must arrive as one accented letter, and the ampersand must stay as written.
    workspace.writeProfileList({"Zeta Site", "Alpha & Co", "Caf\xE9"}, GetParam().bytes);
    Tmain& editor = showWindow();
    auto* siteBox = control<QComboBox>("ComboBox1");
    EXPECT_EQ(items(siteBox), QStringList({"Zeta Site", "Alpha & Co", QString::fromUtf8("Café")}));
    EXPECT_EQ(siteBox->currentText(), SiteBoxStart) << "filling the list keeps the box's text";
    EXPECT_EQ(editor.record(), Tform1{}) << "filling the list loads no profile";
}

// The last argument turns each name into the end of the test's name, so the names must be unique
// and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(LineEnds, ProfileListLineEnds,
                         ::testing::Values(LineEnd{"CRLF", "\r\n"}, LineEnd{"LF", "\n"},
                                           LineEnd{"CR", "\r"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, TheListIsReadOnlyWhenTheWindowIsFirstShown) {
    workspace.writeProfileList({"First"});
    Tmain& editor = makeWindow();
    auto* siteBox = control<QComboBox>("ComboBox1");
    EXPECT_EQ(siteBox->count(), 0) << "nothing is read before the window shows";
    // The file is rewritten between making and showing the window, so "First" would appear if the
    // list had been read too early. The later rewrite to "Fourth" must not appear, because a
    // second show does not read again.
    workspace.writeProfileList({"Second", "Third"});
    showWindow();
    EXPECT_EQ(items(siteBox), QStringList({"Second", "Third"}));

    workspace.writeProfileList({"Fourth"});
    editor.hide();
    editor.show();
    EXPECT_EQ(items(siteBox), QStringList({"Second", "Third"}));
}

TEST_F(StartupTest, BaseDirectoryIsTheWorkingDirectoryWhenTheWindowIsMade) {
    workspace.writeProfileList({"Home Site"});
    Tmain& editor = makeWindow();
    QTemporaryDir elsewhere;
    // The working directory moves away before the list is read, so finding "Home Site" afterwards
    // proves that the base directory was fixed when the window was made.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    EXPECT_EQ(QDir(editor.baseDir()), QDir(workspace.path()));
    EXPECT_FALSE(editor.baseDir().endsWith('/'));
    showWindow();
    EXPECT_EQ(items(control<QComboBox>("ComboBox1")), QStringList({"Home Site"}));
}

TEST_F(StartupTest, OpensAtTheGivenSizeCentredAndThePagesFollowTheWindow) {
    Tmain& editor = showWindow();
    EXPECT_GE(editor.width(), 602);
    EXPECT_GE(editor.height(), 424);
    QTabWidget* tabs = pages();
    EXPECT_GE(tabs->width(), 593);
    EXPECT_GE(tabs->height(), 377);
    EXPECT_EQ(tabs, editor.centralWidget()) << "the pages fill the window below its menus";
    const QPoint screenCentre = editor.screen()->availableGeometry().center();
    // Centred to within the frame the platform draws around the window.
    EXPECT_LE((editor.geometry().center() - screenCentre).manhattanLength(), 10);

    const QSize pagesSize = tabs->size();
    editor.resize(editor.size() + QSize(200, 150));
    // Pending layout and resize events must run before the size of the pages is read.
    QApplication::processEvents();
    EXPECT_EQ(tabs->size(), pagesSize + QSize(200, 150)) << "the page control follows the window";
}

TEST_F(StartupTest, ExitEndsAtOnceWithoutAQuestion) {
    MessageLog log;
    Tmain& editor = showWindow();
    // Leaves an edit that has not been saved, which is what a closing question would be about.
    control<QLineEdit>("aeenginename")->setText("Unsaved");
    control<QAction>("actionExit")->trigger();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(log.boxes().isEmpty());
}

TEST_F(StartupTest, ClosingTheEditorClosesEveryOtherWindow) {
    Tmain& editor = showWindow();
    // This window has no parent, so it would stay open if the editor closed only itself and its
    // children.
    QWidget other;
    other.show();
    control<QAction>("actionExit")->trigger();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_FALSE(other.isVisible());
}

// The File and Help commands keep their texts, each with its letter for the keyboard.
TEST_F(StartupTest, MenusHoldTheirCommandsWithTheirLetters) {
    makeWindow();
    const std::pair<const char*, const char*> commands[] = {
        {"actionClearAllFields", "&Clear all Fields"},
        {"actionExit", "E&xit"},
        {"actionHelp", "&Help"},
        {"actionHomePage", "Connect to &Orvane HQ"},
        {"actionAbout", "&About"}};
    for (const auto& [name, text] : commands) {
        auto* action = control<QAction>(name);
        // A missing action ends the whole test here, before the null pointer is used.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), text);
        EXPECT_TRUE(action->shortcut().isEmpty()) << name;
    }
}

TEST_F(StartupTest, StatusLineNamesTheWorkingFolder) {
    // The window is made but not shown, so the label must already be filled at that point.
    makeWindow();
    auto* folder = control<QLabel>("workingFolder");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->text(), "Working folder: " + QDir::toNativeSeparators(window().baseDir()));
    EXPECT_EQ(window().windowTitle(), "Tarnil Engine Builder");
}

// The error box: the message as thrown, with a full stop after a character that sorts
// after "." (a letter, a digit, "?"), and the window goes on.
struct ErrorCase {
    const char* name;
    const char* thrown;
    const char* shown;
};

void PrintTo(const ErrorCase& error, std::ostream* out) {
    *out << error.name;
}

class ErrorBoxText : public StartupTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorBoxText, EscapingErrorIsShownWithTheApplicationTitle) {
    MessageLog log;
    Tmain& editor = showWindow();
    bool restRan = false;
    // The error must be caught inside guarded. If it got out, it would leave the test body and
    // none of the checks below would run.
    guarded(&editor, [&] {
        throw UserError(QString::fromUtf8(GetParam().thrown));
        restRan = true;
    });
    EXPECT_FALSE(restRan);
    ASSERT_EQ(log.boxes().size(), 1);
    EXPECT_EQ(log.boxes()[0].kind, Messages::Kind::Error);
    // This caption has no space before "Builder", unlike the window title, so the two texts cannot
    // share one constant.
    EXPECT_EQ(log.boxes()[0].caption, "Tarnil EngineBuilder");
    EXPECT_EQ(log.boxes()[0].text, QString::fromUtf8(GetParam().shown));
    EXPECT_TRUE(editor.isVisible());
}

// The last character is compared by its code. The full stop is 46, so "?" (63) and the backslash
// (92) get one added, while "!" (33) and ")" (41) do not. A final full stop does not sort after
// itself and is not doubled, and an empty message has no last character and stays empty.
INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxText,
    ::testing::Values(
        ErrorCase{"Letter", "Unable to write to data/a.tnx", "Unable to write to data/a.tnx."},
        ErrorCase{"Word", "'x' is not a valid integer value", "'x' is not a valid integer value."},
        ErrorCase{"Digit", "Cannot create file 12", "Cannot create file 12."},
        ErrorCase{"FullStop", "Already ended.", "Already ended."},
        ErrorCase{"QuestionMark", "Really?", "Really?."},
        ErrorCase{"ExclamationMark", "Stop!", "Stop!"},
        ErrorCase{"Parenthesis", "(code 7)", "(code 7)"},
        ErrorCase{"Backslash", "Path C:\\", "Path C:\\."}, ErrorCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, AnyStandardErrorReachesTheErrorBox) {
    MessageLog log;
    Tmain& editor = makeWindow();
    // The error is not a UserError and the window has not been shown, yet the text is reported and
    // gets its full stop by the same rule.
    guarded(&editor, [] { throw std::runtime_error("out of room"); });
    EXPECT_EQ(log.texts(), QStringList({"out of room."}));
}

} // namespace
