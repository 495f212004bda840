/*
 * Works out what a form sends: its charset and its list of names and values, in the order of the
 * form's controls. submissionEntries goes over the controls twice, first to find the one radio of
 * each name that stays ticked, then to add entries. A control may add none, one or several, with
 * selectedOptions choosing those of a select and crlf applied to every name and value.
 */
#include "forms/entrylist.h"

#include <QHash>

#include "forms/pagedecode.h"

namespace {

bool isButton(const FormControl& c) {
    return c.type == u"submit" || c.type == u"image" || c.type == u"reset" || c.type == u"button";
}

// Every line break as CR LF, as a browser sends a form.
QString crlf(const QString& text) {
    if (!text.contains(u'\r') && !text.contains(u'\n')) return text;
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out += QStringLiteral("\r\n");
            // CR LF is one break, so its LF is skipped rather than sent as a second one.
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (text[i] == u'\n') {
            out += QStringLiteral("\r\n");
        } else {
            out += text[i];
        }
    }
    return out;
}

// The options a select sends: a drop-down holds one, the last marked selected, else its
// first enabled option; a list holds those marked.
QList<const SelectOption*> selectedOptions(const FormControl& c) {
    // The pointers lead into `c.options` and hold only while the control is unchanged.
    QList<const SelectOption*> chosen;
    for (const SelectOption& option : c.options)
        if (option.selected) chosen.append(&option);
    if (c.type == u"select-one") {
        if (chosen.size() > 1) chosen = {chosen.last()};
        if (chosen.isEmpty() && !c.listBox)
            for (const SelectOption& option : c.options)
                if (!option.disabled) {
                    chosen.append(&option);
                    break;
                }
    }
    // Disabled options go last, after the choice is made: a drop-down whose selected option is
    // disabled sends nothing instead of falling back to its first enabled one.
    chosen.removeIf([](const SelectOption* option) { return option->disabled; });
    return chosen;
}

} // namespace

// The first label in the form's own list that is recognised wins, then the page's encoding. UTF-16
// is replaced by UTF-8 in both cases.
QString submissionCharset(const PageForm& form) {
    QString labels = form.acceptCharset;
    labels.replace(u',', u' ');
    for (const QString& label : labels.split(u' ', Qt::SkipEmptyParts)) {
        const QString name = canonicalCharset(label.toLatin1());
        if (name.isEmpty()) continue;
        return name.startsWith(u"UTF-16") ? QStringLiteral("UTF-8") : name;
    }
    if (form.pageEncoding.isEmpty()) return QStringLiteral("windows-1252");
    return form.pageEncoding.startsWith(u"UTF-16") ? QStringLiteral("UTF-8") : form.pageEncoding;
}

QList<FormEntry> submissionEntries(const PageForm& form, int submitter) {
    // Ticking a radio unticks the others of its group: the last ticked one stays.
    QHash<QString, int> tickedRadio;
    for (int i = 0; i < form.controls.size(); ++i) {
        const FormControl& c = form.controls[i];
        // A later radio overwrites an earlier one of the same name. Disabled ones count too:
        // ticked last, such a radio is not sent and keeps the others from being sent.
        if (c.type == u"radio" && c.checked && !c.name.isEmpty()) tickedRadio.insert(c.name, i);
    }
    QList<FormEntry> entries;
    auto add = [&](const QString& name, const QString& value, int control) {
        entries.append({crlf(name), crlf(value), control});
    };
    for (int i = 0; i < form.controls.size(); ++i) {
        const FormControl& c = form.controls[i];
        if (c.inDatalist || c.disabled) continue;
        // Of the buttons only the submitter is sent, and only if it is a submit or image button.
        // An index that matches no control, such as -1, sends none.
        if (isButton(c) && (i != submitter || c.type == u"reset" || c.type == u"button")) continue;
        if (c.type == u"checkbox" && !c.checked) continue;
        if (c.type == u"radio" && (c.name.isEmpty() || tickedRadio.value(c.name, -1) != i))
            continue;
        // Must come before the check for a name, since an unnamed image button still sends "x" and
        // "y". One named "go" sends "go.x" and "go.y".
        if (c.type == u"image") {
            const QString prefix = c.name.isEmpty() ? QString() : c.name + u'.';
            add(prefix + u'x', QStringLiteral("0"), i);
            add(prefix + u'y', QStringLiteral("0"), i);
            continue;
        }
        if (c.name.isEmpty()) continue;
        if (c.tag == u"select") {
            for (const SelectOption* option : selectedOptions(c))
                add(c.name, option->value, i);
            continue;
        }
        if (c.type == u"file") {
            add(c.name, QString(), i); // no file chosen: an empty file name
            continue;
        }
        QString value = c.value;
        // A hidden field of this name reports the charset in place of its own value. Below, a
        // submit input without a value attribute sends "Submit", while one with an empty attribute
        // sends an empty value.
        if (c.type == u"hidden" && c.name.compare(u"_charset_", Qt::CaseInsensitive) == 0)
            value = submissionCharset(form);
        else if (c.tag == u"input" && c.type == u"submit" && !c.hasValue && c.value.isEmpty())
            value = QStringLiteral("Submit");
        add(c.name, value, i);
        // The text direction follows its control's own entry directly.
        if (!c.dirName.isEmpty()) add(c.dirName, c.direction, i);
    }
    return entries;
}
