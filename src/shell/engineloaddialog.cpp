/*
 * Asks the user for a name, picked from a list or typed, and hands it back as text; nothing is
 * loaded here. The owner fills the list with setEntries, runs the dialog and reads chosenName once
 * it has been accepted. The dialog can be shown again, so each opening centers it and returns the
 * focus to the list box.
 */
#include "shell/engineloaddialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "files/cp1252.h"
#include "shell/basepage.h"
#include "shell/simplecombobox.h"

Tengineload::Tengineload(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      toloadlist(new SimpleComboBox), BitBtn1(new QPushButton("OK")),
      BitBtn2(new QPushButton("Cancel")) {
    setWindowTitle("Load Engine Data");
    toloadlist->setObjectName("toloadlist");
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2->setObjectName("BitBtn2");
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(toloadlist),
                            static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(BitBtn2)})
        PageParts::setHelpContext(widget, HelpTopic::LoadEngine);

    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BitBtn1->setDefault(true);
    for (QPushButton* button : {BitBtn1, BitBtn2})
        button->setMinimumSize(75, 25);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(toloadlist, &SimpleComboBox::itemDoubleClicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 6);
    layout->setSpacing(4);
    layout->addWidget(PageParts::buddyLabel("Please select an engine to load:", toloadlist));
    toloadlist->setMinimumSize(305, 129);
    layout->addWidget(toloadlist, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    layout->addSpacing(3);
    layout->addLayout(buttons);

    // Tabbing reaches OK before Cancel, although the row above puts Cancel to the left of OK.
    setTabOrder(toloadlist, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    PageParts::liftLengthLimits(this);
    // The larger of hint and minimum counts for each side: a hint of 330 x 180 opens at 330 x 191.
    resize(minimumSizeHint().expandedTo(QSize(318, 191)));
}

// The text may be typed freely, so it need not match an entry of the list; the caller has to cope
// with an unknown or empty name.
QString Tengineload::chosenName() const {
    return toloadlist->currentText();
}

void Tengineload::setVisible(bool visible) {
    // Read before the base class call, after which isVisible() would already be true and the
    // opening could no longer be told from a repeated call.
    const bool opening = visible && !isVisible();
    if (opening) {
        PageParts::centerOnScreen(this);
        // Each showing starts in the name box: the dialog is kept between showings, and the
        // focus left on OK would let a typed blank press it.
        toloadlist->setFocus(Qt::OtherFocusReason);
    }
    QDialog::setVisible(visible);
    // Set once more because showing a dialog can settle the focus itself.
    if (opening) toloadlist->setFocus(Qt::OtherFocusReason);
}

void Tengineload::setEntries(const QList<QByteArray>& names) {
    // Saved before clear(), which may empty the edit field along with the list.
    const QString text = toloadlist->currentText();
    toloadlist->clear();
    for (const QByteArray& name : names)
        toloadlist->addItem(fromCp1252(name));
    toloadlist->setCurrentIndex(
        toloadlist->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Comes last, because changing the current index can overwrite the edit field; a typed name
    // without an entry survives this way.
    toloadlist->setEditText(text);
}
