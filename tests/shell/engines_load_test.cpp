// Load Engine through the editor window and its Load Engine Data dialog: what the
// dialog lists and keeps, how it loads, and the loads that leave the editor alone.
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QListView>
#include <QDialog>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "enginefixture.h"
#include "engines/enginefile.h"
#include "engines/categories.h"
#include "shell/engineloaddialog.h"
#include "shell/simplecombobox.h"

namespace {

using Messages::Kind;

// Each test writes engine files into a workspace, sets the editor, drives the dialog and then
// compares boxes, list, label and messages. Tests for a load that must change nothing take
// editorState() first and compare it afterwards, so a partly applied load shows up as well. The
// fixtures further down derive from this class to share fillEditor().
class LoadTest : public EngineCommandTest {
  protected:
    // An editor that differs from every file the tests write.
    void fillEditor() {
        // The text holds the box's own name, so a value that lands in the wrong box or a box that
        // is left untouched can be told apart.
        for (const QString& box : editorBoxes())
            setText(box, "before " + box);
        // Two entries, so a load that brings one or none has to shorten the list and not merely
        // add to it.
        setExtraFields({"before,1", "before,2"});
        window().setEngineLabel("Before");
    }
};

// Deliberately sparse: ACTION and most fields are missing, which lets a test see what a load does
// to boxes without a key. 142 is the highest category index, as the 143 boxes count from 0.
const QByteArray Beta = "[SITE]\r\nSITENAME=Beta\r\nURL=http://beta/add\r\nMETHOD=GET\r\n"
                        "[FIELDS]\r\nTITLE=t\r\n[Categories]\r\n142=last\r\n"
                        "[ExtraFields]\r\nextrafields=1\r\nextra1=k,v\r\n";

TEST_F(LoadTest, OkLoadsTheTypedNameAndClosesTheDialog) {
    writeDataFile("custeng.tnx", "Alpha\r\n");
    writeDataFile("Beta.tnx", Beta); // not in the catalogue: the file counts
    fillEditor();

    loadByName("Beta");

    EXPECT_FALSE(window().engineLoadDialog().isVisible());
    EXPECT_EQ(text("aeenginename"), "Beta");
    EXPECT_EQ(text("aeurl"), "http://beta/add");
    EXPECT_EQ(text("aemethod"), "GET");
    // The file has no ACTION key, so the earlier "before aeaction" must give way to an empty text.
    // Edit1 below is the same case in the fields section.
    EXPECT_EQ(text("aeaction"), "");
    EXPECT_EQ(text("Edit2"), "t");
    EXPECT_EQ(text("Edit1"), "");
    EXPECT_EQ(text(Categories::boxName(142)), "last");
    // The two earlier entries are replaced, not joined by the new one.
    EXPECT_EQ(extraFields(), QStringList{"k,v"});
    EXPECT_EQ(engineLabel(), "Beta");
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(LoadTest, DoubleClickInTheListLoadsThatEngineAndCloses) {
    writeDataFile("custeng.tnx", "Alpha\r\nBeta\r\n");
    writeDataFile("Beta.tnx", Beta);

    // Taken inside the callback, right after the double click, so that a dialog closed later by
    // other means does not count as success.
    bool closedByTheClick = false;
    pressLoad([&](Tengineload& dialog) {
        QListView* list = dialog.findChild<SimpleComboBox*>("toloadlist")->listView();
        // Row 1 is the second catalogue line, Beta. Row 0 would not show that the clicked row
        // decides which engine loads.
        const QRect row = list->visualRect(list->model()->index(1, 0));
        // In a lambda this assertion leaves just the lambda. The flag then stays false, so the
        // check after pressLoad fails too.
        ASSERT_FALSE(row.isEmpty());
        // as a user's hand sends it: a click, then the second press
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        closedByTheClick = !dialog.isVisible();
    });

    EXPECT_TRUE(closedByTheClick);
    EXPECT_EQ(engineLabel(), "Beta");
    EXPECT_EQ(extraFields(), QStringList{"k,v"});
}

TEST_F(LoadTest, CancelLoadsNothing) {
    writeDataFile("Beta.tnx", Beta);
    fillEditor();
    const QStringList before = editorState();

    pressLoad([](Tengineload& dialog) {
        // The name has a file and would load with OK, so an unchanged editor can be put down to
        // Cancel alone.
        dialog.findChild<QComboBox*>("toloadlist")->setEditText("Beta");
        dialog.findChild<QAbstractButton*>("BitBtn2")->click();
    });

    EXPECT_EQ(editorState(), before);
}

TEST_F(LoadTest, ListFollowsTheCatalogueWhileTheEditTextIsKept) {
    QStringList shown;
    QString editText;
    // Reads the list and edit text while the dialog is up, then presses Cancel so that no showing
    // loads an engine.
    auto look = [&](Tengineload& dialog) {
        shown = listed(dialog);
        editText = dialog.findChild<QComboBox*>("toloadlist")->currentText();
        dialog.findChild<QAbstractButton*>("BitBtn2")->click();
    };

    // The blank line in the middle becomes an empty entry, while the line end after B adds none:
    // three entries, not four.
    writeDataFile("custeng.tnx", "A\r\n\r\nB\r\n");
    pressLoad([&](Tengineload& dialog) {
        look(dialog);
        // typed, then the dialog is closed: the text waits for the next showing
        dialog.findChild<QComboBox*>("toloadlist")->setEditText("typed");
    });
    EXPECT_EQ(shown, (QStringList{"A", "", "B"}));
    // Filling the list must not put its first entry into the edit box.
    EXPECT_EQ(editText, "");

    // Drops the blank entry and adds C, which shows that the list is rebuilt at each showing and
    // not just extended.
    writeDataFile("custeng.tnx", "A\r\nB\r\nC\r\n");
    pressLoad(look);
    EXPECT_EQ(shown, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(editText, "typed");

    ASSERT_TRUE(QFile::remove(workspace.filePath("data/custeng.tnx")));
    pressLoad(look);
    EXPECT_EQ(shown, (QStringList{"A", "B", "C"})); // no catalogue: the list stays
    EXPECT_EQ(editText, "typed");
}

// A name typed in part, or one whose file is gone, would empty every box: the editor keeps
// its unsaved work and the user hears why nothing was loaded.
TEST_F(LoadTest, NameWithoutAFileIsReportedAndTheEditorKeepsItsWork) {
    // Two ways to have no file: "Ghost" is listed but was not written, and "Demo D" is the start
    // of a name that does have a file. The second must not be completed to "Demo Directory".
    writeDataFile("custeng.tnx", "Ghost\r\nDemo Directory\r\n");
    writeDataFile("Demo Directory.tnx", "[SITE]\r\nSITENAME=Demo Directory\r\n");
    fillEditor();
    window().setEngineLabel("Mine");
    const QStringList before = editorState();

    for (const char* name : {"Ghost", "Demo D"}) {
        // Without this the second name would find two boxes and fail the count below.
        messages.clear();
        loadByName(name);
        EXPECT_EQ(editorState(), before) << name;
        ASSERT_EQ(messages.boxes().size(), 1) << name;
        // A plain notice, unlike the Error kind used for bad counts and unreadable files.
        EXPECT_EQ(messages.boxes()[0].kind, Messages::Kind::Plain);
        EXPECT_EQ(messages.texts(), QStringList{QString("There is no saved engine named \"%1\". "
                                                        "Pick one from the list.")
                                                    .arg(name)});
    }
}

// A catalogue that is there but cannot be read is an error, never an empty list.
class UnreadableCatalogueTest : public LoadTest {
  protected:
    // Presses Load Engine and gives the messages; a dialog that opens after all is closed.
    QStringList pressLoadExpectingNoDialog() {
        // Both locals are captured by reference in the timer's handler, so they must outlive its
        // firing.
        bool opened = false;
        QTimer closer;
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened = true;
                dialog->reject();
            }
        });
        // Started before the click, because a modal dialog can hold up the click's return. The
        // timer still fires in the dialog's own event loop and closes it.
        closer.start(200);
        control<QToolButton>("btn2")->click();
        // Waits past the timer's 200 ms, so a dialog that opens without blocking is caught as well
        // and the handler has run before the locals go.
        QTest::qWait(300);
        EXPECT_FALSE(opened) << "the dialog opened with a list that was not read";
        return messages.texts();
    }
};

TEST_F(UnreadableCatalogueTest, FileWithoutReadPermissionGivesTheErrorSaveGives) {
    if (runningAsRoot()) GTEST_SKIP() << "root reads every file";
    writeDataFile("custeng.tnx", "A\r\n");
    const QString path = workspace.filePath("data/custeng.tnx");
    // Write permission alone: the file exists but opening it for reading fails.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    fillEditor();
    const QStringList before = editorState();
    // Save reads the catalogue too, so its message serves as the expected text for Load Engine.
    pressSave();
    ASSERT_EQ(messages.boxes().size(), 1);
    const QString fromSave = messages.texts().first();
    EXPECT_EQ(fromSave, "Cannot open file " + shownPath("data/custeng.tnx") + ".");
    messages.clear();

    EXPECT_EQ(pressLoadExpectingNoDialog(), QStringList{fromSave});
    // value(0) gives a default entry when there is no box, where [0] would run past the end.
    EXPECT_EQ(messages.boxes().value(0).kind, Messages::Kind::Error);
    EXPECT_EQ(editorState(), before);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(UnreadableCatalogueTest, FolderInItsPlaceIsReported) {
    // A directory exists under the name but cannot be read as a file, so this must not pass for a
    // missing catalogue. No root check is needed, since permissions play no part.
    ASSERT_TRUE(QDir().mkpath(workspace.filePath("data/custeng.tnx")));
    fillEditor();
    const QStringList before = editorState();

    EXPECT_EQ(pressLoadExpectingNoDialog(),
              QStringList{"Cannot open file " + shownPath("data/custeng.tnx") + "."});
    EXPECT_EQ(editorState(), before);
}

TEST_F(LoadTest, FileWithoutACountLoadsNoExtraFields) {
    // The count decides, not the keys: extra1 is present, but without extrafields nothing is
    // listed.
    writeDataFile("Gamma.tnx", "[SITE]\r\nSITENAME=Gamma\r\n[ExtraFields]\r\nextra1=a,1\r\n");
    fillEditor();

    loadByName("Gamma");

    EXPECT_EQ(text("aeenginename"), "Gamma");
    EXPECT_EQ(extraFields(), QStringList());
    EXPECT_EQ(engineLabel(), "Gamma");
}

TEST_F(LoadTest, CountKeysAndMissingExtrasReadAsTheyAre) {
    // Key names in any letter case; a missing extra key gives an empty entry.
    writeDataFile("Delta.tnx", "[site]\r\nsitename=Delta\r\n[extrafields]\r\nEXTRAFIELDS=3\r\n"
                               "EXTRA3=c,3\r\nExtra1=a,1\r\n");

    loadByName("Delta");

    // The number in the key sets the position, not the order in the file: EXTRA3 comes first yet
    // lands third, and the absent extra2 leaves "" between them.
    EXPECT_EQ(extraFields(), (QStringList{"a,1", "", "c,3"}));
    EXPECT_EQ(engineLabel(), "Delta");
}

class BadCountTest : public LoadTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadCountTest, LeavesTheEditorExactlyAsItWas) {
    // Name and URL are good and stand before the bad count, so a load that filled boxes before it
    // checked the count would be caught.
    writeDataFile("Bad.tnx", QByteArray("[SITE]\r\nSITENAME=Bad\r\nURL=http://bad\r\n"
                                        "[ExtraFields]\r\nextrafields=") +
                                 GetParam() + "\r\nextra1=x,1\r\n");
    fillEditor();
    const QStringList before = editorState();

    loadByName("Bad");

    EXPECT_EQ(editorState(), before);
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(messages.boxes()[0].kind, Kind::Error);
    EXPECT_EQ(messages.boxes()[0].text,
              QString("'%1' is not a valid integer value.").arg(GetParam()));
    EXPECT_FALSE(window().engineLoadDialog().isVisible());
}

// No digits, trailing letters, a fraction, an empty value, and a number beyond the 32-bit maximum
// of 2147483647, which gets the same message as text.
INSTANTIATE_TEST_SUITE_P(Counts, BadCountTest,
                         ::testing::Values("two", "3x", "1.0", "", "99999999999"));

TEST_F(LoadTest, CountBeyondTheLimitIsCalledTooLarge) {
    // 100001 is a valid integer, so it passes the number check and must be refused for its size,
    // with a message of its own.
    writeDataFile("Big.tnx", "[SITE]\r\nSITENAME=Big\r\n[ExtraFields]\r\nextrafields=100001\r\n");
    fillEditor();
    const QStringList before = editorState();

    loadByName("Big");

    EXPECT_EQ(editorState(), before);
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(messages.boxes()[0].kind, Kind::Error);
    EXPECT_EQ(messages.boxes()[0].text, "'100001' is too large a number of extra fields.");
}

class LoadRefusedNameTest : public LoadTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LoadRefusedNameTest, ReadsNothingOutsideTheDataDirectory) {
    // Files that the names would reach if they were taken as paths.
    workspace.write("Outside.tnx", "[SITE]\r\nSITENAME=Outside\r\n");
    // Seen from the data folder, "../Outside" would reach the file above and "sub/In" this one.
    // Both are well formed, so following either path would change the editor.
    workspace.write("data/sub/In.tnx", "[SITE]\r\nSITENAME=In\r\n");
    // The catalogue, which "custeng" would name: it must never be read as a definition.
    writeDataFile("custeng.tnx", "[SITE]\r\nSITENAME=Catalogue\r\n");
    fillEditor();
    const QStringList before = editorState();

    loadByName(GetParam());

    EXPECT_EQ(editorState(), before);
    EXPECT_EQ(messages.texts(),
              QStringList{invalidEngineNameMessage(GetParam())});
}

// "CUSTENG" shows that the catalogue's name is refused in any letter case, and "sub\\In" that a
// backslash counts as a separator on every platform.
INSTANTIATE_TEST_SUITE_P(Names, LoadRefusedNameTest,
                         ::testing::Values("../Outside", "sub/In", "sub\\In", ".", "..", "custeng",
                                           "CUSTENG", "a:b", "a|b"));

} // namespace
