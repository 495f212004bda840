#pragma once
// A proposed engine definition for one form: fields, extra fields, categories, warnings.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

#include "engines/categories.h"
#include "engines/enginefile.h"
#include "forms/pageforms.h"

// Which control of a form each standard field maps to.
struct FieldMapping {
    std::array<int, StandardFieldCount> control; // index into PageForm::controls, or -1
    std::array<double, StandardFieldCount> score{};
    int matched = 0;        // fields mapped
    double total = 0;       // their scores added
    bool searchBox = false; // a lone search box: never the submission form
};

struct ProposedExtra {
    QString name;
    QString value;
    bool fitsCp1252 = true;      // false: the definition file cannot hold it (see leftOut)
    QString leftOut;             // why the definition cannot send it as the browser does
    bool requiredByForm = false; // a box ticked because a browser cannot submit without it
    bool operator==(const ProposedExtra&) const = default;
};

struct CategoryProposal {
    QString value; // what the form sends; empty when no option fits
    QString text;  // the option as the page shows it
};

struct FormProposal {
    QString action; // the address the form sends to, the submit button's formaction applied
    QString method; // "POST" or "GET"
    std::array<QString, StandardFieldCount> fields; // control names, by StandardField
    QList<ProposedExtra> extras;                    // in tree order
    std::array<CategoryProposal, Categories::Count> categories;
    QString charset;         // "UTF-8", "windows-1252", ...
    QStringList warnings;    // sentences for the user
    QStringList freshFields; // hidden fields whose values look made per visit
    bool captcha = false;    // the form asks for a CAPTCHA: a fact stored with the definition
};

// Field scores of the controls mapFields has met, by what they depend on: the listing forms
// of one page repeat the same few controls thousands of times.
using FieldScoreMemo = QHash<QString, std::array<double, StandardFieldCount>>;

// Maps each standard field to the control that matches it best, when that control scores
// above a minimum; a control serves one field at most. Scores found in `memo` are taken from
// it, and the others added.
FieldMapping mapFields(const PageForm& form, FieldScoreMemo* memo = nullptr);

// The definition that sends what a browser sends for the form (its entry list, with the
// chosen submit button), the standard fields mapped to the controls a user types into.
FormProposal proposeDefinition(const PageForm& form);
