// read-form --from-file: New Engines from Addresses without its window. Every add page of the
// list is read by the window's reader, politely and several at once; a line per address is
// printed in the list's order as soon as every address before it has its line, and with
// --save the Ready pages are saved as Save Selected saves the rows it ticks by itself.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <cstdio>

#include "check/bulkread.h"
#include "check/bulksave.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "files/cp1252.h"
#include "files/csvtext.h"

namespace Cli {

namespace {

// A name column this wide keeps most host names in line without knowing them all ahead.
constexpr qsizetype NameWidth = 24;
constexpr qsizetype VerdictWidth = 12; // "Needs review"
constexpr qsizetype FieldsWidth = 8;   // "15 of 15"

// What is kept of a page once its line is printed: the definition only when it is saved.
struct ListedRow {
    int line = 0;
    QString address;
    QString name;
    NewEngineVerdict verdict = NewEngineVerdict::Unreachable;
    QString fields; // "9 of 15"; empty for a page that was not read
    QStringList warnings; // the error first, for a page that was not read
    // Present only when saving was asked for and the row is one selectedByDefault accepts.
    // ListPrinter::save takes its presence as the sign to save the row.
    std::optional<NewEngine> toSave;
    std::optional<bool> saved; // known once the save has run
};

// Boils a read row down to what the report needs. The braces fill line, address, name and verdict
// in the order ListedRow declares them, so moving those fields changes what lands where.
ListedRow keptOf(const NewEngineRow& row, bool saving) {
    ListedRow kept{row.line, row.address, fromCp1252(row.engine.name), row.verdict};
    if (row.verdict != NewEngineVerdict::Unreachable) kept.fields = fieldsFoundText(row.fieldsFound);
    kept.warnings = row.warnings;
    // Prepended so that the reason a page failed stands before its other warnings.
    if (!row.error.isEmpty()) kept.warnings.prepend(row.error);
    if (saving && selectedByDefault(row)) kept.toSave = NewEngine{row.engine, false};
    return kept;
}

// The reason and the text go in with one arg() call, so a percent sign in the user's line is not
// taken for another place marker.
QString skippedText(const SkippedLine& line) {
    // As the window lists it.
    return QStringLiteral("Line %1: %2 (%3)").arg(line.line).arg(line.reason, line.text);
}

// A path of "-" stands for the standard input. The result carries either the text or an error, and
// the caller tells them apart by whether the error is empty.
AddressFile readList(const QString& path) {
    if (path != QLatin1String("-")) return readAddressFile(path);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {{}, QStringLiteral("Cannot read the standard input")};
    // readAll() returns at the end of the input, so no page is read until the list has been given
    // in full.
    return {QString::fromUtf8(in.readAll()), {}};
}

// Collects the rows as pages finish and prints them in the list's order. The calls go begin, add
// for each page, save if asked, then end and allWell; save and end work on rows_, so they belong
// after the last add. The arguments are held by reference and must outlive the printer.
class ListPrinter {
  public:
    ListPrinter(const Arguments& arguments, qsizetype total)
        : arguments_(arguments), total_(total),
          progress_(!arguments.quiet && errorIsTerminal()) {}

    // JSON and CSV are printed whole by end(), skipped lines included, so nothing may be written
    // ahead of them here.
    void begin(const QList<SkippedLine>& skipped) {
        if (arguments_.format != Format::Text) return;
        QString out;
        if (!skipped.isEmpty()) {
            out += QStringLiteral("Skipped lines:\n");
            for (const SkippedLine& line : skipped)
                out += QStringLiteral("  ") + skippedText(line) + u'\n';
            out += u'\n';
        }
        // The heading goes through the same textLine as the rows, which keeps the two in line.
        if (!arguments_.quiet)
            out += textLine(QStringLiteral("NAME"), QStringLiteral("VERDICT"),
                            QStringLiteral("FIELDS"), QStringLiteral("ADDRESS"),
                            QStringLiteral("WARNINGS"));
        printOut(out);
        showProgress();
    }

    // Takes rows in the order they finish. If 2, 0, 1 arrive, row 2 waits; 0 is printed and next_
    // becomes 1; then 1 is printed with 2 right behind it, and next_ ends at 3. Every index from 0
    // up has to arrive once, since a gap holds back all the rows after it.
    void add(qsizetype index, ListedRow row) {
        // Counted on arrival and not on printing, so the progress line moves even while rows wait
        // for an earlier one.
        ++done_;
        ++counts_[int(row.verdict)];
        waiting_.insert(index, std::move(row));
        // The progress line and the rows may share a terminal, so it is wiped before a row is
        // printed and drawn again after.
        clearProgress();
        // In the list's order: a row waits for every row before it.
        while (!waiting_.isEmpty() && waiting_.firstKey() == next_) {
            if (arguments_.format == Format::Text) printText(waiting_.first());
            // Moved only after printing, since the move empties the waiting row. It is kept
            // because save() and end() still need it.
            rows_.append(std::move(waiting_.first()));
            waiting_.erase(waiting_.begin());
            ++next_;
        }
        showProgress();
    }

    // Saves the rows that carry a definition, in the list's order, as one Save Selected.
    void save(const QString& baseDir) {
        // engines and rowOf grow together: if rows 0, 2 and 3 carry a definition, rowOf is 0, 2, 3
        // and engines[1] belongs to rows_[2].
        QList<NewEngine> engines;
        QList<qsizetype> rowOf;
        for (qsizetype i = 0; i < rows_.size(); ++i)
            if (rows_[i].toSave) {
                engines.append(*rows_[i].toSave);
                rowOf.append(i);
            }
        // Set even when no row qualified, so a run with --save always reports a result.
        result_ = saveNewEngines(baseDir, engines);
        // Rows that were never offered for saving keep an empty saved, which JSON shows as null
        // and CSV as a blank, apart from a plain no.
        for (qsizetype i = 0; i < engines.size(); ++i)
            rows_[rowOf[i]].saved = result_->saved.contains(engines[i].engine.name);
    }

    // The JSON and CSV output comes only now, when the outcome of a save is known for its rows.
    void end(const QString& file, const QList<SkippedLine>& skipped) {
        clearProgress();
        switch (arguments_.format) {
        case Format::Json:
            printOut(jsonText(json(file, skipped)));
            break;
        case Format::Csv:
            printOut(csvText(csvRows(skipped)));
            break;
        default:
            if (!arguments_.quiet) printOut(summaryLine(skipped.size()));
            if (result_) {
                // --quiet drops the full report but still names each refused engine with its
                // reason.
                if (!arguments_.quiet)
                    printOut(bulkSaveReport(*result_) + u'\n');
                else
                    for (const auto& [name, why] : result_->refused)
                        printOut(fromCp1252(name) + QStringLiteral(": ") + why + u'\n');
            }
        }
    }

    // Decides the exit code. A page without a form, an unreachable one or a refused save spoils
    // it; a page that needs review or a skipped line does not.
    bool allWell() const {
        return counts_[int(NewEngineVerdict::NoForm)] + counts_[int(NewEngineVerdict::Unreachable)] ==
                   0 &&
               (!result_ || result_->refused.isEmpty());
    }

  private:
    static QString textLine(const QString& name, const QString& verdict, const QString& fields,
                            const QString& address, const QString& warnings) {
        // Each row is aligned alone because it is printed before the later ones are known; the
        // fixed widths stand in for a common measure. With the gap of two, the verdict starts
        // after 26 characters, the fields after 40 and the address after 50. A name longer than
        // NameWidth is not cut but pushes the rest of its own row to the right.
        return alignedRows({{name.leftJustified(NameWidth), verdict.leftJustified(VerdictWidth),
                             fields.leftJustified(FieldsWidth), address, warnings}});
    }

    void printText(const ListedRow& row) {
        printOut(textLine(row.name, newEngineVerdictText(row.verdict), row.fields, row.address,
                          row.warnings.join(u' ')));
        // Into a pipe or file standard output is buffered in blocks, so without the flush a reader
        // would see the rows late and in lumps.
        std::fflush(stdout);
    }

    QJsonObject json(const QString& file, const QList<SkippedLine>& skipped) const {
        QJsonArray skippedLines;
        for (const SkippedLine& line : skipped)
            skippedLines.append(
                QJsonObject{{"line", line.line}, {"text", line.text}, {"reason", line.reason}});
        QJsonArray engines;
        for (const ListedRow& row : rows_)
            engines.append(QJsonObject{
                {"line", row.line},
                {"address", row.address},
                {"name", row.name},
                {"verdict", newEngineVerdictText(row.verdict)},
                {"fields", row.fields.isEmpty() ? QJsonValue() : QJsonValue(row.fields)},
                {"warnings", QJsonArray::fromStringList(row.warnings)},
                {"saved", row.saved ? QJsonValue(*row.saved) : QJsonValue()}});
        // total counts the pages that were reported, so the four verdicts add up to it; skipped
        // lines are counted apart.
        QJsonObject summary{{"total", done_},
                            {"ready", counts_[int(NewEngineVerdict::Ready)]},
                            {"needsReview", counts_[int(NewEngineVerdict::NeedsReview)]},
                            {"noForm", counts_[int(NewEngineVerdict::NoForm)]},
                            {"unreachable", counts_[int(NewEngineVerdict::Unreachable)]},
                            {"skipped", skipped.size()}};
        QJsonObject document{{"file", file},
                             {"skipped", skippedLines},
                             {"engines", engines},
                             {"summary", summary}};
        // The keys saved and refused exist only after a save, so their absence says that none was
        // asked for.
        if (result_) {
            QJsonArray refused;
            for (const auto& [name, why] : result_->refused)
                refused.append(QJsonObject{{"name", fromCp1252(name)}, {"reason", why}});
            document.insert("saved", int(result_->saved.size()));
            document.insert("refused", refused);
        }
        return document;
    }

    QList<QStringList> csvRows(const QList<SkippedLine>& skipped) const {
        QList<QStringList> rows{{"Line", "Address", "Name", "Verdict", "Fields", "Warnings", "Saved"}};
        for (const ListedRow& row : rows_)
            rows.append({QString::number(row.line), row.address, row.name,
                         newEngineVerdictText(row.verdict), row.fields, row.warnings.join(u' '),
                         row.saved ? (*row.saved ? QStringLiteral("yes") : QStringLiteral("no"))
                                   : QString()});
        // Skipped lines follow the pages in the same columns, with the reason in the Warnings cell
        // and the line's text in the Address cell.
        for (const SkippedLine& line : skipped)
            rows.append({QString::number(line.line), line.text, QString(), QStringLiteral("Skipped"),
                         QString(), line.reason, QString()});
        return rows;
    }

    // Names only the verdicts that occurred. Three ready and one unreachable page give "Done: 4
    // pages read" followed by a part for each of the two; with nothing to list the colon goes too.
    QString summaryLine(qsizetype skipped) const {
        QStringList parts;
        for (const NewEngineVerdict verdict :
             {NewEngineVerdict::Ready, NewEngineVerdict::NeedsReview, NewEngineVerdict::NoForm,
              NewEngineVerdict::Unreachable})
            if (counts_[int(verdict)])
                parts.append(QStringLiteral("%1 %2").arg(counts_[int(verdict)]).arg(
                    newEngineVerdictText(verdict)));
        if (skipped) parts.append(QStringLiteral("%1 lines skipped").arg(skipped));
        return QStringLiteral("Done: %1 pages read%2\n")
            .arg(done_)
            .arg(parts.isEmpty() ? QString() : QStringLiteral(": ") + parts.join(", "));
    }

    // The carriage return goes back to the start of the line, so each call writes over the one
    // before. No line break is sent, which is why clearProgress has to run before other output.
    void showProgress() {
        // The window's status line.
        if (progress_)
            printError(QStringLiteral("\rReading: %1 of %2 pages").arg(done_).arg(total_));
    }
    void clearProgress() {
        // Returns to the start of the line and erases to its end with the terminal's escape
        // sequence.
        if (progress_) printError(QStringLiteral("\r\x1b[K"));
    }

    const Arguments& arguments_;
    qsizetype total_;
    bool progress_;
    QMap<qsizetype, ListedRow> waiting_; // rows that came before an earlier address's
    qsizetype next_ = 0;
    QList<ListedRow> rows_; // in the list's order
    int done_ = 0;
    // One counter per verdict, indexed by the enum's value; a further verdict would need a further
    // slot.
    int counts_[4] = {};
    std::optional<BulkSave> result_;
};

} // namespace

// Reads and parses the list, lets BulkRead fetch the pages while the event loop runs, and feeds
// each row to the printer. Saving waits until the loop has ended, when every row is in.
int runReadList(const Arguments& arguments, const QString& baseDir) {
    const AddressFile file = readList(arguments.fromFile);
    if (!file.error.isEmpty()) {
        printError(usageError(Command::ReadForm, file.error));
        return BadUsage;
    }
    const AddressList list = parseAddressList(file.text);
    // A list without one usable address counts as bad usage, and each skipped line is quoted with
    // its reason so the user can see why.
    if (list.addresses.isEmpty()) {
        QString why = QStringLiteral("%1 lists no http or https address").arg(arguments.fromFile);
        for (const SkippedLine& line : list.skipped)
            why += QStringLiteral("\n  ") + skippedText(line);
        printError(usageError(Command::ReadForm, why));
        return BadUsage;
    }

    // Created before bulk so that it outlives it: the slot below holds a reference to the printer.
    ListPrinter printer(arguments, list.addresses.size());
    BulkRead bulk;
    const bool saving = arguments.saveReady;
    QObject::connect(&bulk, &BulkRead::read, &bulk, [&printer, saving](const NewEngineRow& row) {
        printer.add(row.index, keptOf(row, saving));
    });
    // Queued, so that a finish signalled while start() is still running takes effect only once
    // exec() runs; an exit() before that would be lost.
    QObject::connect(
        &bulk, &BulkRead::finished, &bulk, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    if (std::optional<QString> failure = bulk.start(baseDir, list.addresses)) {
        printError(QStringLiteral("engbldr-cli: %1\n").arg(*failure));
        return WorkspaceUnreadable;
    }
    // Called after a successful start and before the event loop, so a failed start leaves standard
    // output empty.
    printer.begin(list.skipped);
    QCoreApplication::exec();
    if (saving) printer.save(baseDir);
    printer.end(arguments.fromFile, list.skipped);
    return printer.allWell() ? AllWell : Failed;
}

} // namespace Cli
