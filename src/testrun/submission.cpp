/*
 * Turns a test-site record into the name and value pairs an engine expects. The definition file's
 * "Fields" section translates each standard key into the engine's own field name, and a key
 * without a translation is left out. The pairs go in a fixed order into both the query text and
 * the field list, followed by the file's extra fields. Only a build that reaches the end sets
 * submit.
 */
#include "testrun/submission.h"

#include "engines/categories.h"
#include "engines/enginefile.h"
#include "files/profilefile.h"

namespace {

// Rows of the standard fields that take a placeholder when the record leaves them empty.
struct PlaceholderRow {
    // Looked up in the "Fields" section, while the member pointer below lets one loop read and
    // fill every row's field.
    const char* key;
    QByteArray Tform1::*field;
    const char* placeholder;
};

constexpr PlaceholderRow PlaceholderRows[] = {
    {"TITLE", &Tform1::title, "None Entered"},
    {"NAME", &Tform1::name, "None Entered"},
    {"EMAIL", &Tform1::email, "None@Entered"},
    {"COMPANY", &Tform1::company, "None Entered"},
    {"ADDRESS", &Tform1::address, "None Entered"},
    {"CITY", &Tform1::city, "None Entered"},
    {"STATE", &Tform1::state, "NA"},
    {"ZIP", &Tform1::zip, "00000"},
    {"COUNTRY", &Tform1::country, "NA"},
    {"PHONE", &Tform1::phone, "000-000-0000"},
    {"FAX", &Tform1::fax, "000-000-0000"},
};

} // namespace

Submission BuildSubmissionQuery(const QString& definitionPath, Tform1& record) {
    Submission result;
    const ProfileFile definition(definitionPath);
    auto translation = [&](const char* key) { return definition.read("Fields", key, {}); };
    auto append = [&](const QByteArray& name, const QByteArray& value) {
        result.query += name + '=' + value + '&';
        result.fields.append(FormField{name, value});
    };
    auto appendIfNamed = [&](const QByteArray& name, const QByteArray& value) {
        if (!name.isEmpty()) append(name, value);
    };

    // Each line is followed by a blank: "Fast" and "free" become "Fast free ".
    QByteArray description;
    for (const QByteArray& line : record.desc)
        description += line + ' ';

    // Leaves before any placeholder is written, so the record stays unchanged.
    if (record.url.isEmpty()) return result;
    appendIfNamed(translation("URL"), record.url);

    for (const PlaceholderRow& row : PlaceholderRows) {
        QByteArray& value = record.*row.field;
        // The reference writes through to the caller's record, even when the engine has no such
        // field.
        if (value.isEmpty()) value = row.placeholder;
        appendIfNamed(translation(row.key), value);
    }

    if (description.isEmpty()) description = "No Description Entered";
    appendIfNamed(translation("DESC"), description);

    if (record.keys[0].isEmpty()) record.keys[0] = record.url;
    QByteArray keywords = record.keys[0];
    for (size_t i = 1; i < record.keys.size(); ++i)
        keywords += ", " + record.keys[i];
    appendIfNamed(translation("KEYWORDS"), keywords);

    const QByteArray categoryKey = Categories::keyText(Categories::indexOf(record.category));
    appendIfNamed(translation("category"), definition.read("Categories", categoryKey, {}));

    const QByteArray countText = definition.read("ExtraFields", "extrafields", {});
    QString countError;
    const std::optional<int> count = extraFieldCount(countText, countError);
    if (!count) {
        // Drops the standard pairs gathered so far, so a failed build carries only its message.
        result.query.clear();
        result.fields.clear();
        result.error = countError;
        return result;
    }
    // Extra fields are taken in number order up to the count; missing ones are skipped.
    const QMap<int, QByteArray> extras = storedExtraFields(definition);
    // The map is sorted by number: with a count of 3 and entries 1, 3 and 5, the loop takes 1 and
    // 3 and stops at 5.
    for (auto it = extras.cbegin(); it != extras.cend() && it.key() <= *count; ++it) {
        QByteArray name;
        QByteArray value;
        if (SplitExtraEntry(it.value(), name, value)) append(name, value);
    }
    result.submit = true;
    return result;
}
