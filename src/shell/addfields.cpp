/*
 * Builds a small modal-style form of two labelled boxes with OK and Cancel, which end it through
 * accept() and reject(). The caller reads entry() afterwards; the boxes keep their text after the
 * dialog closes. Help topics, labels and centring come from PageParts.
 */
#include "shell/addfields.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "shell/basepage.h"

namespace {

constexpr int BoxWidth = 241;

} // namespace

// CustomizeWindowHint drops the default title bar buttons, leaving just the title.
TExtraFields::TExtraFields(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      extraname(new QLineEdit), extravalue(new QLineEdit), BitBtn1(new QPushButton("OK")),
      BitBtn2(new QPushButton("Cancel")) {
    setWindowTitle("Add Extra Fields");
    PageParts::setHelpContext(this, HelpTopic::ExtraFields);

    QFrame* frame = PageParts::panel(QFrame::Raised);
    auto* boxes = new QVBoxLayout(frame);
    boxes->setContentsMargins(8, 8, 8, 8);
    boxes->setSpacing(2);
    extraname->setObjectName("extraname");
    extravalue->setObjectName("extravalue");
    // Box and label share `frame` as parent because PageParts::labelFor() looks for the label
    // among the box's siblings.
    for (auto [text, box] :
         {std::pair{"Extra Field Name:", extraname}, std::pair{"Default Value:", extravalue}}) {
        box->setParent(frame);
        box->setFixedWidth(BoxWidth);
        PageParts::setHelpContext(box, HelpTopic::ExtraFields);
        boxes->addWidget(PageParts::buddyLabel(text, box, frame));
        boxes->addWidget(box);
        boxes->addSpacing(6);
    }

    BitBtn1->setObjectName("BitBtn1");
    BitBtn2->setObjectName("BitBtn2");
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BitBtn1->setDefault(true);
    PageParts::setHelpContext(BitBtn1, HelpTopic::ExtraFields);
    PageParts::setHelpContext(BitBtn2, HelpTopic::ExtraFields);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 7, 7, 7);
    layout->addWidget(frame);
    layout->addLayout(buttons);

    // Cancel stands left of OK, but Tab reaches OK first.
    setTabOrder(extraname, extravalue);
    setTabOrder(extravalue, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    PageParts::liftLengthLimits(this);
    // At least 271 by 152, and larger when the font makes the contents need more.
    resize(minimumSizeHint().expandedTo(QSize(271, 152)));
}

// "colour" and "red" give "colour,red"; two empty boxes give a lone comma.
QString TExtraFields::entry() const {
    return extraname->text() + QLatin1Char(',') + extravalue->text();
}

// Centring happens before the window appears, and not when it is already visible, so showing it
// again leaves it where the user moved it.
void TExtraFields::setVisible(bool visible) {
    if (visible && !isVisible()) PageParts::centerOnScreen(this);
    QDialog::setVisible(visible);
}
