/*
 * Judges whether a page's forms still fit a stored engine definition and words each difference for
 * the user. compareWithPage() picks one form with formToCompare(), then holds the definition's
 * action, method and field names against it; a mismatch adds a line to the details, and the
 * verdict follows from whether there are such lines. Addresses pass through comparable() on both
 * sides, and the definition's bytes through fromCp1252(), so that like meets like. Nothing is
 * fetched here and no state is kept between calls.
 */
#include "check/formcheck.h"

#include <QSet>

#include <algorithm>

#include "files/cp1252.h"

namespace {

const QString Arrow = QStringLiteral(" \u2192 ");

bool isSubmitButton(const FormControl& control) {
    return control.type == u"submit" || control.type == u"image";
}

// The address the form sends to: a submit button's formaction overrides the form's own.
// The first submit button is the one a user presses, as Enter does.
QString effectiveAction(const PageForm& form) {
    for (const FormControl& control : form.controls)
        if (isSubmitButton(control))
            return control.hasFormAction ? control.formAction : form.action;
    return form.action;
}

// Follows the same first submit button as effectiveAction(). Its formmethod wins only when it is
// exactly "post" or "get"; otherwise the break leaves the form's own method in force, and later
// buttons are not asked.
QString effectiveMethod(const PageForm& form) {
    for (const FormControl& control : form.controls) {
        if (!isSubmitButton(control)) continue;
        if (control.formMethod == u"post") return QStringLiteral("POST");
        if (control.formMethod == u"get") return QStringLiteral("GET");
        break;
    }
    return form.method;
}

// Addresses compare as a browser would load them: scheme and host in any case, the path
// segments normalised, a relative one resolved against the page.
QString comparable(const QString& address, const QUrl& base) {
    // An empty address resolves to the page itself, as a form without an action submits to its own
    // page. On a page in /dir/, "../dir/add.php" and "add.php" give the same text.
    const QUrl url = base.resolved(QUrl(address.trimmed()));
    return url.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
}

bool sendsTo(const PageForm& form, const QString& wanted, const QUrl& base) {
    if (comparable(form.action, base) == wanted) return true;
    for (const FormControl& control : form.controls)
        if (control.hasFormAction && comparable(control.formAction, base) == wanted) return true;
    return false;
}

// The names the definition sends, translated fields first, each once.
QStringList definitionNames(const EngineDefinition& engine) {
    QStringList names;
    for (const QByteArray& field : engine.fields)
        if (!field.isEmpty()) names.append(fromCp1252(field));
    for (const QByteArray& extra : engine.extraFields)
        if (const QByteArray name = extraFieldName(extra); !name.isEmpty())
            names.append(fromCp1252(name));
    // Keeps the first occurrence, so a name both translated and extra stays at its translated
    // place and is reported missing once.
    names.removeDuplicates();
    return names;
}

QSet<QString> controlNames(const PageForm& form) {
    QSet<QString> names;
    for (const FormControl& control : form.controls)
        if (!control.name.isEmpty()) names.insert(control.name);
    return names;
}

int formToCompare(const EngineDefinition& engine, const PageReading& reading, const QUrl& base,
                  const QStringList& wantedNames) {
    // An empty stored action must skip this step: comparable() would turn it into the page's
    // address and match a form that merely posts to its own page.
    if (const QString action = fromCp1252(engine.action).trimmed(); !action.isEmpty()) {
        const QString wanted = comparable(action, base);
        for (int i = 0; i < reading.forms.size(); ++i)
            if (sendsTo(reading.forms[i], wanted, base)) return i;
    }
    // Must be a valid index into reading.forms, as the caller indexes with it. A negative value
    // means the reader chose none.
    if (reading.chosen >= 0) return reading.chosen;
    int best = 0;
    qsizetype bestCount = -1;
    for (int i = 0; i < reading.forms.size(); ++i) {
        const QSet<QString> names = controlNames(reading.forms[i]);
        const qsizetype count = std::count_if(wantedNames.begin(), wantedNames.end(),
                                              [&](const QString& n) { return names.contains(n); });
        // Strictly greater, so the earlier form wins a tie: counts of 2, 5 and 5 give index 1.
        // Starting from -1 lets a first form with no matching name still be taken.
        if (count > bestCount) {
            best = i;
            bestCount = count;
        }
    }
    return best;
}

} // namespace

QString verdictText(CheckVerdict verdict) {
    switch (verdict) {
    case CheckVerdict::Ok:
        return QStringLiteral("OK");
    case CheckVerdict::Changed:
        return QStringLiteral("Changed");
    case CheckVerdict::Unreachable:
        return QStringLiteral("Unreachable");
    case CheckVerdict::NoAddPage:
        return QStringLiteral("No add page");
    case CheckVerdict::Unreadable:
        return QStringLiteral("Cannot read");
    }
    // Reached only by a value outside the enum. Without a default case, a compiler that checks
    // enum switches can point out a verdict not handled above.
    return {};
}

QUrl addPageOf(const EngineDefinition& engine) {
    if (namesNoPage(engine.addUrl)) return {};
    // Strict mode makes a malformed address an invalid QUrl, where Qt's default mode would try to
    // repair it.
    return QUrl(fromCp1252(engine.addUrl).trimmed(), QUrl::StrictMode);
}

FormCheck compareWithPage(const EngineDefinition& engine, const PageReading& reading,
                          const QUrl& pageAddress) {
    FormCheck check;
    // Must come before formToCompare(), which returns 0 even for an empty list. check.form stays
    // -1 here.
    if (reading.forms.isEmpty()) {
        check.verdict = CheckVerdict::Changed;
        check.details.append(QStringLiteral("The add page has no form"));
        return check;
    }
    const QStringList wanted = definitionNames(engine);
    check.form = formToCompare(engine, reading, pageAddress, wanted);
    const PageForm& form = reading.forms[check.form];

    const QString storedAction = fromCp1252(engine.action).trimmed();
    const QString action = effectiveAction(form);
    // The stored action may also match the form's own action or another button's formaction. With
    // the form at "add.php", a first button sending to "preview.php" and "add.php" stored, the
    // first test differs but sendsTo() finds the match, so nothing is reported.
    if (comparable(storedAction, pageAddress) != comparable(action, pageAddress) &&
        !sendsTo(form, comparable(storedAction, pageAddress), pageAddress))
        check.details.append(QStringLiteral("Action: ") + storedAction + Arrow + action);

    const QString storedMethod = fromCp1252(engine.method).trimmed().toUpper();
    const QString method = effectiveMethod(form);
    if (storedMethod != method)
        check.details.append(QStringLiteral("Method: ") + storedMethod + Arrow + method);

    const QSet<QString> present = controlNames(form);
    QStringList missing;
    for (const QString& name : wanted)
        if (!present.contains(name)) missing.append(name);
    if (!missing.isEmpty())
        check.details.append(QStringLiteral("Missing fields: ") +
                             missing.join(QStringLiteral(", ")));

    QStringList required;
    // A browser neither submits nor validates a disabled control, so it demands nothing. Controls
    // sharing a name, such as a radio group, are listed once.
    for (const FormControl& control : form.controls)
        if (control.required && !control.disabled && !control.name.isEmpty() &&
            !wanted.contains(control.name) && !required.contains(control.name))
            required.append(control.name);
    if (!required.isEmpty())
        check.details.append(QStringLiteral("New required fields: ") +
                             required.join(QStringLiteral(", ")));

    if (!form.captchaHints.isEmpty())
        check.details.append(QStringLiteral("CAPTCHA: ") +
                             form.captchaHints.join(QStringLiteral(", ")));

    // The verdict rests on the details alone, so a new check must append a line to them to count.
    check.verdict = check.details.isEmpty() ? CheckVerdict::Ok : CheckVerdict::Changed;
    return check;
}
