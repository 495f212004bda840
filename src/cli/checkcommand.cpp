// check: Check All Engines, or the engines named, with the window's verdicts. Rows are
// printed in the catalogue's order as soon as every row before them is in, so that the
// output is the same from one run to the next and nothing waits for the whole check.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstdio>

#include "check/enginecheck.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "engines/catalogue.h"
#include "engines/enginefile.h"
#include "files/cp1252.h"
#include "files/csvtext.h"

namespace Cli {

namespace {

// The array counts its closing null, so its size is 4, and print() takes one off to get the 3
// bytes of the mark.
const char ByteOrderMark[] = "\xEF\xBB\xBF";

// These are the three verdicts allWell() counts, so the rows that quiet text output still prints
// are the ones that make the exit code 1. Ok and NoAddPage stay out of both; the two lists have to
// change together.
bool needsAttention(CheckVerdict verdict) {
    return verdict == CheckVerdict::Changed || verdict == CheckVerdict::Unreachable ||
           verdict == CheckVerdict::Unreadable;
}

// XML 1.0 cannot hold most control characters, which a page's error text may carry.
QString xmlSafe(QString text) {
    // The loop works by reference on the copy passed in and swaps one character for one space, so
    // the length stays the same. An escape character between "a" and "b" gives "a b", while tab,
    // line feed and carriage return are kept, as XML allows them.
    for (QChar& c : text)
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') c = u' ';
    return text;
}

// Turns rows that arrive in any order into output in the order of `names`. The calls go begin(),
// then add() for each row, then end(), since begin() opens the JSON object and array that end()
// closes. JUnit rows are only gathered until end(), because the totals stand in the opening tags.
class CheckPrinter {
  public:
    CheckPrinter(const Arguments& arguments, const QString& baseDir, QList<QByteArray> names)
        : arguments_(arguments), baseDir_(baseDir), names_(std::move(names)),
          progress_(!arguments.quiet && errorIsTerminal()) {
        for (qsizetype i = 0; i < names_.size(); ++i) {
            // Names must be unique. With a duplicate the later index would replace the earlier
            // one, no row would ever fill the earlier place, and add() would hold back all rows
            // after it.
            indexOf_.insert(names_[i], int(i));
            nameWidth_ = qMax(nameWidth_, fromCp1252(names_[i]).size());
        }
        // Six is the length of "ENGINE", so short names do not make the column narrower than its
        // heading.
        nameWidth_ = qMax(nameWidth_, qsizetype(6));
    }

    void begin() {
        switch (arguments_.format) {
        case Format::Json:
            printOut(QStringLiteral("{\n    \"workspace\": %1,\n    \"engines\": [")
                         .arg(jsonString(baseDir_)));
            break;
        case Format::Csv:
            printOut(csvText({{"Engine", "Verdict", "Details", "Time (ms)"}}));
            break;
        case Format::Text:
            if (!arguments_.quiet)
                printOut(QStringLiteral("ENGINE").leftJustified(nameWidth_ + 2) +
                         QStringLiteral("VERDICT      TIME ms  DETAILS\n"));
            break;
        case Format::Junit:
            break;
        }
        showProgress();
    }

    void add(const EngineCheckRow& row) {
        // A row for a name that was not asked for is dropped before it is counted.
        const int index = indexOf_.value(row.engine, -1);
        if (index < 0) return;
        // The verdict's integer value is the index here and wherever counts are read, so the
        // values must stay within the array's five places.
        ++counts_[int(row.verdict)];
        ++done_;
        if (arguments_.format == Format::Junit) {
            junitRows_.append(row);
        } else {
            waiting_.insert(index, row);
            // The progress line has no line end, so it is wiped first; otherwise a row would be
            // printed behind it on a terminal.
            clearProgress();
            // The map is sorted by index, so its first key is the earliest row held. With A, B and
            // C asked for and C in first, key 2 is not next_ 0 and nothing prints. A then prints
            // and moves next_ to 1; B prints, and C right after it, leaving next_ at 3.
            while (!waiting_.isEmpty() && waiting_.firstKey() == next_) {
                print(waiting_.first());
                waiting_.erase(waiting_.begin());
                ++next_;
            }
        }
        showProgress();
    }

    void end(qint64 elapsedMs) {
        clearProgress();
        switch (arguments_.format) {
        case Format::Json: {
            // The total is the number of rows received, not of names asked for, so it agrees with
            // the counts beside it.
            QJsonObject summary{{"total", done_}};
            // The keys are written out here, apart from verdictText(), so that scripts can rely on
            // them. Verdicts with a count of 0 are listed too, unlike in summaryLine().
            for (const auto& [verdict, key] : {std::pair{CheckVerdict::Ok, "ok"},
                                               {CheckVerdict::Changed, "changed"},
                                               {CheckVerdict::Unreachable, "unreachable"},
                                               {CheckVerdict::NoAddPage, "noAddPage"},
                                               {CheckVerdict::Unreadable, "cannotRead"}})
                summary.insert(QLatin1String(key), counts_[int(verdict)]);
            printOut(
                QStringLiteral("%1    ],\n    \"summary\": %2\n}\n")
                    .arg(done_ ? QStringLiteral("\n") : QString(),
                         QString::fromUtf8(QJsonDocument(summary).toJson(QJsonDocument::Compact))));
            break;
        }
        case Format::Junit:
            printJunit(elapsedMs);
            break;
        case Format::Text:
            if (!arguments_.quiet) printOut(summaryLine());
            break;
        case Format::Csv:
            break;
        }
    }

    bool allWell() const {
        return counts_[int(CheckVerdict::Changed)] + counts_[int(CheckVerdict::Unreachable)] +
                   counts_[int(CheckVerdict::Unreadable)] ==
               0;
    }

  private:
    // QJsonDocument takes only an array or an object at the top, so the text goes in as an array
    // of one, and the brackets are cut off again: ["a"] becomes "a", with quotes and escapes done.
    static QString jsonString(const QString& text) {
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(array.mid(1, array.size() - 2));
    }

    void print(const EngineCheckRow& row) {
        const QString name = fromCp1252(row.engine);
        // A negative time means none was measured: empty in text and CSV, null in JSON, 0.000 in
        // JUnit.
        const QString time = row.ms < 0 ? QString() : QString::number(row.ms);
        switch (arguments_.format) {
        case Format::Json: {
            const QJsonObject object{{"name", name},
                                     {"verdict", verdictText(row.verdict)},
                                     {"details", row.details},
                                     {"ms", row.ms < 0 ? QJsonValue() : QJsonValue(row.ms)}};
            // The comma goes before each row but the first, because no row knows whether another
            // will follow.
            printOut((printed_ ? ",\n        " : "\n        ") +
                     QJsonDocument(object).toJson(QJsonDocument::Compact));
            break;
        }
        case Format::Csv:
            // The byte-order mark opens the whole text, before the header only.
            printOut(csvText({{name, verdictText(row.verdict), row.details, time}})
                         .sliced(qsizetype(sizeof(ByteOrderMark) - 1)));
            break;
        default:
            // Quiet text output skips the row but leaves only the switch, so add() still moves on
            // to the next index.
            if (arguments_.quiet && !needsAttention(row.verdict)) break;
            // alignedRows() sees a single row here and cannot know the other widths, so the cells
            // are padded first: the name to nameWidth_, the verdict to 11, the time to 7. The
            // heading in begin() uses the same widths plus two spaces between columns.
            printOut(alignedRows(
                {{name.leftJustified(nameWidth_), verdictText(row.verdict).leftJustified(11),
                  time.rightJustified(7), row.details}}));
        }
        printed_ = true;
        // Output to a pipe or a file is buffered in blocks; flushing lets a reader see each row
        // when it is printed.
        std::fflush(stdout);
    }

    QString summaryLine() const {
        QStringList parts;
        for (const CheckVerdict verdict :
             {CheckVerdict::Ok, CheckVerdict::Changed, CheckVerdict::Unreachable,
              CheckVerdict::NoAddPage, CheckVerdict::Unreadable})
            if (counts_[int(verdict)])
                parts.append(
                    QStringLiteral("%1 %2").arg(counts_[int(verdict)]).arg(verdictText(verdict)));
        return QStringLiteral("Done: %1 engines checked%2\n")
            .arg(done_)
            .arg(parts.isEmpty() ? QString() : QStringLiteral(": ") + parts.join(", "));
    }

    void printJunit(qint64 elapsedMs) {
        // In the catalogue's order, as every other format.
        std::sort(junitRows_.begin(), junitRows_.end(),
                  [this](const EngineCheckRow& a, const EngineCheckRow& b) {
                      return indexOf_.value(a.engine) < indexOf_.value(b.engine);
                  });
        const int failures = counts_[int(CheckVerdict::Changed)];
        const int errors =
            counts_[int(CheckVerdict::Unreachable)] + counts_[int(CheckVerdict::Unreadable)];
        const int skipped = counts_[int(CheckVerdict::NoAddPage)];
        QByteArray xml;
        QXmlStreamWriter writer(&xml);
        writer.setAutoFormatting(true);
        writer.writeStartDocument();
        // Attributes can only be written straight after their start element, so this runs before
        // any child is opened. Both levels get the same figures because there is one suite.
        auto counts = [&] {
            writer.writeAttribute("tests", QString::number(done_));
            writer.writeAttribute("failures", QString::number(failures));
            writer.writeAttribute("errors", QString::number(errors));
            writer.writeAttribute("skipped", QString::number(skipped));
            writer.writeAttribute("time", QString::number(elapsedMs / 1000.0, 'f', 3));
        };
        writer.writeStartElement("testsuites");
        writer.writeAttribute("name", "engbldr-cli check");
        counts();
        writer.writeStartElement("testsuite");
        writer.writeAttribute("name", "Check All Engines");
        counts();
        for (const EngineCheckRow& row : junitRows_) {
            writer.writeStartElement("testcase");
            writer.writeAttribute("classname", "engines");
            writer.writeAttribute("name", xmlSafe(fromCp1252(row.engine)));
            // Without the lower limit a time of -1 would come out as "-0.001"; it is written as
            // "0.000", and 1234 as "1.234".
            writer.writeAttribute("time",
                                  QString::number(qMax<qint64>(row.ms, 0) / 1000.0, 'f', 3));
            const QString details = xmlSafe(row.details);
            switch (row.verdict) {
            case CheckVerdict::Ok:
                break;
            case CheckVerdict::Changed:
                writer.writeStartElement("failure");
                writer.writeAttribute("type", verdictText(row.verdict));
                writer.writeAttribute("message", details);
                writer.writeCharacters(details);
                writer.writeEndElement();
                break;
            case CheckVerdict::Unreachable:
            case CheckVerdict::Unreadable:
                writer.writeStartElement("error");
                writer.writeAttribute("type", verdictText(row.verdict));
                writer.writeAttribute("message", details);
                writer.writeCharacters(details);
                writer.writeEndElement();
                break;
            case CheckVerdict::NoAddPage:
                writer.writeStartElement("skipped");
                writer.writeAttribute("message", details);
                writer.writeEndElement();
                break;
            }
            writer.writeEndElement();
        }
        // This also closes the testsuite and testsuites elements, which are still open.
        writer.writeEndDocument();
        printOut(xml);
    }

    void showProgress() {
        if (!progress_) return;
        // The carriage return writes over the previous count, and since done_ only grows, no old
        // digit is left at the end.
        printError(QStringLiteral("\rChecking: %1 of %2 engines").arg(done_).arg(names_.size()));
    }
    void clearProgress() {
        if (progress_) printError(QStringLiteral("\r\x1b[K"));
    }

    // A reference, not a copy: the arguments have to outlive the printer.
    const Arguments& arguments_;
    QString baseDir_;
    QList<QByteArray> names_;
    QHash<QByteArray, int> indexOf_;
    qsizetype nameWidth_ = 0;
    bool progress_;
    QMap<int, EngineCheckRow> waiting_; // rows that came before an earlier engine's
    // Every index below this one has been handled, and waiting_ holds only indexes from here on.
    int next_ = 0;
    int done_ = 0;
    bool printed_ = false;
    int counts_[5] = {};
    QList<EngineCheckRow> junitRows_;
};

} // namespace

int runCheck(const Arguments& arguments, const QString& baseDir) {
    const CatalogueRead catalogue = readCatalogue(baseDir);
    if (!catalogue.error.isEmpty()) {
        printError(QStringLiteral("engbldr-cli: %1\n").arg(catalogue.error));
        return WorkspaceUnreadable;
    }
    // The order of this list becomes the order of the output: the catalogue's when no name is
    // given, otherwise the order typed.
    QList<QByteArray> names;
    if (arguments.names.isEmpty()) {
        names = catalogue.entries;
    } else {
        // A name that is neither in the catalogue nor a definition file is a typing error.
        for (const QString& given : arguments.names) {
            const std::optional<QByteArray> name = toCp1252(given);
            if (!name) {
                // No file can hold the name: it names nothing, as the window says.
                printError(QStringLiteral("engbldr-cli: %1\n")
                               .arg(unencodableEngineNameMessage(given)));
                return BadUsage;
            }
            if (!catalogue.entries.contains(*name) &&
                !QFileInfo::exists(definitionPath(baseDir, *name))) {
                printError(
                    usageError(Command::Check, QStringLiteral("there is no engine named '%1' in %2")
                                                   .arg(given, QDir::toNativeSeparators(baseDir))));
                return BadUsage;
            }
            names.append(*name);
        }
    }
    // Each once, as the check takes them.
    QList<QByteArray> unique;
    {
        // The set only answers whether a name was seen; the list keeps the order, so B, A, B
        // becomes B, A.
        QSet<QByteArray> seen;
        for (const QByteArray& name : names)
            if (!seen.contains(name)) {
                seen.insert(name);
                unique.append(name);
            }
    }

    // Declared before the check because the check's slot holds a reference to it: locals are
    // destroyed in reverse, so the printer goes last.
    CheckPrinter printer(arguments, baseDir, unique);
    EngineCheck check;
    QObject::connect(&check, &EngineCheck::checked, &check,
                     [&printer](const EngineCheckRow& row) { printer.add(row); });
    // Queued, because exit() does nothing before exec() runs. If the check finished inside
    // start(), a direct call would be lost and the event loop would never end.
    QObject::connect(
        &check, &EngineCheck::finished, &check, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    printer.begin();
    check.start(baseDir, unique);
    QCoreApplication::exec();
    printer.end(clock.elapsed());
    // An engine without an add page does not spoil the result; the exit code comes from the
    // counts, not from exec().
    return printer.allWell() ? AllWell : Failed;
}

} // namespace Cli
