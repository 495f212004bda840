#pragma once
// The "Read Form" review: what the add page's form proposes for the engine, before anything
// in the editor changes.

#include <QDialog>
#include <QList>

#include "engines/enginefile.h"
#include "forms/pagereader.h"

class ChoiceDelegate;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QTableWidget;

class ReadFormDialog : public QDialog {
    Q_OBJECT
  public:
    // `current` is the editor as it stands: a box that holds something else than the
    // proposal is replaced only where the user ticks it. `setsCookie`: the page began a
    // session, which a test must open first.
    ReadFormDialog(const PageReading& reading, bool setsCookie, const EngineDefinition& current,
                   QWidget* parent = nullptr);

    // The editor's definition with the ticked proposals in place.
    EngineDefinition result() const;

    // The form shown, as an index into the page's forms.
    int chosenForm() const;
    void chooseForm(int index);

    QComboBox* const formlist;     // the page's forms
    QLineEdit* const rfaction;     // proposed action
    QComboBox* const rfmethod;     // proposed method
    QCheckBox* const rfuseaction;  // take the action
    QCheckBox* const rfusemethod;  // take the method
    QTableWidget* const rffields;  // field, control, now in the editor, take it
    QListView* const rfextras;     // proposed extra fields, each ticked to take it
    QTableWidget* const rfcats;    // category, option, now in the editor, take it
    QLabel* const rfcatcount;      // "N of 143 categories got a proposal"
    QCheckBox* const rfcatfilter;  // show only the categories with a proposal
    QCheckBox* const rfusecharset; // take the form's charset
    QCheckBox* const rfusesession; // open the add page first, with the fresh fields
    QLabel* const rfwarnings;

    // A box lists at most this many of the form's choices; a field box takes any name typed.
    static constexpr int MaxListedChoices = ReviewLists::MaxListedChoices;

  private:
    void showForm(int index);
    // Hides the category rows without a proposal while the filter is ticked.
    void filterCategories();

    ChoiceDelegate* fieldDelegate_;  // the field rows' one box
    ChoiceDelegate* optionDelegate_; // the category rows' one box
    PageReading reading_;
    bool setsCookie_;
    EngineDefinition current_;
    FormProposal proposal_;
};
