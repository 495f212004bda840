// read-form: the proposal Read Form's review would show for an add page, and on request the
// new engine made of it as the review makes it when every default is kept.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "cli/commands.h"
#include "cli/output.h"
#include "engines/catalogue.h"
#include "engines/categories.h"
#include "engines/saveengine.h"
#include "files/cp1252.h"
#include "files/csvtext.h"
#include "forms/pagereader.h"
#include "forms/review.h"
#include "net/pagefetch.h"

namespace Cli {

namespace {

// The standard fields as the review names them.
const char* const FieldLabels[StandardFieldCount] = {
    "URL", "Title", "Description", "Category", "Keywords", "Name", "E-Mail", "Company",
    "Fax", "Phone", "Country",     "Zip",      "State",    "City", "Address"};

// What fetchPage brings back. An empty error means the page was read; otherwise page is left as
// constructed.
struct Page {
    PageFetch::Page page;
    QString error;
};

// Makes one call out of a fetch that works by signals: it starts the fetch, runs the application's
// event loop, and lets whichever signal comes, fetched or failed, fill result and end the loop.
Page fetchPage(const QUrl& address) {
    // Declared before fetch so that it is destroyed after it, since fetch is given its address.
    CookieJar jar;
    PageFetch fetch;
    Page result;
    // The lambdas write to locals by reference, which holds because exec() keeps this function on
    // the stack until one of them has run. The exit code is 0 either way: success or failure is
    // told by result.error.
    QObject::connect(&fetch, &PageFetch::fetched, &fetch, [&] {
        result.page = fetch.page();
        QCoreApplication::exit(0);
    });
    QObject::connect(&fetch, &PageFetch::failed, &fetch, [&](const QString& message) {
        // The address held by the fetch at the time of the failure is named if there is one, else
        // the one that was asked for.
        const QString where =
            fetch.page().address.isEmpty() ? address.toString() : fetch.page().address.toString();
        result.error = QStringLiteral("Read Form could not read %1: %2").arg(where, message);
        QCoreApplication::exit(0);
    });
    fetch.start(address, &jar);
    QCoreApplication::exec();
    return result;
}

// "Form 2 "add": POST http://... (9 standard fields)", as the review lists a form.
QString describeForm(const PageForm& form, const FormScore& score, int index) {
    // The id is preferred and the name stands in for it. With both empty nothing is inserted,
    // quotes included, and the text begins "Form 2: POST" for index 1.
    QString name = form.id.isEmpty() ? form.name : form.id;
    if (!name.isEmpty()) name = QStringLiteral(" \"%1\"").arg(name);
    return QStringLiteral("Form %1%2: %3 %4 (%5 standard fields)")
        .arg(index + 1)
        .arg(name, form.method, form.action)
        .arg(score.matchedFields);
}

// Refuses a save that would replace an engine, before the page is read.
std::optional<QString> saveRefusal(const Arguments& arguments, const QString& baseDir,
                                   QByteArray& name) {
    // Returns the reason to refuse, or nothing when the save may go ahead. The name is filled as
    // soon as it proves valid, even if an existing engine then leads to a refusal, so a caller
    // should use it only when nothing came back.
    const std::optional<QByteArray> bytes = toCp1252(arguments.saveName);
    if (!bytes) return unencodableEngineNameMessage(arguments.saveName);
    if (!isValidEngineName(*bytes)) return invalidEngineNameMessage(*bytes);
    name = *bytes;
    // With --replace it does not matter whether the engine exists, so the catalogue is not read.
    if (arguments.replace) return std::nullopt;
    const CatalogueRead catalogue = readCatalogue(baseDir);
    // Either trace is enough: an engine listed in the catalogue without a definition file is
    // protected, and so is a definition file the catalogue does not list.
    if (catalogue.entries.contains(name) || QFileInfo::exists(definitionPath(baseDir, name)))
        return QStringLiteral("the engine '%1' exists; add --replace to replace it")
            .arg(arguments.saveName);
    return std::nullopt;
}

} // namespace

// Works from the cheapest check to the dearest: the address, the save name, then the network. What
// can be judged before the fetch returns BadUsage, later trouble returns Failed. The save comes
// before the report, so a failed save leaves standard output empty.
int runReadForm(const Arguments& arguments, const QString& baseDir) {
    // first() needs at least one name, so the arguments must have been checked for it before this
    // call.
    const QString address = arguments.names.first().trimmed();
    if (const QString problem = PageFetch::unusableAddress(address); !problem.isEmpty()) {
        printError(
            usageError(Command::ReadForm,
                       QStringLiteral("cannot read the add page '%1': %2").arg(address, problem)));
        return BadUsage;
    }
    // Stays empty unless --save was given and passed saveRefusal; the save step further down goes
    // by that alone.
    QByteArray saveName;
    if (!arguments.saveName.isEmpty())
        if (std::optional<QString> refusal = saveRefusal(arguments, baseDir, saveName)) {
            printError(usageError(Command::ReadForm, *refusal));
            return BadUsage;
        }

    // StrictMode takes the address as typed, without the repairs QUrl makes in its default
    // tolerant mode.
    const Page fetched = fetchPage(QUrl(address, QUrl::StrictMode));
    if (!fetched.error.isEmpty()) {
        printError(QStringLiteral("engbldr-cli: %1\n").arg(fetched.error));
        return Failed;
    }
    const PageFetch::Page& page = fetched.page;
    // The forms and their scores are later read with the same index, so the two lists have to run
    // in step.
    const PageReading reading = readPage(page.body, page.contentType, page.address);
    // This must come before a form is picked: with no chosen form index 0 is used, which an empty
    // list does not have.
    if (reading.forms.isEmpty()) {
        printError(QStringLiteral("engbldr-cli: Read Form found no form on %1.\n")
                       .arg(page.address.toString()));
        return Failed;
    }
    // The review opens on the chosen form, else on the first.
    const int shown = reading.chosen >= 0 ? reading.chosen : 0;
    const PageForm& form = reading.forms[shown];
    const FormProposal proposal = proposeDefinition(form);

    QString saved;
    if (!saveName.isEmpty()) {
        // The editor of a new engine: its name and the add page typed, the method box's first.
        EngineDefinition editor;
        editor.name = saveName;
        // The trimmed address the user gave is stored, not the one the fetched page reports.
        // Characters Windows-1252 lacks do not stop the save, because the lossy conversion is
        // used.
        editor.addUrl = toCp1252Lossy(address);
        editor.method = "POST";
        const EngineDefinition engine = acceptedReview(form, proposal, page.setsCookie, editor);
        // saveEngine returns a message only on failure; an empty optional means the engine was
        // written.
        if (std::optional<QString> failure = saveEngine(baseDir, engine)) {
            printError(QStringLiteral("engbldr-cli: %1\n").arg(*failure));
            return Failed;
        }
        // Keeps the name as the user typed it for the report. While this is empty, JSON shows null
        // and the text has no saved line.
        saved = arguments.saveName;
    }

    // From here to the switch the JSON values and the table rows are built side by side, whatever
    // the format, so that the switch only has to lay them out and print.
    QJsonArray forms;
    QList<QStringList> formRows;
    for (int i = 0; i < reading.forms.size(); ++i) {
        const PageForm& each = reading.forms[i];
        forms.append(QJsonObject{{"number", i + 1},
                                 {"id", each.id},
                                 {"name", each.name},
                                 {"method", each.method},
                                 {"action", each.action},
                                 {"standardFields", reading.scores[i].matchedFields}});
        // With no chosen form reading.chosen is negative and equals no index, so no row gets the
        // star, although the proposal is then made from form 1.
        formRows.append({i == reading.chosen ? QStringLiteral("*") : QString(),
                         describeForm(each, reading.scores[i], i)});
    }
    QJsonObject fields;
    QList<QStringList> fieldRows;
    // f indexes the StandardField values, FieldLabels and proposal.fields alike, so a field added
    // or moved in one has to be added or moved in the others. Fields without a proposal stay in
    // the list with an empty value.
    for (int f = 0; f < StandardFieldCount; ++f) {
        fields.insert(QString::fromLatin1(standardFieldKey(StandardField(f))), proposal.fields[f]);
        fieldRows.append({QString(), QString::fromLatin1(FieldLabels[f]), proposal.fields[f]});
    }
    QJsonArray extras;
    QList<QStringList> extraRows;
    // The extras are reviewed against an empty definition, even when an engine was saved above.
    const QList<ReviewExtra> reviewed = reviewExtras(proposal, EngineDefinition{});
    for (qsizetype i = 0; i < proposal.extras.size(); ++i) {
        const ProposedExtra& extra = proposal.extras[i];
        // An extra with an empty entry is reported as not storable. value(i) yields a default one
        // where the reviewed list is shorter, which avoids reading past its end.
        const bool storable = !reviewed.value(i).entry.isEmpty();
        extras.append(
            QJsonObject{{"name", extra.name}, {"value", extra.value}, {"storable", storable}});
        extraRows.append({QString(), reviewed.value(i).text});
    }
    QJsonArray categories;
    QList<QStringList> categoryRows;
    // Categories without a proposed value are left out, so the position in the output is not the
    // category's number; JSON carries that number as index.
    for (int i = 0; i < Categories::Count; ++i) {
        const CategoryProposal& category = proposal.categories[i];
        if (category.value.isEmpty()) continue;
        const QString name = fromCp1252(Categories::name(i));
        categories.append(QJsonObject{
            {"index", i}, {"category", name}, {"value", category.value}, {"text", category.text}});
        // The text is added only where it tells more than the value: value "12" with text
        // "Business" shows both, while "Business" for both shows it once.
        categoryRows.append({QString(), name, category.value,
                             category.text == category.value ? QString() : category.text});
    }

    switch (arguments.format) {
    // Forms are numbered from 1 here, so a chosen index of 0 prints as 1. With none chosen, chosen
    // is null while the proposal's form is still 1, which lets a program tell a choice from a
    // fallback.
    case Format::Json:
        printOut(jsonText(
            {{"address", page.address.toString()},
             {"encoding", reading.encoding},
             {"setsCookie", page.setsCookie},
             {"forms", forms},
             {"chosen", reading.chosen >= 0 ? QJsonValue(reading.chosen + 1) : QJsonValue()},
             {"close", reading.close},
             {"proposal",
              QJsonObject{{"form", shown + 1},
                          {"action", proposal.action},
                          {"method", proposal.method},
                          {"charset", proposal.charset},
                          {"fields", fields},
                          {"extraFields", extras},
                          {"freshFields", QJsonArray::fromStringList(proposal.freshFields)},
                          {"categories", categories},
                          {"warnings", QJsonArray::fromStringList(proposal.warnings)}}},
             {"saved", saved.isEmpty() ? QJsonValue() : QJsonValue(saved)}}));
        break;
    // All parts share one table of three columns, told apart by the Item cell. A part without a
    // name or a value leaves that cell empty, so the columns keep their meaning for a program that
    // filters by Item.
    case Format::Csv: {
        QList<QStringList> rows{{"Item", "Name", "Value"}};
        for (const QStringList& row : formRows)
            rows.append({"Form", row[0].isEmpty() ? QString() : QStringLiteral("chosen"), row[1]});
        rows.append({"Action", QString(), proposal.action});
        rows.append({"Method", QString(), proposal.method});
        rows.append({"Charset", QString(), proposal.charset});
        for (const QStringList& row : fieldRows)
            rows.append({"Field", row[1], row[2]});
        // Taken from the proposal and not from extraRows, whose rows hold only the review's single
        // text where this table wants name and value apart.
        for (const ProposedExtra& extra : proposal.extras)
            rows.append({"Extra field", extra.name, extra.value});
        for (const QString& name : proposal.freshFields)
            rows.append({"Fresh field", name, QString()});
        for (const QStringList& row : categoryRows)
            rows.append({"Category", row[1], row[2]});
        for (const QString& warning : proposal.warnings)
            rows.append({"Warning", QString(), warning});
        printOut(csvText(rows));
        break;
    }
    // The layout for people. Each block is aligned by itself, so a long action address in one does
    // not widen the columns of another.
    default: {
        QString out =
            alignedRows({{"Page:", page.address.toString()},
                         {"Read as:", reading.encoding},
                         {"Session:", page.setsCookie ? "the page sets a cookie" : "no cookie"}});
        out += QStringLiteral("\nForms (* the one that adds sites):\n") + alignedRows(formRows);
        // The two hints exclude each other: a close score says something only when a form was
        // chosen at all.
        if (reading.chosen < 0)
            out += QStringLiteral("No form looks like an add form; form 1 is proposed.\n");
        else if (reading.close)
            out += QStringLiteral("Another form scored nearly as well: check the choice.\n");
        QList<QStringList> head{{"Action:", proposal.action},
                                {"Method:", proposal.method},
                                {"Charset:", proposal.charset}};
        if (!proposal.freshFields.isEmpty())
            head.append({"Fetched fresh:", proposal.freshFields.join(u' ')});
        out += QStringLiteral("\nProposal of form %1:\n").arg(shown + 1) + alignedRows(head);
        out += QStringLiteral("\nFields:\n") + alignedRows(fieldRows);
        out +=
            QStringLiteral("\nExtra fields (%1):\n").arg(extraRows.size()) + alignedRows(extraRows);
        out += QStringLiteral("\n%1 of %2 categories got a proposal.\n")
                   .arg(categoryRows.size())
                   .arg(Categories::Count) +
               alignedRows(categoryRows);
        if (!proposal.warnings.isEmpty())
            out += QStringLiteral("\nWarnings:\n  ") + proposal.warnings.join("\n  ") + u'\n';
        // --quiet takes away this confirmation only; the proposal itself is still printed.
        if (!saved.isEmpty() && !arguments.quiet)
            out += QStringLiteral("\nSaved the engine '%1'.\n").arg(saved);
        printOut(out);
    }
    }
    return AllWell;
}

} // namespace Cli
