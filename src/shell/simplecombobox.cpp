/*
 * Keeps a list view permanently open under the edit field of an editable combo box, both working
 * on the same model. A click in the list sets the combo box's current index, and each change of
 * that index moves the list's highlight. Both children are placed from the rectangle editArea()
 * gives, again after events that may disturb the layout and whenever the edit field is moved or
 * resized.
 */
#include "shell/simplecombobox.h"

#include <QEvent>
#include <QLineEdit>
#include <QListView>

SimpleComboBox::SimpleComboBox(QWidget* parent) : QComboBox(parent), list_(new QListView(this)) {
    setEditable(true);
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setFrame(true);
    lineEdit()->installEventFilter(this);

    list_->setModel(model());
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The edit field keeps the focus; the list follows the arrow keys typed there.
    list_->setFocusPolicy(Qt::NoFocus);
    connect(list_, &QListView::clicked, this,
            [this](const QModelIndex& index) { setCurrentIndex(index.row()); });
    connect(list_, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        setCurrentIndex(index.row());
        emit itemDoubleClicked(index.row());
    });
    // Row -1, no current entry, makes an invalid index here, which leaves the list without a
    // current entry too.
    connect(this, &QComboBox::currentIndexChanged, this,
            [this](int row) { list_->setCurrentIndex(model()->index(row, modelColumn())); });
    placeChildren();
}

QSize SimpleComboBox::sizeHint() const {
    const int rows = 6;
    return {150, lineEdit()->sizeHint().height() + 2 + rows * list_->fontMetrics().lineSpacing() +
                     2 * list_->frameWidth()};
}

QSize SimpleComboBox::minimumSizeHint() const {
    return {60, lineEdit()->sizeHint().height() + 2 + 2 * list_->fontMetrics().lineSpacing() +
                    2 * list_->frameWidth()};
}

QRect SimpleComboBox::editArea() const {
    return {0, 0, width(), lineEdit()->sizeHint().height()};
}

void SimpleComboBox::placeChildren() {
    const QRect edit = editArea();
    if (lineEdit()->geometry() != edit) lineEdit()->setGeometry(edit);
    // bottom() is the last row inside the edit area, so + 3 leaves a gap of two pixels. With an
    // edit height of 24 in a box of 100, the list starts at 26 and is 74 high.
    list_->setGeometry(0, edit.bottom() + 3, width(), qMax(0, height() - edit.height() - 2));
}

bool SimpleComboBox::event(QEvent* event) {
    // The base class goes first because its own handling may move the edit field; placing the
    // children before it would be undone.
    const bool handled = QComboBox::event(event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LayoutRequest:
        placeChildren();
        break;
    default:
        break;
    }
    return handled;
}

// Setting the geometry here sends new move and resize events through this filter; they stop there
// because the geometry then equals editArea().
bool SimpleComboBox::eventFilter(QObject* watched, QEvent* event) {
    // The base class puts its edit field over the whole box now and then; put it back.
    if (watched == lineEdit() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
        lineEdit()->geometry() != editArea())
        lineEdit()->setGeometry(editArea());
    return QComboBox::eventFilter(watched, event);
}
