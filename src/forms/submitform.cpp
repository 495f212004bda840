/*
 * Settles which form and button of a page a submission goes through, and lists the names that form
 * can send or insists on. chooseSubmission first gathers the forms with a button that reaches the
 * wanted address, then falls back to the reader's pick or to the form holding most of the given
 * names. Buttons are indexes into a form's controls: -1 stands for a submission without a button,
 * and the internal -2 for a form that cannot reach the address. Nothing is kept between calls.
 */
#include "forms/submitform.h"

#include <algorithm>

#include "forms/matchtext.h"

namespace {

// A submit button that plainly does something else than send the listing.
bool isSideButton(const FormControl& c) {
    // Every text the button carries counts, so an image button without a value can still be told
    // by its id, title or class.
    const QStringList words =
        wordsOf(c.name + u' ' + c.value + u' ' + c.id + u' ' + c.title + u' ' + c.className);
    return hasAnyWord(words, {"preview", "meta",     "fetch",     "grab",  "lang",     "language",
                              "search",  "cancel",   "back",      "reset", "refresh",  "reload",
                              "check",   "validate", "calculate", "login", "register", "upload",
                              "find",    "lookup",   "retrieve",  "spell", "edit"});
}

bool isSubmitter(const FormControl& c) {
    return !c.disabled && (c.type == u"submit" || c.type == u"image") &&
           (c.tag == u"input" || c.tag == u"button");
}

QUrl withoutQuery(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::NormalizePathSegments);
}

// `wanted` must already have gone through withoutQuery, as the comparison is exact: a path
// "/x/../add?id=1#top" is compared as "/add".
bool sendsTo(const PageForm& form, int submitter, const QUrl& wanted) {
    return withoutQuery(QUrl(submitAction(form, submitter))) == wanted;
}

// The button of the form that sends to `wanted`, Read Form's own first; -2 when none does.
int submitterFor(const PageForm& form, const QUrl& wanted) {
    // This may be -1, which tests the form's own action; that is why "no match" needs the separate
    // value -2.
    const int usual = chooseSubmitter(form);
    if (sendsTo(form, usual, wanted)) return usual;
    // Side buttons are tried here too: one that sends to the wanted address beats a better-looking
    // one that does not.
    for (int i = 0; i < form.controls.size(); ++i)
        if (isSubmitter(form.controls[i]) && sendsTo(form, i, wanted)) return i;
    return -2;
}

qsizetype namesHeld(const PageForm& form, const QStringList& names) {
    const QStringList sendable = sendableNames(form);
    return std::count_if(names.begin(), names.end(),
                         [&](const QString& n) { return sendable.contains(n); });
}

// Of `candidates`, the reader's pick if among them, else the first holding most of `names`.
int bestOf(const PageReading& reading, const QList<int>& candidates, const QStringList& names) {
    if (candidates.contains(reading.chosen)) return reading.chosen;
    int best = candidates.isEmpty() ? -1 : candidates.first();
    // Starting below zero with a strict comparison keeps the earliest form on a tie: counts 2, 3,
    // 3 pick the second, and an empty `names` picks the first.
    qsizetype bestCount = -1;
    for (int i : candidates)
        if (const qsizetype count = namesHeld(reading.forms[i], names); count > bestCount) {
            best = i;
            bestCount = count;
        }
    return best;
}

// The kinds of control the required attribute applies to.
bool canBeRequired(const FormControl& c) {
    if (c.tag == u"select" || c.tag == u"textarea") return true;
    if (c.tag != u"input") return false;
    // Types are ruled out rather than listed in, so an input of an unfamiliar type counts as one
    // that can be required.
    for (const char* type : {"hidden", "submit", "image", "reset", "button", "range", "color"})
        if (c.type == QLatin1StringView(type)) return false;
    return true;
}

// A read-only control is never checked; the attribute means nothing to boxes, lists and
// file pickers.
bool barredByReadOnly(const FormControl& c) {
    if (!c.readOnly || c.tag == u"select") return false;
    return c.type != u"checkbox" && c.type != u"radio" && c.type != u"file";
}

QString describe(const FormControl& c) {
    return c.name.isEmpty() ? c.id : c.name;
}

} // namespace

int chooseSubmitter(const PageForm& form) {
    int first = -1;
    for (int i = 0; i < form.controls.size(); ++i) {
        if (!isSubmitter(form.controls[i])) continue;
        // Remembered in case every button is a side button: "Preview" then "Add" gives the index
        // of "Add", but "Preview" alone gives its own.
        if (first < 0) first = i;
        if (!isSideButton(form.controls[i])) return i;
    }
    return first;
}

QString submitAction(const PageForm& form, int submitter) {
    // The flag decides, not the text, so an empty formaction still overrides the form's action.
    // `submitter` must be negative or a valid index.
    if (submitter >= 0 && form.controls[submitter].hasFormAction)
        return form.controls[submitter].formAction;
    return form.action;
}

QString submitMethod(const PageForm& form, int submitter) {
    if (submitter >= 0) {
        // Any other formmethod value, including none, falls through to the form's method.
        if (form.controls[submitter].formMethod == u"post") return QStringLiteral("POST");
        if (form.controls[submitter].formMethod == u"get") return QStringLiteral("GET");
    }
    return form.method;
}

SubmitChoice chooseSubmission(const PageReading& reading, const QUrl& action,
                              const QStringList& names) {
    SubmitChoice choice;
    if (reading.forms.isEmpty()) return choice;
    if (!action.isEmpty()) {
        const QUrl wanted = withoutQuery(action);
        QList<int> sending;
        for (int i = 0; i < reading.forms.size(); ++i)
            if (submitterFor(reading.forms[i], wanted) != -2) sending.append(i);
        if (!sending.isEmpty()) {
            choice.form = bestOf(reading, sending, names);
            // Cannot be -2 here, since the form was taken from `sending`; the second call only
            // recovers which button matched.
            choice.submitter = submitterFor(reading.forms[choice.form], wanted);
            return choice;
        }
    }
    if (reading.chosen >= 0) {
        choice.form = reading.chosen;
    } else {
        QList<int> all;
        for (int i = 0; i < reading.forms.size(); ++i)
            all.append(i);
        // There is at least one form at this point, so bestOf returns a valid index for the lookup
        // below.
        choice.form = bestOf(reading, all, names);
    }
    choice.submitter = chooseSubmitter(reading.forms[choice.form]);
    return choice;
}

QStringList sendableNames(const PageForm& form) {
    QStringList names;
    for (const FormControl& c : form.controls) {
        if (c.type == u"image" && c.tag == u"input") {
            // An image input named "go" gives "go.x", "go.y" and then "go"; an unnamed one gives
            // just "x" and "y".
            const QString prefix = c.name.isEmpty() ? QString() : c.name + u'.';
            names.append(prefix + u'x');
            names.append(prefix + u'y');
        }
        if (!c.name.isEmpty()) names.append(c.name);
    }
    names.removeDuplicates();
    return names;
}

QStringList requiredNames(const PageForm& form) {
    QStringList names;
    for (const FormControl& c : form.controls)
        if (c.required && !c.disabled && !barredByReadOnly(c) && canBeRequired(c) &&
            !c.name.isEmpty() && !names.contains(c.name))
            names.append(c.name);
    return names;
}

bool mentionsCaptcha(const FormControl& c) {
    for (const QString* attribute : {&c.name, &c.id, &c.className})
        if (attribute->contains(u"captcha", Qt::CaseInsensitive)) return true;
    // Only the last 40 characters of the preceding text are searched, those nearest the control,
    // so a mention further up the page does not mark it.
    const QString text = (c.label + u' ' + c.cellLabel + u' ' + c.placeholder + u' ' + c.ariaLabel +
                          u' ' + c.precedingText.right(40))
                             .toLower();
    return text.contains(u"captcha") || text.contains(u"security code") ||
           text.contains(u"verification code") || text.contains(u"anti-spam") ||
           text.contains(u"antispam code");
}

QStringList captchaSigns(const PageForm& form) {
    // The reader's hints come first, and a control whose name matches one in any letter case is
    // not listed again.
    QStringList signs = form.captchaHints;
    for (const FormControl& c : form.controls)
        if (mentionsCaptcha(c) && !signs.contains(describe(c), Qt::CaseInsensitive))
            signs.append(describe(c));
    return signs;
}
