#include "shell/categoriespage.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <array>

#include "files/cp1252.h"
#include "shell/basepage.h"

namespace {

constexpr int BoxWidth = 329;
constexpr int RowPitch = 24;
constexpr int RowsWidth = 569;
constexpr int RowsHeight = 209;
constexpr int RowsMargin = 8;
constexpr int RowsSpacing = 6;

// How wide the scroll area must be to show rows of the given width without cutting them.
int areaWidthFor(const QScrollArea& area, int rowsWidth) {
    const int needed =
        rowsWidth + 2 * area.frameWidth() + area.verticalScrollBar()->sizeHint().width();
    return qMax(RowsWidth, needed);
}

QString shownName(int index) {
    return fromCp1252(Categories::name(index));
}

// The rows' size as their grid will lay them out: the label column is as wide as its
// widest label. A plain label with a buddy is as wide as its text laid out with mnemonics,
// which the labels' font measures without a label set to each name in turn. Laying out is
// slow, so only the names whose plain width comes near the widest are laid out: kerning
// moves a name's width by far less than the margin.
QSize rowsSize() {
    const QFontMetrics metrics(QLabel().font());
    // The width of a name's characters side by side: no kerning or shaping, and so far
    // quicker to find than the width laid out. The names share a few dozen characters,
    // each asked of the font once.
    std::array<int, 256> known;
    known.fill(-1);
    auto plainWidth = [&](const QString& text) {
        int width = 0;
        for (const QChar c : text) {
            if (c.unicode() >= known.size()) {
                width += metrics.horizontalAdvance(c);
                continue;
            }
            int& advance = known[c.unicode()];
            if (advance < 0) advance = metrics.horizontalAdvance(c);
            width += advance;
        }
        return width;
    };
    std::array<int, Categories::Count> plain{};
    int widest = 0;
    for (int index = 0; index < Categories::Count; ++index) {
        plain[index] = plainWidth(shownName(index));
        widest = qMax(widest, plain[index]);
    }
    int labels = 0;
    for (int index = 0; index < Categories::Count; ++index) {
        if (plain[index] < widest * 4 / 5) continue;
        const QString text = shownName(index).replace(u'&', QStringLiteral("&&"));
        labels =
            qMax(labels,
                 metrics.boundingRect(QRect(0, 0, 2000, 2000), Qt::TextShowMnemonic, text).width());
    }
    return {RowsMargin + labels + RowsSpacing + BoxWidth + RowsMargin,
            RowsMargin + Categories::Count * RowPitch + RowsMargin};
}

} // namespace

int CategoryTranslationsPage::contentWidth() {
    const QScrollArea probe;
    return qMax(PageParts::contentWidth(), areaWidthFor(probe, rowsSize().width()));
}

CategoryTranslationsPage::CategoryTranslationsPage(QWidget* parent)
    : QWidget(parent), rowsArea_(new QScrollArea) {
    auto* standIn = new QWidget;
    standIn->resize(rowsSize());
    rowsArea_->setObjectName("categoryRows");
    rowsArea_->setWidget(standIn);
    rowsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes from box to box; the area itself is no stop.
    rowsArea_->setFocusPolicy(Qt::NoFocus);
    PageParts::setHelpContext(rowsArea_, HelpTopic::Categories);
    // The area is as wide as its rows need, so no label is ever cut off sideways,
    // and the page grows with it.
    rowsArea_->setMinimumSize(areaWidthFor(*rowsArea_, standIn->width()), RowsHeight);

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
        contentWidth()));
    layout->addWidget(rowsArea_, 1);
}

QLineEdit* CategoryTranslationsPage::box(int index) {
    if (!rowsBuilt()) buildRows();
    return boxes_[index];
}

void CategoryTranslationsPage::showEvent(QShowEvent* event) {
    if (!rowsBuilt()) buildRows();
    QWidget::showEvent(event);
}

void CategoryTranslationsPage::buildRows() {
    auto* rows = new QWidget;
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(RowsMargin, RowsMargin, RowsMargin, RowsMargin);
    grid->setHorizontalSpacing(RowsSpacing);
    QLineEdit* previous = nullptr;
    for (int index = 0; index < Categories::Count; ++index) {
        auto* edit = new QLineEdit(rows);
        edit->setObjectName(Categories::boxName(index));
        edit->setFixedWidth(BoxWidth);
        QLabel* label = PageParts::buddyLabel(shownName(index), edit, rows);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, index, 0);
        grid->addWidget(edit, index, 1);
        grid->setRowMinimumHeight(index, RowPitch - grid->verticalSpacing());
        boxes_[index] = edit;
        if (previous) setTabOrder(previous, edit);
        previous = edit;
    }
    PageParts::liftLengthLimits(rows);
    // Replaces the stand-in, which had the rows' size.
    rowsArea_->setWidget(rows);
}
