#include "check/formcheck.h"

#include "files/cp1252.h"
#include "forms/submitform.h"

namespace {

const QString Arrow = QStringLiteral(" \u2192 ");

// Addresses compare as a browser would load them: scheme and host in any case, the path
// segments normalised, a relative one resolved against the page.
QString comparable(const QString& address, const QUrl& base) {
    const QUrl url = base.resolved(QUrl(address.trimmed()));
    return url.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
}

// The names the definition sends, translated fields first, each once.
QStringList definitionNames(const EngineDefinition& engine) {
    QStringList names;
    for (const QByteArray& field : engine.fields)
        if (!field.isEmpty()) names.append(fromCp1252(field));
    for (const QByteArray& extra : engine.extraFields)
        if (const QByteArray name = extraFieldName(extra); !name.isEmpty())
            names.append(fromCp1252(name));
    names.removeDuplicates();
    return names;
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
    return {};
}

QUrl addPageOf(const EngineDefinition& engine) {
    if (namesNoPage(engine.addUrl)) return {};
    return QUrl(fromCp1252(engine.addUrl).trimmed(), QUrl::StrictMode);
}

FormCheck compareWithPage(const EngineDefinition& engine, const PageReading& reading,
                          const QUrl& pageAddress) {
    FormCheck check;
    if (reading.forms.isEmpty()) {
        check.verdict = CheckVerdict::Changed;
        check.details.append(QStringLiteral("The add page has no form"));
        return check;
    }
    const QStringList wanted = definitionNames(engine);
    const QString storedAction = fromCp1252(engine.action).trimmed();
    const QUrl storedUrl = storedAction.isEmpty() ? QUrl() : pageAddress.resolved(storedAction);
    // The form and button Read Form and a test take for this definition.
    const SubmitChoice choice = chooseSubmission(reading, storedUrl, wanted);
    check.form = choice.form;
    const PageForm& form = reading.forms[choice.form];

    const QString action = submitAction(form, choice.submitter);
    if (comparable(storedAction, pageAddress) != comparable(action, pageAddress))
        check.details.append(QStringLiteral("Action: ") + storedAction + Arrow + action);

    const QString storedMethod = fromCp1252(engine.method).trimmed().toUpper();
    const QString method = submitMethod(form, choice.submitter);
    if (storedMethod != method)
        check.details.append(QStringLiteral("Method: ") + storedMethod + Arrow + method);

    const QStringList sendable = sendableNames(form);
    QStringList missing;
    for (const QString& name : wanted)
        if (!sendable.contains(name)) missing.append(name);
    if (!missing.isEmpty())
        check.details.append(QStringLiteral("Missing fields: ") +
                             missing.join(QStringLiteral(", ")));

    QStringList required;
    for (const QString& name : requiredNames(form))
        if (!wanted.contains(name)) required.append(name);
    if (!required.isEmpty())
        check.details.append(QStringLiteral("New required fields: ") +
                             required.join(QStringLiteral(", ")));

    // A CAPTCHA the form had when it was read is no change; one that came since is.
    const QStringList captcha = captchaSigns(form);
    if (!captcha.isEmpty() && !engine.options.captcha)
        check.details.append(QStringLiteral("CAPTCHA: ") + captcha.join(QStringLiteral(", ")));

    check.verdict = check.details.isEmpty() ? CheckVerdict::Ok : CheckVerdict::Changed;
    if (!captcha.isEmpty() && engine.options.captcha)
        check.details.append(QStringLiteral("Known CAPTCHA: ") +
                             captcha.join(QStringLiteral(", ")));
    return check;
}
