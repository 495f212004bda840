/*
 * Builds a two-column form with a text box for each standard field and, below the right column, a
 * list of extra fields with its two buttons. One table drives the boxes: its order gives the
 * position and the tab order, while each box is stored under its field's enum value for box() to
 * find. The click handlers work directly on the list widget, which holds the extra entries itself,
 * and both run inside guarded() so that an error ends in a message box.
 */
#include "shell/fieldspage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/addfields.h"
#include "shell/basepage.h"
#include "shell/guard.h"
#include "shell/messages.h"

const QString FieldTranslationsPage::ExtraFieldsLabel = QStringLiteral("Addl. Fields");

namespace {

// Ties a field to the text shown beside its box and to the object name the box gets. The object
// names do not run in row order, so a box is better looked up by field than by number.
struct FieldRow {
    StandardField field;
    const char* label;
    const char* boxName;
};

// In tab order: ten rows down the left column, then five down the right one.
constexpr std::array<FieldRow, StandardFieldCount> Rows{{
    {StandardField::Url, "URL", "Edit1"},
    {StandardField::Title, "Title", "Edit2"},
    {StandardField::Desc, "Description", "Edit3"},
    {StandardField::Category, "Category", "Edit4"},
    {StandardField::Keywords, "Keywords", "Edit5"},
    {StandardField::Name, "Name", "Edit6"},
    {StandardField::Email, "E-Mail", "Edit7"},
    {StandardField::Company, "Company", "Edit8"},
    {StandardField::Address, "Address", "Edit16"},
    {StandardField::City, "City", "Edit15"},
    {StandardField::State, "State", "Edit14"},
    {StandardField::Zip, "Zip", "Edit13"},
    {StandardField::Country, "Country", "Edit12"},
    {StandardField::Phone, "Phone", "Edit11"},
    {StandardField::Fax, "Fax", "Edit10"},
}};
// The grid positions of the extra fields list and its buttons are worked out from this as well, so
// changing it moves them too.
constexpr int LeftRows = 10;
constexpr int BoxWidth = 220;

} // namespace

FieldTranslationsPage::FieldTranslationsPage(int width, QWidget* parent)
    : QWidget(parent), extralist(new QListWidget), Button4(new QPushButton("Add")),
      Button5(new QPushButton("Delete")) {
    auto* layout = new QVBoxLayout(this);
    const int m = PageParts::PageMargin;
    layout->setContentsMargins(m, m, m, m);
    layout->addWidget(PageParts::pageHeader(
        "Field Translations",
        {"Each engine and directory has it's own names for the basic fields.  For example, "
         "what we call 'URL' in our program may be called ''LINK' in the engine you are "
         "configuring.  Enter the translations on this page."},
        width));

    QFrame* frame = PageParts::panel(QFrame::Raised);
    frame->setMinimumWidth(width);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // Column 2 stays empty as a gap between the left pair of columns, 0 and 1, and the right pair,
    // 3 and 4.
    grid->setColumnMinimumWidth(2, 12);
    QWidget* previous = nullptr;
    for (int i = 0; i < StandardFieldCount; ++i) {
        const FieldRow& row = Rows[i];
        auto* edit = new QLineEdit(frame);
        edit->setObjectName(row.boxName);
        edit->setFixedWidth(BoxWidth);
        PageParts::setHelpContext(edit, HelpTopic::Fields);
        QLabel* label = PageParts::buddyLabel(row.label, edit, frame);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const bool left = i < LeftRows;
        // City, index 9, lands in row 9 of column 0; State, index 10, starts the right side at row
        // 0 of column 3.
        const int gridRow = left ? i : i - LeftRows;
        const int column = left ? 0 : 3;
        grid->addWidget(label, gridRow, column);
        grid->addWidget(edit, gridRow, column + 1);
        // Indexed by the field and not by i, so the table can be reordered without breaking box().
        // The enum values must stay below StandardFieldCount.
        boxes_[static_cast<int>(row.field)] = edit;
        if (previous) setTabOrder(previous, edit);
        previous = edit;
    }

    auto* extraLabel = new QLabel(frame);
    extraLabel->setTextFormat(Qt::PlainText);
    extraLabel->setText(ExtraFieldsLabel);
    extraLabel->setWordWrap(true);
    const QFontMetrics metrics = extraLabel->fontMetrics();
    // Just wide enough for the longer of the two words, so the label wraps between them; the
    // minimum height then has to be asked for at that width.
    extraLabel->setFixedWidth(
        qMax(metrics.horizontalAdvance("Addl."), metrics.horizontalAdvance("Fields")) + 2);
    extraLabel->setMinimumHeight(extraLabel->heightForWidth(extraLabel->width()));
    extraLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The five boxes on the right use rows 0 to 4, so row 5 is the first free one; the label spans
    // rows 5 and 6.
    grid->addWidget(extraLabel, 5, 3, 2, 1, Qt::AlignRight | Qt::AlignTop);

    extralist->setObjectName("extralist");
    extralist->setParent(frame);
    extralist->setAccessibleName("Additional fields");
    extralist->setSelectionMode(QAbstractItemView::SingleSelection);
    extralist->setMinimumSize(217, 81);
    // The list takes the height of the rows beside it, not rows of its own.
    extralist->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // LeftRows - 6 makes 4 rows, 5 to 8, which leaves row 9, the last one on the left, for the
    // buttons.
    grid->addWidget(extralist, 5, 4, LeftRows - 6, 1);

    Button4->setObjectName("Button4");
    Button5->setObjectName("Button5");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button4);
    buttons->addWidget(Button5);
    buttons->addStretch(1);
    grid->addLayout(buttons, LeftRows - 1, 4);
    for (QWidget* widget : {static_cast<QWidget*>(extralist), static_cast<QWidget*>(Button4),
                            static_cast<QWidget*>(Button5)})
        PageParts::setHelpContext(widget, HelpTopic::ExtraFields);
    // At this point previous is the last box, Fax. The chain is made only now because setTabOrder
    // needs both widgets in the same window, and the buttons join the frame when their layout is
    // added to the grid.
    setTabOrder(previous, extralist);
    setTabOrder(extralist, Button4);
    setTabOrder(Button4, Button5);

    layout->addWidget(frame, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);

    connect(Button4, &QPushButton::clicked, this, &FieldTranslationsPage::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &FieldTranslationsPage::Button5Click);
}

// Appends the dialog's entry to the end of the list if it was accepted; cancelling changes
// nothing. No check for duplicates is made here.
void FieldTranslationsPage::Button4Click() {
    guarded(this, [this] {
        TExtraFields dialog(window());
        if (dialog.exec() == QDialog::Accepted) extralist->addItem(dialog.entry());
    });
}

void FieldTranslationsPage::Button5Click() {
    guarded(this, [this] {
        const QList<QListWidgetItem*> selected = extralist->selectedItems();
        if (selected.isEmpty()) {
            Messages::show(this, "You must first select an entry.", "Attention!");
            return;
        }
        // takeItem only detaches the item and passes its ownership to the caller, so it must be
        // deleted here.
        delete extralist->takeItem(extralist->row(selected.first()));
        // Removing an item can make a neighbour current and selected. Clearing that makes the next
        // Delete ask for a fresh choice instead of removing the neighbour.
        extralist->clearSelection();
    });
}
