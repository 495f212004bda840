#pragma once
// The forms of an add page and the controls each owns, found in Gumbo's tree.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

struct SelectOption {
    QString value; // what the form sends: the value attribute, else the text
    QString text;  // the text shown, whitespace collapsed
    QString group; // the label of the enclosing <optgroup>, or empty
    bool selected = false;
    bool disabled = false; // the option or its optgroup is disabled
};

struct FormControl {
    QString tag;  // "input", "select", "textarea" or "button"
    QString type; // lowercase: input types; "submit", "reset" or "button" for buttons;
                  // "select-one"/"select-multiple"; "textarea"
    QString name;
    QString id;
    QString value; // the value a browser starts with (textarea: its text)
    QString className;
    QString placeholder;
    QString ariaLabel;
    QString title;
    QString label;         // text of <label for=id> or of a wrapping <label>
    QString cellLabel;     // table layouts: the cell before the control's cell, or the row's header
    QString precedingText; // the text between the previous control and this one
    QString followingText; // the text between this control and the next one
    QString legend;        // the legend of the enclosing fieldset
    QString formAction;    // a submit button's formaction, resolved; empty when absent
    QString formMethod;    // a submit button's formmethod, lowercase; empty when absent
    QString onClick;
    bool hasFormAction = false;
    bool checked = false;
    bool disabled = false; // the control or an enclosing fieldset is disabled (the rare
                           // control in such a fieldset's legend counts as disabled too)
    bool required = false;
    bool readOnly = false;
    bool listBox = false; // a select shown as a list (size > 1): nothing is picked by default
    QList<SelectOption> options; // select only
};

struct PageForm {
    QString id;
    QString name;
    QString action;          // resolved against <base href>, else the page's address
    QString actionAttribute; // as written; empty when absent or empty
    bool hasAction = false;  // the form has a non-empty action attribute
    QString method;          // "GET" or "POST"
    QString acceptCharset;   // as written
    QString enctype;         // lowercase, as written
    QString onSubmit;
    QList<FormControl> controls; // in tree order
    QStringList captchaHints;    // what looked like a CAPTCHA inside the form
    QString pageEncoding;        // the page's charset, when readPage fills it
};

// Every form of the page in tree order, with its controls by the HTML rules: a control
// with form="id" belongs to that form, wherever it stands; any other control to the form
// the parser had open when it met the control (its form ancestor, or a form that an old
// table layout closed early, up to the form's end tag).
QList<PageForm> readForms(const QString& html, const QUrl& pageUrl);
