#pragma once
// The Load Engine Data dialog: the catalogue's names to pick the engine to load from.

#include <QByteArray>
#include <QDialog>
#include <QList>

class QPushButton;
class SimpleComboBox;

class Tengineload : public QDialog {
    Q_OBJECT
  public:
    explicit Tengineload(QWidget* parent = nullptr);

    // The name in the edit field: the engine to load once the dialog is accepted.
    QString chosenName() const;

    // Replaces the list with the catalogue's entries; the edit field keeps its text.
    void setEntries(const QList<QByteArray>& names);

    SimpleComboBox* const toloadlist;
    QPushButton* const BitBtn1; // "OK": accepts, as a double click in the list does
    QPushButton* const BitBtn2; // "Cancel"

    void setVisible(bool visible) override;
};
