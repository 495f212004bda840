#pragma once
// The Load Engine Data dialog, and the Load Engine and Delete Engine commands.

#include <QByteArray>
#include <QDialog>
#include <QList>

class QPushButton;
class SimpleComboBox;
class Tmain;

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

// Load Engine: shows the dialog; once it is accepted, fills the editor from the chosen
// engine's file and names it in the engine label. Throws UserError when the name is
// refused or the file's extra field count is not a number; the editor is then unchanged.
void loadEngine(Tmain& window);

// Delete Engine: after the user agrees, removes the engine that the engine label names
// from the catalogue and deletes its file. Throws UserError when either cannot be done.
void deleteEngine(Tmain& window);
