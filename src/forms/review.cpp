/*
 * Compares what a form proposes with what an engine already holds, prepares the ticks and lists a
 * review shows, and merges the taken parts into a copy of the engine. Proposals are QString while
 * the engine holds cp1252 bytes, so values are compared after fromCp1252 and stored through
 * toCp1252, which can fail. acceptedReview runs the chain without a user: defaultTicks,
 * categoryRow and reviewExtras fill a ReviewTaken, and mergeReview applies it.
 */
#include "forms/review.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "files/cp1252.h"

namespace {

// "name,value" as the extra fields list shows an entry.
QString extraText(const ProposedExtra& extra) {
    // editorExtras looks up the engine's stored entries by this text, so another separator would
    // make unchanged entries look edited.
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

// A value the engine already has wins over a different proposal: with "url" stored and "link"
// proposed the tick is off, with nothing stored it is on. An empty proposal is not ticked, so it
// cannot wipe a stored value.
bool takenByDefault(const QString& proposal, const QByteArray& now) {
    if (proposal.isEmpty()) return false;
    return holdsNothing(now) || fromCp1252(now) == proposal;
}

ReviewTicks defaultTicks(const FormProposal& proposal, const EngineDefinition& current,
                         bool setsCookie) {
    ReviewTicks ticks;
    ticks.action = takenByDefault(proposal.action, current.action);
    // The method goes with the action: while the engine has no action, its stored method does not
    // count against the form's.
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
    // The blank first entry stands for no field, so the list is never empty and real names start
    // at index 1.
    QStringList names{QString()};
    QSet<QString> seen; // a form may have a hundred thousand controls
    for (const FormControl& control : form.controls)
        if (!control.name.isEmpty() && isFilledIn(control) && !seen.contains(control.name)) {
            seen.insert(control.name);
            names.append(control.name);
        }
    return names;
}

// Several controls can share the name, as the buttons of a radio group do, so the loop runs
// through the whole form and gathers the options of each. An empty name returns early, as it would
// otherwise match the nameless controls. An option "Music" in the group "Arts" shows as "Arts /
// Music".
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
    // A proposed value the list lacks, as can happen with one cut at MaxListedChoices, is added at
    // the end so that it can still be selected. With three form options the blank is 0, they are 1
    // to 3 and the proposal becomes 4.
    if (same == row.options.end()) {
        row.options.append({proposal.text, proposal.value});
        row.selected = int(row.options.size()) - 1;
    } else {
        row.selected = int(same - row.options.begin());
    }
    return row;
}

namespace {

// Adds exactly one row to lists.extras for each proposed extra, in the same order; reviewExtras
// pairs the two by index.
void listExtras(const FormProposal& proposal, ReviewLists& lists) {
    lists.extras.reserve(proposal.extras.size());
    for (const ProposedExtra& extra : proposal.extras) {
        lists.sentNames.insert(extra.name);
        lists.sentTexts.insert(extraText(extra));
    }
    // Standard fields count as sent too, so an engine extra with such a name is not offered for
    // removal.
    for (const QString& field : proposal.fields)
        if (!field.isEmpty()) lists.sentNames.insert(field);
    for (const ProposedExtra& extra : proposal.extras) {
        const QString text = extraText(extra);
        // An extra that cp1252 cannot hold is still shown with its reason, but unticked and with
        // an empty entry, which mergeReview skips.
        const bool storable = extra.fitsCp1252 && toCp1252(text).has_value();
        QString shown = text;
        if (!storable) {
            const QString reason = extra.leftOut.isEmpty()
                                       ? QStringLiteral("an engine file cannot hold this text")
                                       : extra.leftOut;
            shown += "  (left out: " + reason + ")";
        } else if (extra.requiredByForm) {
            shown += "  (required by the form)";
        }
        lists.extras.append({shown, storable ? text : QString(), storable});
    }
}

} // namespace

ReviewLists reviewLists(const PageForm& form, const FormProposal& proposal) {
    ReviewLists lists;
    lists.fieldNames = fieldChoices(form);
    // The blank choice is at the front, so it survives the cut.
    if (lists.fieldNames.size() > ReviewLists::MaxListedChoices)
        lists.fieldNames.resize(ReviewLists::MaxListedChoices);
    lists.categoryOptions =
        categoryOptions(form, proposal.fields[static_cast<int>(StandardField::Category)]);
    if (lists.categoryOptions.size() > ReviewLists::MaxListedChoices)
        lists.categoryOptions.resize(ReviewLists::MaxListedChoices);
    listExtras(proposal, lists);
    return lists;
}

// Sorts the engine's own extras into three cases. If the form sends "lang,en", a stored "lang,en"
// needs nothing, a stored "lang,de" puts "lang" in kept, and a stored "ref,1" whose name the form
// does not send becomes a ticked removal.
EditorExtras editorExtras(const ReviewLists& lists, const EngineDefinition& current) {
    EditorExtras editor;
    for (const QByteArray& entry : current.extraFields) {
        const QString name = fromCp1252(extraFieldName(entry));
        const QString text = fromCp1252(entry);
        if (!lists.sentNames.contains(name)) {
            if (!entry.isEmpty())
                editor.removals.append(
                    {text + "  (not sent by this form: ticked to remove it)", text, true, true});
        } else if (!lists.sentTexts.contains(text)) {
            editor.kept.insert(name);
        }
    }
    return editor;
}

QList<ReviewExtra> reviewExtras(const FormProposal& proposal, const EngineDefinition& current) {
    ReviewLists lists;
    listExtras(proposal, lists);
    const EditorExtras editor = editorExtras(lists, current);
    QList<ReviewExtra> extras = lists.extras;
    // One differing stored entry unticks every proposed extra of that name. This must run before
    // the removals are appended, as they have no partner in proposal.extras.
    for (qsizetype i = 0; i < extras.size(); ++i)
        if (editor.kept.contains(proposal.extras[i].name)) extras[i].ticked = false;
    extras.append(editor.removals);
    return extras;
}

EngineDefinition mergeReview(const EngineDefinition& current, const FormProposal& proposal,
                             const ReviewTaken& taken) {
    // Whatever is not taken, or does not fit cp1252, keeps the value copied here.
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
    // Each text removes one equal entry, so an entry stored twice has to be listed twice.
    for (const QString& text : taken.removed)
        if (const std::optional<QByteArray> entry = toCp1252(text))
            engine.extraFields.removeOne(*entry);
    // The taken entries by name, in their order.
    QList<QByteArray> names;
    QHash<QByteArray, QList<QByteArray>> byName;
    for (const QString& text : taken.extras) {
        const std::optional<QByteArray> entry = toCp1252(text);
        if (!entry || entry->isEmpty()) continue;
        const QByteArray name = extraFieldName(*entry);
        // The hash has no order of its own; names remembers the order in which each name first
        // came.
        if (!byName.contains(name)) names.append(name);
        byName[name].append(*entry);
    }
    for (const QByteArray& name : names) {
        const QList<QByteArray>& entries = byName[name];
        const qsizetype first =
            std::find_if(engine.extraFields.begin(), engine.extraFields.end(),
                         [&](const QByteArray& e) { return extraFieldName(e) == name; }) -
            engine.extraFields.begin();
        if (first == engine.extraFields.size()) {
            engine.extraFields.append(entries);
            continue;
        }
        // New entries take the place of the first old one. From "a,1", "b,2", "a,3" with "a,5" and
        // "a,6" taken, first is 0, the removal leaves "b,2", and the result is "a,5", "a,6",
        // "b,2". The index stays valid because nothing before it is removed.
        engine.extraFields.removeIf([&](const QByteArray& e) { return extraFieldName(e) == name; });
        for (qsizetype i = 0; i < entries.size(); ++i)
            engine.extraFields.insert(first + i, entries[i]);
    }
    // Whether the form asked for a CAPTCHA is a fact of the page as read, not a choice.
    engine.options.captcha = proposal.captcha;
    if (taken.charset)
        if (auto charset = toCp1252(proposal.charset)) engine.options.charset = *charset;
    if (taken.session) {
        engine.options.openAddPageFirst = true;
        // The proposal's names replace the old ones, even when it has none and only a cookie
        // caused the tick.
        engine.options.freshFields.clear();
        for (const QString& name : proposal.freshFields)
            if (auto bytes = toCp1252(name)) engine.options.freshFields.append(*bytes);
    }
    return engine;
}

EngineDefinition acceptedReview(const PageForm& form, const FormProposal& proposal, bool setsCookie,
                                const EngineDefinition& current) {
    const ReviewTicks ticks = defaultTicks(proposal, current, setsCookie);
    ReviewTaken taken;
    if (ticks.action) taken.action = proposal.action;
    if (ticks.method) taken.method = proposal.method;
    for (int f = 0; f < StandardFieldCount; ++f)
        if (ticks.fields[f]) taken.fields[f] = proposal.fields[f];
    const QList<ReviewOption> options =
        categoryOptions(form, proposal.fields[static_cast<int>(StandardField::Category)]);
    for (int i = 0; i < Categories::Count; ++i)
        if (ticks.categories[i]) {
            const CategoryRow row = categoryRow(options, proposal.categories[i]);
            // A ticked category has a non-empty proposal, so the selected row is either the form's
            // own option or the appended proposal, and both carry the proposed value.
            taken.categories[i] = row.options.value(row.selected).value;
        }
    for (const ReviewExtra& extra : reviewExtras(proposal, current))
        if (extra.ticked) taken.extras.append(extra.entry);
    taken.charset = ticks.charset;
    taken.session = ticks.session;
    return mergeReview(current, proposal, taken);
}
