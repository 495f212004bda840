#include "shell/categoriespage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "files/cp1252.h"
#include "shell/basepage.h"

namespace {

constexpr int BoxWidth = 329;
constexpr int RowPitch = 24;
constexpr int RowsWidth = 569;
constexpr int RowsHeight = 209;

} // namespace

CategoryTranslationsPage::CategoryTranslationsPage(QWidget* parent)
    : QWidget(parent), rowsArea_(new QScrollArea) {
    auto* rows = new QWidget;
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    QLineEdit* previous = nullptr;
    for (int index = 0; index < Categories::Count; ++index) {
        auto* edit = new QLineEdit(rows);
        edit->setObjectName(Categories::boxName(index));
        edit->setFixedWidth(BoxWidth);
        QLabel* label = PageParts::buddyLabel(fromCp1252(Categories::name(index)), edit, rows);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, index, 0);
        grid->addWidget(edit, index, 1);
        grid->setRowMinimumHeight(index, RowPitch - grid->verticalSpacing());
        boxes_[index] = edit;
        if (previous) setTabOrder(previous, edit);
        previous = edit;
    }

    rowsArea_->setObjectName("categoryRows");
    rowsArea_->setWidget(rows);
    rowsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes from box to box; the area itself is no stop.
    rowsArea_->setFocusPolicy(Qt::NoFocus);
    PageParts::setHelpContext(rowsArea_, HelpTopic::Categories);
    // The area is as wide as its rows need, so no label is ever cut off sideways,
    // and the page grows with it.
    const int rowsWidth = rows->sizeHint().width() + 2 * rowsArea_->frameWidth() +
                          rowsArea_->verticalScrollBar()->sizeHint().width();
    rowsArea_->setMinimumSize(qMax(RowsWidth, rowsWidth), RowsHeight);
    contentWidth_ = qMax(PageParts::contentWidth(), rowsArea_->minimumWidth());

    auto* layout = new QVBoxLayout(this);
    const int m = PageParts::PageMargin;
    layout->setContentsMargins(m, m, m, m);
    layout->addWidget(PageParts::pageHeader(
        "Category Translations",
        {"Each engine has it's own set of categories that it will accept entries for.  More "
         "often than not, Tarnil categories will not match the engine's categories.",
         "Here you will tell Tarnil which of the engine's available categories should be used "
         "if the Tarnil category selected is not available.",
         "Example:  if the user seects a category of 'Automotive => Audio', but this engine's "
         "cosest matching category is 'Automobile', you would enter the following: Automotive "
         "=> Audio=Automobiles."},
        contentWidth_));
    layout->addWidget(rowsArea_, 1);
}
