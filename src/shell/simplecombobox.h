#pragma once
// A combo box whose list is always open beneath its edit field.

#include <QComboBox>

class QListView;

class SimpleComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit SimpleComboBox(QWidget* parent = nullptr);

    // The open list; it shows the combo box's own items.
    QListView* listView() const { return list_; }

    void showPopup() override {}
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // An entry of the list was double-clicked; the edit field already holds it.
    void itemDoubleClicked(int row);

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override {}

  private:
    QRect editArea() const;
    void placeChildren();

    QListView* list_;
};
