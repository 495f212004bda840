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
    QString value; // the value a browser starts with, cleaned by its type as a browser
                   // cleans it (a number that is none is empty, a colour lowercase, ...);
                   // a textarea's text with its line breaks as LF
    bool hasValue = false; // a value attribute is present (a submit button without one
                           // sends "Submit")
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
    QString formMethod;    // a submit button's formmethod: "get", "post" or "dialog" (any
                           // other value reads "get"); empty when absent
    QString formEnctype;   // a submit button's formenctype, as PageForm::enctype; empty when absent
    QString dirName;       // text boxes: the dirname attribute, sent with the text's direction
    QString direction;     // "ltr" or "rtl", from the dir attributes around the control
    bool hardWrap = false; // a textarea with wrap=hard: the browser breaks its long lines
    int columns = 20;      // a textarea's cols
    QString onClick;
    bool hasFormAction = false;
    bool checked = false;
    bool disabled = false; // the control or an enclosing fieldset is disabled (a control in
                           // a disabled fieldset's first legend is not)
    bool inDatalist = false; // a control inside a <datalist> is never sent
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
    QString method;          // "GET" or "POST"; any other value reads "GET"
    bool dialog = false;     // method=dialog: submitting closes a dialog and sends nothing
    QString acceptCharset;   // as written
    QString enctype; // "application/x-www-form-urlencoded", "multipart/form-data" or
                     // "text/plain"; any other value reads as the first
    QString onSubmit;
    QList<FormControl> controls; // in tree order
    QStringList captchaHints;    // what looked like a CAPTCHA inside the form
    QString pageEncoding;        // the page's charset, when readPage fills it
};

// Every form of the page in tree order, with its controls by the HTML rules: a control
// with form="id" belongs to that form when the first element with that id is a form, and
// to none otherwise; any other control to the form the parser had open when it met the
// control (one an old table layout closed early stays open up to an end tag the parser
// takes), else to its form ancestor. Addresses are parsed as a browser parses them, their
// queries encoded in `pageEncoding`.
QList<PageForm> readForms(const QByteArray& utf8, const QUrl& pageUrl,
                          const QString& pageEncoding = QStringLiteral("UTF-8"));
QList<PageForm> readForms(const QString& html, const QUrl& pageUrl);
