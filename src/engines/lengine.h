#pragma once
// The Load Engine Data dialog: picks the saved engine to load by name.

#include <QDialog>

class QPushButton;
class SimpleComboBox;

class Tengineload : public QDialog {
    Q_OBJECT
  public:
    explicit Tengineload(QWidget* parent = nullptr);

    // The name in the edit field: the engine to load once the dialog is accepted.
    QString chosenName() const;

    SimpleComboBox* const toloadlist;
    QPushButton* const BitBtn1; // "OK": accepts, as a double click in the list does
    QPushButton* const BitBtn2; // "Cancel"

    void setVisible(bool visible) override;
};
