// The Load Engine Data dialog's window: its controls, the list that stays open under the
// edit field, and the ways it is accepted or cancelled.
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "editorfixture.h"
#include "shell/engineloaddialog.h"
#include "shell/help/help.h"
#include "shell/simplecombobox.h"

namespace {

// Shows the window's own load dialog with three entries and an empty edit field. The dialog
// belongs to the window, so TearDown hides it before the base class clears up.
class LoadDialogTest : public EditorTest {
  protected:
    void SetUp() override {
        makeWindow();
        dialog = &window().engineLoadDialog();
        dialog->toloadlist->addItems({"Alta", "Bingo Directory", "Cosmos"});
        // A combo box that was empty makes its first added entry the current one, so the edit
        // field is emptied again.
        dialog->toloadlist->setEditText("");
        dialog->show();
        // Lets the layout run, so that the rows have the places rowCentre asks for.
        QApplication::processEvents();
        list = dialog->toloadlist->listView();
    }
    void TearDown() override {
        dialog->hide();
        EditorTest::TearDown();
    }

    // The point is in the viewport's coordinates, so clicks made with it must go to the list's
    // viewport.
    QPoint rowCentre(int row) const {
        return list->visualRect(list->model()->index(row, 0)).center();
    }

    Tengineload* dialog = nullptr;
    QListView* list = nullptr;
};

TEST_F(LoadDialogTest, ControlsStandAsGiven) {
    EXPECT_EQ(dialog->windowTitle(), "Load Engine Data");
    EXPECT_EQ(dialog->parentWidget(), &window());
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    // These are lower limits, as fonts and styles may ask for more room.
    EXPECT_GE(dialog->width(), 318);
    EXPECT_GE(dialog->height(), 191);
    QLabel* prompt = dialog->findChild<QLabel*>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->text(), "Please select an engine to load:");
    EXPECT_EQ(prompt->buddy(), dialog->toloadlist);
    EXPECT_EQ(dialog->toloadlist->objectName(), "toloadlist");
    EXPECT_GE(dialog->toloadlist->width(), 305);
    EXPECT_GE(dialog->toloadlist->height(), 129);
    EXPECT_EQ(dialog->BitBtn1->text(), "OK");
    EXPECT_EQ(dialog->BitBtn2->text(), "Cancel");
    EXPECT_TRUE(dialog->BitBtn1->isDefault());
    // Cancel stands to the left of OK.
    EXPECT_LT(dialog->BitBtn2->x(), dialog->BitBtn1->x());
    EXPECT_GE(dialog->BitBtn1->width(), 75);
    EXPECT_GE(dialog->BitBtn1->height(), 25);
    for (QWidget* widget :
         {static_cast<QWidget*>(dialog), static_cast<QWidget*>(dialog->toloadlist),
          static_cast<QWidget*>(dialog->BitBtn1), static_cast<QWidget*>(dialog->BitBtn2)})
        EXPECT_EQ(widget->property(HelpContextProperty).toInt(), 1027)
            << widget->objectName().toStdString();
}

TEST_F(LoadDialogTest, ListStaysOpenBelowTheEditField) {
    QLineEdit* edit = dialog->toloadlist->lineEdit();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_GE(list->y(), edit->y() + edit->height());
    EXPECT_GE(edit->height(), edit->minimumSizeHint().height()) << "the edit field is not squeezed";
    // Room for more than two rows of the edit field's height, so the list is more than a sliver.
    EXPECT_GT(list->height(), 2 * edit->height());
    // An ordinary combo box would open its drop-down here; this one must leave no popup behind.
    dialog->toloadlist->showPopup();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no drop-down besides the list";
}

TEST_F(LoadDialogTest, PickingAnEntryFillsTheEditFieldAndTypingIsKept) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(dialog->chosenName(), "Bingo Directory");
    // Sent to the combo box, not to the list: row 1 becomes row 2, and both the text and the
    // list's current row have to follow.
    QTest::keyClick(dialog->toloadlist, Qt::Key_Down);
    EXPECT_EQ(dialog->chosenName(), "Cosmos");
    EXPECT_EQ(list->currentIndex().row(), 2) << "the list follows the arrow keys";

    dialog->toloadlist->lineEdit()->clear();
    // A completer would turn "Al" into "Alta", the first entry.
    QTest::keyClicks(dialog->toloadlist, "Al");
    EXPECT_EQ(dialog->chosenName(), "Al") << "no completion";
    QTest::keyClick(dialog->toloadlist, Qt::Key_Return);
    // By default an editable combo box adds the typed text as an entry on Return, which would make
    // the count 4.
    EXPECT_EQ(dialog->toloadlist->count(), 3) << "Return adds no entry";
}

TEST_F(LoadDialogTest, DoubleClickAndOkAcceptCancelAndEscapeDoNot) {
    // The view's own signal: the test library's double click does not reach item views.
    emit list->doubleClicked(list->model()->index(2, 0));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->chosenName(), "Cosmos");

    // Each way of closing the dialog with the result it must leave; the order does not matter, as
    // the dialog is shown afresh each time.
    const std::pair<std::function<void()>, int> ways[] = {
        {[this] { QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton); }, QDialog::Rejected},
        {[this] { QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton); }, QDialog::Accepted},
        {[this] { QTest::keyClick(dialog->toloadlist, Qt::Key_Escape); }, QDialog::Rejected},
        {[this] { QTest::keyClick(dialog->toloadlist, Qt::Key_Return); }, QDialog::Accepted}};
    for (const auto& [press, result] : ways) {
        dialog->show();
        // Neither Rejected (0) nor Accepted (1), so a result left by the way before cannot pass
        // for the new one.
        dialog->setResult(-1);
        press();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), result);
    }
}

// The dialog is kept between showings; each showing starts in the name box, so that a blank
// typed at once never presses OK.
TEST_F(LoadDialogTest, EveryShowingStartsInTheNameBox) {
    auto* edit = dialog->toloadlist->lineEdit();
    // Each round closes the dialog through OK and shows it again, so the loop ends with a fourth
    // showing open for the checks below.
    for (int showing = 0; showing < 3; ++showing) {
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return dialog->isActiveWindow(); }));
        EXPECT_EQ(QApplication::focusWidget(), dialog->toloadlist) << showing;
        dialog->toloadlist->setEditText("Bingo Directory");
        // Leaves the focus on OK as the dialog closes; without a reset at the next showing, the
        // focus would still be there.
        dialog->BitBtn1->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        ASSERT_FALSE(dialog->isVisible());
        dialog->setResult(-1);
        dialog->show();
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog->isActiveWindow(); }));
    ASSERT_EQ(QApplication::focusWidget(), dialog->toloadlist);
    // On OK a blank would press the button and close the dialog; in the name box it is added
    // behind "Bingo Directory".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(dialog->isVisible()) << "the blank went into the name box";
    EXPECT_EQ(edit->text(), "Bingo Directory ");
}

} // namespace
