#pragma once
// What a browser sends for a form: its entry list, built by the HTML rules.

#include <QList>
#include <QString>

#include "forms/pageforms.h"

struct FormEntry {
    QString name;
    QString value;
    int control = -1; // the index into PageForm::controls it comes from
    bool operator==(const FormEntry&) const = default;
};

// The charset a browser sends the form in: the first label of accept-charset it knows
// (names split by spaces or commas), else the page's charset; UTF-16 is sent as UTF-8.
QString submissionCharset(const PageForm& form);

// The pairs a browser sends when `submitter` (an index into the form's controls, or -1 for
// none) submits the form, in order: disabled controls, controls in a datalist, unticked
// boxes and buttons other than the submitter are left out; a radio group sends its last
// ticked radio; a select its selected options that are not disabled, a drop-down without
// one its first enabled option; a submit input without a value "Submit"; an image button
// "x" and "y" 0; a file input an empty name; _charset_ the charset; a dirname the text's
// direction. Line breaks in names and values are CR LF.
QList<FormEntry> submissionEntries(const PageForm& form, int submitter);
