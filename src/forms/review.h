#pragma once
// The Read Form review's decisions, apart from its window: what each row offers, which rows
// are ticked at first, and the editor's definition once the ticked proposals are taken.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "engines/categories.h"
#include "engines/enginefile.h"
#include "forms/formproposal.h"
#include "forms/pageforms.h"

// One entry of a choice box: the text shown and what the definition takes.
struct ReviewOption {
    QString text;
    QString value;
    bool operator==(const ReviewOption&) const = default;
};

// A box that holds nothing worth keeping: empty, or the "http://" a new engine starts with.
bool holdsNothing(const QByteArray& value);

// Ticked when taking the proposal loses nothing the user typed.
bool takenByDefault(const QString& proposal, const QByteArray& now);

// The rows ticked when the review opens.
struct ReviewTicks {
    bool action = false;
    bool method = false;
    std::array<bool, StandardFieldCount> fields{};
    std::array<bool, Categories::Count> categories{};
    bool charset = false;
    bool session = false; // also whether the session row shows at all
};

// `setsCookie`: the page began a session, which a test must open first.
ReviewTicks defaultTicks(const FormProposal& proposal, const EngineDefinition& current,
                         bool setsCookie);

// The controls a standard field may name: none (the first entry, empty), then every named
// control a user fills in or picks from, once each, in the form's order.
QStringList fieldChoices(const PageForm& form);

// The options of the form's category control (named `control`, as proposed), by their text;
// each takes the option's value. Radios of that name each give one option.
QList<ReviewOption> categoryOptions(const PageForm& form, const QString& control);

// A category row's box: "no translation" first, then the form's options, and the proposal
// added at the end when no option sends its value. `selected` is the proposal's entry.
struct CategoryRow {
    QList<ReviewOption> options;
    int selected = 0;
};
CategoryRow categoryRow(const QList<ReviewOption>& formOptions, const CategoryProposal& proposal);

// A proposed extra field as the review lists it.
struct ReviewExtra {
    QString text;  // "name,value", with why it is left out when it is
    QString entry; // what the definition takes; empty when it cannot hold it
    bool ticked = false;
    bool removal = false; // an entry of the editor's that the form does not send: ticking
                          // it takes it out
    bool operator==(const ReviewExtra&) const = default;
};

// An extra field the definition cannot hold is shown but left out, with the reason; one
// whose name the editor already holds with a value the form does not send stays unticked,
// as that entry is the user's. Then the editor's entries whose names the form does not
// send at all (left from another engine), ticked for removal.
QList<ReviewExtra> reviewExtras(const FormProposal& proposal, const EngineDefinition& current);

// The parts of a form's review that do not depend on the editor, made where the page is read:
// a form may have 100,000 controls or options. Its choice lists are bounded, so that a window
// builds them at once.
struct ReviewLists {
    static constexpr int MaxListedChoices = 1000;
    QStringList fieldNames;              // fieldChoices, the first MaxListedChoices
    QList<ReviewOption> categoryOptions; // categoryOptions, the first MaxListedChoices
    QList<ReviewExtra> extras;           // one per proposed extra, as against an empty editor
    QSet<QString> sentNames;             // every name the form sends, fields included
    QSet<QString> sentTexts;             // every "name,value" it sends
};
ReviewLists reviewLists(const PageForm& form, const FormProposal& proposal);

// What the editor adds to the review's extra fields: the names whose proposed entries stay
// unticked (the editor holds a value the form does not send), and the editor's entries the
// form does not send, ticked for removal. Its cost is the editor's, not the form's.
struct EditorExtras {
    QSet<QString> kept;
    QList<ReviewExtra> removals;
};
EditorExtras editorExtras(const ReviewLists& lists, const EngineDefinition& current);

// What the user took in the review; a row not taken is empty.
struct ReviewTaken {
    std::optional<QString> action;
    std::optional<QString> method;
    std::array<std::optional<QString>, StandardFieldCount> fields;
    std::array<std::optional<QString>, Categories::Count> categories;
    QStringList extras;  // "name,value" entries
    QStringList removed; // the editor's entries to take out
    bool charset = false;
    bool session = false;
};

// The editor's definition with the taken proposals in place. A text the definition cannot
// hold leaves its box as it was; the taken extra fields of one name (a form may send a
// name several times) replace the editor's entries of that name where the first stood,
// else they are added; the removed ones go.
EngineDefinition mergeReview(const EngineDefinition& current, const FormProposal& proposal,
                             const ReviewTaken& taken);

// The review opened on `current` and accepted as it stands: every row it ticks takes the
// entry its box shows first.
EngineDefinition acceptedReview(const PageForm& form, const FormProposal& proposal, bool setsCookie,
                                const EngineDefinition& current);
