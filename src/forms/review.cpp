#include "forms/review.h"

#include <QSet>

#include <algorithm>

#include "files/cp1252.h"

namespace {

// "name,value" as the extra fields list shows an entry.
QString extraText(const ProposedExtra& extra) {
    return extra.name + u',' + extra.value;
}

bool isFilledIn(const FormControl& control) {
    return control.type != u"hidden" && control.type != u"submit" && control.type != u"image" &&
           control.type != u"button" && control.type != u"reset";
}

} // namespace

bool holdsNothing(const QByteArray& value) {
    return namesNoPage(value);
}

bool takenByDefault(const QString& proposal, const QByteArray& now) {
    if (proposal.isEmpty()) return false;
    return holdsNothing(now) || fromCp1252(now) == proposal;
}

ReviewTicks defaultTicks(const FormProposal& proposal, const EngineDefinition& current,
                         bool setsCookie) {
    ReviewTicks ticks;
    ticks.action = takenByDefault(proposal.action, current.action);
    ticks.method = holdsNothing(current.action) || fromCp1252(current.method) == proposal.method;
    for (int f = 0; f < StandardFieldCount; ++f)
        ticks.fields[f] = takenByDefault(proposal.fields[f], current.fields[f]);
    for (int i = 0; i < Categories::Count; ++i)
        ticks.categories[i] = takenByDefault(proposal.categories[i].value, current.categories[i]);
    ticks.charset = !proposal.charset.isEmpty();
    ticks.session = !proposal.freshFields.isEmpty() || setsCookie;
    return ticks;
}

QStringList fieldChoices(const PageForm& form) {
    QStringList names{QString()};
    QSet<QString> seen; // a form may have a hundred thousand controls
    for (const FormControl& control : form.controls)
        if (!control.name.isEmpty() && isFilledIn(control) && !seen.contains(control.name)) {
            seen.insert(control.name);
            names.append(control.name);
        }
    return names;
}

QList<ReviewOption> categoryOptions(const PageForm& form, const QString& control) {
    QList<ReviewOption> options;
    if (control.isEmpty()) return options;
    for (const FormControl& c : form.controls) {
        if (c.name != control) continue;
        for (const SelectOption& option : c.options)
            options.append(
                {option.group.isEmpty() ? option.text : option.group + " / " + option.text,
                 option.value});
        if (c.type == u"radio") options.append({c.label.isEmpty() ? c.value : c.label, c.value});
    }
    return options;
}

CategoryRow categoryRow(const QList<ReviewOption>& formOptions, const CategoryProposal& proposal) {
    CategoryRow row;
    row.options.append({QString(), QString()});
    row.options.append(formOptions);
    if (proposal.value.isEmpty()) return row;
    const auto same =
        std::find_if(row.options.begin() + 1, row.options.end(),
                     [&](const ReviewOption& o) { return o.value == proposal.value; });
    if (same == row.options.end()) {
        row.options.append({proposal.text, proposal.value});
        row.selected = int(row.options.size()) - 1;
    } else {
        row.selected = int(same - row.options.begin());
    }
    return row;
}

QList<ReviewExtra> reviewExtras(const FormProposal& proposal, const EngineDefinition& current) {
    QList<ReviewExtra> extras;
    for (const ProposedExtra& extra : proposal.extras) {
        const QString text = extraText(extra);
        const bool storable = extra.fitsCp1252 && toCp1252(text).has_value();
        bool clashes = false;
        for (const QByteArray& entry : current.extraFields)
            if (fromCp1252(extraFieldName(entry)) == extra.name && fromCp1252(entry) != text)
                clashes = true;
        extras.append(
            {storable ? text : text + "  (left out: an engine file cannot hold this text)",
             storable ? text : QString(), storable && !clashes});
    }
    return extras;
}

EngineDefinition mergeReview(const EngineDefinition& current, const FormProposal& proposal,
                             const ReviewTaken& taken) {
    EngineDefinition engine = current;
    if (taken.action)
        if (auto action = toCp1252(*taken.action)) engine.action = *action;
    if (taken.method) engine.method = taken.method->toLatin1();
    for (int f = 0; f < StandardFieldCount; ++f)
        if (taken.fields[f])
            if (auto value = toCp1252(*taken.fields[f])) engine.fields[f] = *value;
    for (int i = 0; i < Categories::Count; ++i)
        if (taken.categories[i])
            if (auto value = toCp1252(*taken.categories[i])) engine.categories[i] = *value;
    for (const QString& text : taken.extras) {
        const std::optional<QByteArray> entry = toCp1252(text);
        if (!entry || entry->isEmpty()) continue;
        const QByteArray name = extraFieldName(*entry);
        auto same = std::find_if(engine.extraFields.begin(), engine.extraFields.end(),
                                 [&](const QByteArray& e) { return extraFieldName(e) == name; });
        if (same != engine.extraFields.end())
            *same = *entry;
        else
            engine.extraFields.append(*entry);
    }
    if (taken.charset)
        if (auto charset = toCp1252(proposal.charset)) engine.options.charset = *charset;
    if (taken.session) {
        engine.options.openAddPageFirst = true;
        engine.options.freshFields.clear();
        for (const QString& name : proposal.freshFields)
            if (auto bytes = toCp1252(name)) engine.options.freshFields.append(*bytes);
    }
    return engine;
}
