/*
 * Picks the form a submission belongs to and copies that form's current values into the
 * submission's fields, matching them by name.
 */
#include "testrun/sessionstep.h"

#include "files/cp1252.h"
#include "forms/submitform.h"

int formForAction(const PageReading& reading, const QUrl& action) {
    return chooseSubmission(reading, action).form;
}

QStringList takeFreshValues(QList<FormField>& fields, const PageForm& form,
                            const QList<QByteArray>& fresh) {
    QStringList missing;
    for (const QByteArray& name : fresh) {
        const QString wanted = fromCp1252(name);
        const FormControl* control = nullptr;
        // The first enabled control of the name supplies the value; disabled ones are passed over,
        // as a browser does not send them.
        for (const FormControl& candidate : form.controls)
            if (candidate.name == wanted && !candidate.disabled) {
                control = &candidate;
                break;
            }
        if (!control) {
            missing.append(wanted);
            continue;
        }
        // A token is plain ASCII; anything else goes as near as Windows-1252 can hold it.
        const QByteArray value = toCp1252Lossy(control->value);
        bool replaced = false;
        // No break here: every field of this name takes the fresh value, and one is appended only
        // when none matched.
        for (FormField& field : fields)
            if (field.name == name) {
                field.value = value;
                replaced = true;
            }
        if (!replaced) fields.append({name, value});
    }
    return missing;
}
