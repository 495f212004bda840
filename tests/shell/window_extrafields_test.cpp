// The extra fields list: Add through the Add Extra Fields dialog, Cancel, and Delete.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "editorfixture.h"
#include "messagelog.h"
#include "shell/addfields.h"
#include "shell/help/help.h"

namespace {

// Reads the rows in order, so misplaced or repeated entries show up in a comparison.
QStringList entries(const QListWidget* list) {
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result.append(list->item(row)->text());
    return result;
}

// Drives the dialog through real clicks and keys: addEntry goes through addWith, which presses Add
// and checks the dialog before and after use.
class ExtraFieldsTest : public EditorTest {
  protected:
    void SetUp() override {
        showWindow();
        // The list and its buttons are on this page, which has to be in front before they can be
        // clicked.
        pages()->setCurrentIndex(1);
        list = control<QListWidget>("extralist");
        add = control<QPushButton>("Button4");
        remove = control<QPushButton>("Button5");
    }

    // Presses Add and lets `fill` work the dialog; the dialog must be gone afterwards.
    void addWith(const std::function<void(TExtraFields*)>& fill) {
        // Set up before the click, because a modal dialog can hold up the click until it is
        // closed. Capturing by reference is fine as the handler runs while this method is still
        // active.
        whenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<TExtraFields*>(modal);
            // A failure here leaves only the handler, before fill can use a null pointer.
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->extraname->text(), "") << "every Add opens empty";
            EXPECT_EQ(dialog->extravalue->text(), "") << "every Add opens empty";
            // fill has to close the dialog itself, by a button or a key, as the callers in these
            // tests do.
            fill(dialog);
        });
        QTest::mouseClick(add, Qt::LeftButton);
        // Lets pending events run before looking for a dialog that is still there.
        QApplication::processEvents();
        // The dialog is a child of the window, so one that was only hidden would still be found.
        EXPECT_TRUE(window().findChildren<TExtraFields*>().isEmpty()) << "freed after use";
    }

    // Types like a user and presses OK. An empty string sends no keys and leaves its box empty.
    void addEntry(const QString& name, const QString& value) {
        addWith([&](TExtraFields* dialog) {
            QTest::keyClicks(dialog->extraname, name);
            QTest::keyClicks(dialog->extravalue, value);
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        });
    }

    QListWidget* list = nullptr;
    QPushButton* add = nullptr;
    QPushButton* remove = nullptr;
};

struct EntryCase {
    // Becomes part of the test name, so it must be unique and free of blanks.
    const char* title;
    const char* name;
    const char* value;
    // The expected list text: name, comma, value.
    const char* entry;
};

void PrintTo(const EntryCase& entry, std::ostream* out) {
    *out << entry.title;
}

class AddedEntry : public ExtraFieldsTest, public ::testing::WithParamInterface<EntryCase> {};

// Nothing is trimmed, quoted or refused: " pad " and " x " give " pad , x ", and two empty boxes
// still give ",".
TEST_P(AddedEntry, OkAppendsNameCommaValueAsTyped) {
    addEntry(GetParam().name, GetParam().value);
    EXPECT_EQ(entries(list), QStringList({GetParam().entry}));
}

INSTANTIATE_TEST_SUITE_P(Entries, AddedEntry,
                         ::testing::Values(EntryCase{"NameAndValue", "id", "42", "id,42"},
                                           EntryCase{"BothEmpty", "", "", ","},
                                           EntryCase{"CommaInName", "a,b", "c", "a,b,c"},
                                           EntryCase{"BlanksKept", " pad ", " x ", " pad , x "},
                                           EntryCase{"EmptyValue", "name", "", "name,"}),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(ExtraFieldsTest, EntriesKeepTheirOrderAndDuplicatesAndTheSelection) {
    addEntry("first", "1");
    // Selected before the next two additions, so that either of them would be caught moving the
    // selection.
    list->setCurrentRow(0);
    addEntry("second", "2");
    addEntry("second", "2");
    EXPECT_EQ(entries(list), QStringList({"first,1", "second,2", "second,2"}));
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().first()->text(), "first,1") << "adding leaves the selection";
}

TEST_F(ExtraFieldsTest, EnterInEitherBoxAddsTheEntry) {
    // One box is filled each time and the other stays empty, so the comma shows which side the
    // text came from. The two cases also use different keys, Return and the keypad's Enter.
    addWith([](TExtraFields* dialog) {
        QTest::keyClicks(dialog->extraname, "typed");
        QTest::keyClick(dialog->extraname, Qt::Key_Return);
    });
    addWith([](TExtraFields* dialog) {
        QTest::keyClicks(dialog->extravalue, "only value");
        QTest::keyClick(dialog->extravalue, Qt::Key_Enter);
    });
    EXPECT_EQ(entries(list), QStringList({"typed,", ",only value"}));
}

TEST_F(ExtraFieldsTest, CancelAndEscapeAddNothing) {
    // Text is typed before leaving, so the empty list shows that the input was dropped and not
    // that there was none.
    addWith([](TExtraFields* dialog) {
        QTest::keyClicks(dialog->extraname, "dropped");
        QTest::keyClicks(dialog->extravalue, "too");
        QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
    });
    addWith([](TExtraFields* dialog) {
        QTest::keyClicks(dialog->extraname, "escaped");
        QTest::keyClick(dialog->extraname, Qt::Key_Escape);
    });
    EXPECT_EQ(list->count(), 0);
}

TEST_F(ExtraFieldsTest, DialogLooksAsItShould) {
    // The checks run inside the handler while the dialog is open, and Escape at the end closes it
    // as addWith requires.
    addWith([this](TExtraFields* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Add Extra Fields");
        EXPECT_EQ(dialog->parentWidget(), &window());
        // Neither a close button nor a help button is asked for in the title bar.
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
        EXPECT_EQ(dialog->BitBtn1->text(), "OK");
        EXPECT_EQ(dialog->BitBtn2->text(), "Cancel");
        EXPECT_TRUE(dialog->BitBtn1->isDefault());
        EXPECT_LT(dialog->BitBtn2->x(), dialog->BitBtn1->x()) << "Cancel stands left of OK";
        // Activation can lag behind showing, so the focus checks wait for it.
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }));
        EXPECT_EQ(dialog->focusWidget(), dialog->extraname) << "the name box has the focus";
        // Each Tab starts from the control the last one reached, so the loop follows the chain
        // from the name box to the value box, OK and Cancel. The casts give the list one common
        // pointer type.
        for (QWidget* next :
             {static_cast<QWidget*>(dialog->extravalue), static_cast<QWidget*>(dialog->BitBtn1),
              static_cast<QWidget*>(dialog->BitBtn2)}) {
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(dialog->focusWidget(), next) << "tab order";
        }
        for (QWidget* widget :
             {static_cast<QWidget*>(dialog->extraname), static_cast<QWidget*>(dialog->extravalue),
              static_cast<QWidget*>(dialog->BitBtn1), static_cast<QWidget*>(dialog->BitBtn2)})
            EXPECT_EQ(helpContextFor(widget), 1000) << widget->objectName().toStdString();
        // The boxes have a fixed width, while the dialog sizes below are lower limits and leave it
        // room to grow.
        EXPECT_EQ(dialog->extraname->width(), 241);
        EXPECT_EQ(dialog->extravalue->width(), 241);
        EXPECT_GE(dialog->width(), 271);
        EXPECT_GE(dialog->height(), 152);
        // Collected first and then searched, so the order in which the labels are found does not
        // matter.
        QStringList labels;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            labels.append(label->text());
        EXPECT_TRUE(labels.contains("Extra Field Name:"));
        EXPECT_TRUE(labels.contains("Default Value:"));
        QTest::keyClick(dialog->extraname, Qt::Key_Escape);
    });
}

TEST_F(ExtraFieldsTest, DeleteWithoutSelectionSaysSoAndChangesNothing) {
    MessageLog log;
    QTest::mouseClick(remove, Qt::LeftButton);
    // Stops the test here if there is no message, since the next lines read the first one.
    ASSERT_EQ(log.boxes().size(), 1);
    EXPECT_EQ(log.boxes()[0].kind, Messages::Kind::Plain);
    EXPECT_EQ(log.boxes()[0].caption, "Attention!");
    EXPECT_EQ(log.boxes()[0].text, "You must first select an entry.");

    // The first click met an empty list; this one meets a list with an entry but no selection, and
    // must give the same answer.
    addEntry("kept", "1");
    // Drops the first message, so the comparison sees only what the second click reports.
    log.clear();
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(log.texts(), QStringList({"You must first select an entry."}));
    EXPECT_EQ(entries(list), QStringList({"kept,1"}));
}

TEST_F(ExtraFieldsTest, DeleteRemovesTheSelectedEntryAndLeavesNoSelection) {
    MessageLog log;
    addEntry("a", "1");
    addEntry("b", "2");
    addEntry("c", "3");
    // visualItemRect gives viewport coordinates, so the click goes to the viewport. Row 1 is
    // "b,2", with a neighbour on each side that must stay.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    ASSERT_EQ(list->selectedItems().size(), 1);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_TRUE(log.boxes().isEmpty());
    EXPECT_EQ(entries(list), QStringList({"a,1", "c,3"}));
    // The selection must not pass to a neighbouring row.
    EXPECT_TRUE(list->selectedItems().isEmpty());

    // With nothing selected, pressing Delete again brings the message and does not remove a second
    // entry.
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(log.texts(), QStringList({"You must first select an entry."}));
    EXPECT_EQ(entries(list), QStringList({"a,1", "c,3"}));
}

} // namespace
