#pragma once
// Which form of an add page a definition submits, and with which button: one choice for Read
// Form, for a test that opens the add page first and for Check All Engines, so that the
// three never read one page two ways.

#include <QString>
#include <QStringList>
#include <QUrl>

#include "forms/pageforms.h"
#include "forms/pagereader.h"

struct SubmitChoice {
    int form = -1;      // index into PageReading::forms; -1 when the page has no form
    int submitter = -1; // index into the form's controls; -1 when it has no submit button
};

// The button a user presses to add a site: the first enabled submit or image button that
// does not plainly do something else (preview, search, log in, ...), else the first enabled
// one; -1 when there is none (Enter then submits without a button).
int chooseSubmitter(const PageForm& form);

// Where and how the form sends with that button: its formaction and formmethod override the
// form's own. The method is "GET" or "POST".
QString submitAction(const PageForm& form, int submitter);
QString submitMethod(const PageForm& form, int submitter);

// The form a definition sending to `action` submits, and its button. A form whose
// submission goes to that address (query and fragment aside), preferring the reader's pick,
// then the form holding most of `names`; without such a form, the reader's pick, else the
// form holding most of `names`. Within the form, the button Read Form picks unless another
// one sends to `action`. An empty `action` asks for the reader's pick.
SubmitChoice chooseSubmission(const PageReading& reading, const QUrl& action,
                              const QStringList& names = {});

// The names a definition may send to the form: every named control, and the point clicked
// on an image button ("x", "y" or "NAME.x", "NAME.y"), which comes from the click.
QStringList sendableNames(const PageForm& form);

// The controls a browser refuses to submit the form without: enabled, not read-only, marked
// required, of a kind the attribute applies to (never a hidden field or a button). Each name
// once, in tree order; a radio group counts once.
QStringList requiredNames(const PageForm& form);

// A control that names or labels itself as a CAPTCHA.
bool mentionsCaptcha(const FormControl& control);
// What shows that the form asks for a CAPTCHA: the reader's hints, then each control that
// mentions one; empty when nothing does.
QStringList captchaSigns(const PageForm& form);
