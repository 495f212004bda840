// list and show: the catalogue's engines, and one definition whole.
#include <QJsonArray>
#include <QJsonObject>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/workspace.h"
#include "engines/catalogue.h"
#include "engines/categories.h"
#include "files/cp1252.h"
#include "files/csvtext.h"
#include "testrun/submission.h"

namespace Cli {

namespace {

// A default QJsonValue is null, so JSON readers can tell "no error" without comparing strings.
QJsonValue orNull(const QString& text) {
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// The catalogue's names, each once, in its order.
QList<QByteArray> catalogueNames(const CatalogueRead& catalogue) {
    // Names are compared byte for byte, so two that differ only in case both stay.
    QList<QByteArray> names;
    for (const QByteArray& name : catalogue.entries)
        if (!names.contains(name)) names.append(name);
    return names;
}

struct ExtraField {
    QString name;
    QString value;
};
// An entry that cannot be split is shown whole as the name, so it is still listed.
ExtraField splitExtra(const QByteArray& entry) {
    QByteArray name, value;
    if (!SplitExtraEntry(entry, name, value)) name = entry;
    return {text(name), text(value)};
}

} // namespace

// One unreadable definition does not end the list: its row carries the reason, the others follow,
// and the exit code becomes 1. Only an unreadable catalogue stops it before anything is printed.
int runList(const Arguments& arguments, const QString& baseDir) {
    const CatalogueRead catalogue = readCatalogue(baseDir);
    if (!catalogue.error.isEmpty()) {
        printError(QStringLiteral("engbldr-cli: %1\n").arg(catalogue.error));
        return WorkspaceUnreadable;
    }
    QList<QStringList> rows;
    QJsonArray engines;
    bool allRead = true;
    for (const QByteArray& name : catalogueNames(catalogue)) {
        const NamedEngine read = readNamedEngine(baseDir, name);
        allRead = allRead && read.engine.has_value();
        // An empty definition stands in for one that could not be read, so each row has its five
        // cells and the code below can index them without asking.
        const EngineDefinition engine = read.engine.value_or(EngineDefinition{});
        // The order of the cells is relied on below: JSON takes 0 to 3 by number, the CSV header
        // names all five, and the text branch looks for the error in cell 4.
        const QStringList row{text(name), text(engine.addUrl), text(engine.action),
                              text(engine.method), read.error};
        rows.append(row);
        engines.append(QJsonObject{{"name", row[0]},
                                   {"addPage", row[1]},
                                   {"action", row[2]},
                                   {"method", row[3]},
                                   {"error", orNull(read.error)}});
    }
    switch (arguments.format) {
    case Format::Json:
        printOut(jsonText({{"workspace", baseDir}, {"engines", engines}}));
        break;
    case Format::Csv:
        rows.prepend({"Engine", "Add page", "Action", "Method", "Error"});
        printOut(csvText(rows));
        break;
    default:
        // This has to run before the header is prepended, since the header has only four cells and
        // row[4] would be out of range. Rows are changed in place: a good one loses its empty
        // error cell, a bad one shrinks to two cells.
        for (QStringList& row : rows) {
            // A definition that cannot be read says why in place of its pages.
            if (!row[4].isEmpty())
                row = QStringList{row[0], QStringLiteral("Cannot read: ") + row[4]};
            else
                row.removeLast();
        }
        rows.prepend({"ENGINE", "ADD PAGE", "ACTION", "METHOD"});
        printOut(alignedRows(rows));
    }
    return allRead ? AllWell : Failed;
}

// Needs at least one name, as first() may not be called on an empty list; further names are not
// looked at.
int runShow(const Arguments& arguments, const QString& baseDir) {
    const std::optional<QByteArray> name = toCp1252(arguments.names.first());
    if (!name) {
        // No file can hold the name: it names nothing, as the window says.
        printError(QStringLiteral("engbldr-cli: %1\n")
                       .arg(unencodableEngineNameMessage(arguments.names.first())));
        return BadUsage;
    }
    const NamedEngine read = readNamedEngine(baseDir, *name);
    if (!read.engine) {
        printError(QStringLiteral("engbldr-cli: %1\n").arg(read.error));
        // A name with no engine behind it counts as a wrong command line and gives 2; a definition
        // that exists but cannot be read gives 1.
        return read.missing ? BadUsage : Failed;
    }
    const EngineDefinition& engine = *read.engine;

    // Each label must end in a colon: the CSV branch cuts the last character, so "Engine:" is
    // written as "Engine".
    QList<QStringList> head{{"Engine:", text(engine.name)},
                            {"Add page:", text(engine.addUrl)},
                            {"Method:", text(engine.method)},
                            {"Action:", text(engine.action)},
                            {"Form charset:", text(engine.options.charset)},
                            {"Add page first:", engine.options.openAddPageFirst ? "yes" : "no"}};
    // Kept as a list because JSON writes it as an array, while text and CSV use the joined form in
    // `head`.
    QStringList fresh;
    for (const QByteArray& field : engine.options.freshFields)
        fresh.append(text(field));
    head.append({"Fields fetched fresh:", fresh.join(u' ')});

    QJsonObject fields;
    QList<QStringList> fieldRows;
    // The rows keep the order of the field numbers, whereas a QJsonObject sorts its keys, so JSON
    // shows the same fields alphabetically. The empty first cell sets the rows in under their
    // heading; CSV reads only cells 1 and 2.
    for (int f = 0; f < StandardFieldCount; ++f) {
        const QString key = QString::fromLatin1(standardFieldKey(StandardField(f)));
        fields.insert(key, text(engine.fields[f]));
        fieldRows.append({QString(), key, text(engine.fields[f])});
    }
    // An array rather than an object: it keeps the entries' order, and two with the same name both
    // survive, where an object would keep the last.
    QJsonArray extras;
    QList<QStringList> extraRows;
    for (const QByteArray& entry : engine.extraFields) {
        const ExtraField extra = splitExtra(entry);
        extras.append(QJsonObject{{"name", extra.name}, {"value", extra.value}});
        extraRows.append({QString(), extra.name, extra.value});
    }
    QJsonArray categories;
    QList<QStringList> categoryRows;
    for (int i = 0; i < Categories::Count; ++i) {
        // Empty categories are left out, so a place in the output is not the category's number.
        // JSON therefore carries the index: with only 3 and 7 filled, the array has two items
        // whose indexes are 3 and 7.
        if (engine.categories[i].isEmpty()) continue;
        const QString category = text(Categories::name(i));
        categories.append(QJsonObject{
            {"index", i}, {"category", category}, {"value", text(engine.categories[i])}});
        categoryRows.append({QString(), category, text(engine.categories[i])});
    }

    switch (arguments.format) {
    case Format::Json:
        printOut(jsonText({{"name", text(engine.name)},
                           {"addPage", text(engine.addUrl)},
                           {"method", text(engine.method)},
                           {"action", text(engine.action)},
                           {"charset", text(engine.options.charset)},
                           {"openAddPageFirst", engine.options.openAddPageFirst},
                           {"freshFields", QJsonArray::fromStringList(fresh)},
                           {"fields", fields},
                           {"extraFields", extras},
                           {"categories", categories}}));
        break;
    case Format::Csv: {
        QList<QStringList> rows{{"Section", "Name", "Value"}};
        for (const QStringList& row : head)
            rows.append({"Engine", row[0].chopped(1), row[1]});
        for (const QStringList& row : fieldRows)
            rows.append({"Field", row[1], row[2]});
        for (const QStringList& row : extraRows)
            rows.append({"Extra field", row[1], row[2]});
        for (const QStringList& row : categoryRows)
            rows.append({"Category", row[1], row[2]});
        printOut(csvText(rows));
        break;
    }
    default: {
        QString out = alignedRows(head);
        out += QStringLiteral("\nFields:\n") + alignedRows(fieldRows);
        out +=
            QStringLiteral("\nExtra fields (%1):\n").arg(extraRows.size()) + alignedRows(extraRows);
        // The rows hold only the filled categories, so their number is the translated count, set
        // against the full Count.
        out += QStringLiteral("\nCategories (%1 of %2 translated):\n")
                   .arg(categoryRows.size())
                   .arg(Categories::Count) +
               alignedRows(categoryRows);
        printOut(out);
    }
    }
    return AllWell;
}

} // namespace Cli
