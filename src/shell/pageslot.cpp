#include "shell/pageslot.h"

#include <QGridLayout>
#include <QTabWidget>

PageSlot::PageSlot(Placing placing, std::function<QWidget*()> build, QWidget* parent)
    : QWidget(parent), placing_(placing), layout_(new QGridLayout(this)),
      build_(std::move(build)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    if (placing_ == Placing::Pinned) {
        layout_->setRowStretch(1, 1);
        layout_->setColumnStretch(1, 1);
    }
}

PageSlot::PageSlot(Placing placing, QWidget* page, QWidget* parent)
    : PageSlot(placing, std::function<QWidget*()>(), parent) {
    place(page);
}

void PageSlot::build() {
    if (!build_) return;
    // Taken first: building may ask for the page again.
    const std::function<QWidget*()> build = std::move(build_);
    build_ = nullptr;
    QWidget* page = build();
    place(page);
    // Never narrower than a pinned page asks to be, so no label is cut; a page whose rows
    // scroll may be shorter. A page placed from the start needs no such floor: the page
    // control takes its size from it.
    setMinimumSize(placing_ == Placing::Pinned
                       ? QSize(page->sizeHint().width(), page->minimumSizeHint().height())
                       : page->minimumSizeHint());
    // The page control keeps its size; it grows only for a page that needs more room than
    // the pages built before it.
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        if (auto* pages = qobject_cast<QTabWidget*>(above)) {
            pages->setMinimumSize(pages->minimumSize().expandedTo(pages->minimumSizeHint()));
            break;
        }
    }
}

void PageSlot::showEvent(QShowEvent* event) {
    build();
    QWidget::showEvent(event);
}

void PageSlot::place(QWidget* page) {
    if (placing_ == Placing::Pinned)
        layout_->addWidget(page, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    else
        layout_->addWidget(page, 0, 0);
    if (isVisible()) page->show();
}
