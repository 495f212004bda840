// test: Test Engine as the window runs it, through the same run, for a saved engine and a
// site of the store; nothing is saved. --dry-run forms the same request and sends nothing.
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/workspace.h"
#include "files/atomicwrite.h"
#include "files/cp1252.h"
#include "files/csvtext.h"
#include "net/httpclient.h"
#include "sites/lprofile.h"
#include "sites/sitestore.h"
#include "testrun/curlcommand.h"
#include "testrun/enginetest.h"
#include "testrun/exchangetext.h"
#include "testrun/testrequest.h"

namespace Cli {

namespace {

// What the test did, whether it ran or was only planned.
struct Outcome {
    // Both a real run and a dry run end up in this shape, so that runTest needs only one set of
    // report code.
    QString method;
    QString url;
    QString failure; // empty when the test went well
    // The last one supplies the status, the reply size and the place of a failure in the report.
    QList<RequestRecord> requests;
    QByteArray reply; // the submission's reply body
    QByteArray contentType;
};

QString methodName(HttpClient::Method method) {
    return method == HttpClient::Method::Post ? QStringLiteral("POST") : QStringLiteral("GET");
}

// The request the plan sends, as far as it is known before anything goes out: its line,
// the client's own agent, the form's content type and the body. The client adds Host,
// Accept, Connection and Content-Length as it sends.
QByteArray plannedRequest(const TestPlan& plan) {
    QByteArray target =
        plan.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/')) target.prepend('/');
    QByteArray request = methodName(plan.method).toLatin1() + ' ' + target + " HTTP/1.1\r\n";
    request += "User-Agent: " + HttpClient::UserAgent + "\r\n";
    // Only a POST has a body to describe; the fields of a GET are already in the target's query.
    if (plan.method == HttpClient::Method::Post)
        request += "Content-Type: " + HttpClient::FormContentType + "\r\n";
    request += "\r\n";
    if (plan.method == HttpClient::Method::Post) request += plan.body;
    return request;
}

// Why a plan sends nothing, or empty when it sends.
QString nothingSent(const TestPlan& plan) {
    switch (plan.step) {
    case TestPlan::Step::Send:
        return {};
    case TestPlan::Step::NothingToSend:
        return QStringLiteral("Nothing was sent: the site has no address.");
    case TestPlan::Step::UnknownMethod:
        return QStringLiteral("Nothing was sent: the method is neither POST nor GET.");
    default:
        return plan.message;
    }
}

// Runs the test to its end by turning the event loop and gathers what its signals report. The test
// gets pointers to sites and record, so both have to live as long as this call; the record is not
// const, so the caller should not count on finding it unchanged.
Outcome runForReal(const QString& baseDir, const Tsiteload& sites, Tform1& record,
                   const EngineTest::Input& input) {
    EngineTest test({baseDir, &sites, &record});
    Outcome outcome;
    bool ended = false;
    QObject::connect(&test, &EngineTest::failed, &test,
                     [&](const QString& message) { outcome.failure = message; });
    // If no reply arrives, the body and the content type stay empty.
    QObject::connect(&test, &EngineTest::replyReady, &test,
                     [&](const QByteArray& body, const QByteArray& contentType, const QUrl&) {
                         outcome.reply = body;
                         outcome.contentType = contentType;
                     });
    // A failure follows the end of its request: the loop ends once both are in.
    QObject::connect(&test, &EngineTest::finished, &test, [&] {
        ended = true;
        QMetaObject::invokeMethod(
            &test, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    // A stop means that the test never got going, so its message becomes the failure and the event
    // loop must not be entered: nothing would end it.
    if (std::optional<TestStop> stop = test.start(input)) {
        outcome.failure = stop->message;
        return outcome;
    }
    // A test may finish inside start(). It may then no longer be running, but its queued exit
    // still waits, and ended makes sure the loop runs to deliver it along with a failure that
    // follows.
    if (test.isRunning() || ended) QCoreApplication::exec();
    // The requests are copied out because the test, and its history with it, is destroyed on
    // return. With no recorded test the list stays empty, which runTest takes as nothing sent.
    if (const TestRecord* record =
            test.history().tests().isEmpty() ? nullptr : &test.history().tests().last())
        outcome.requests = record->requests;
    return outcome;
}

QJsonValue orNull(const QString& text) {
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// The first line of the reply's head, cut before its line break: "HTTP/1.1 200 OK" from a head
// that goes on with its fields.
QString statusLine(const RequestRecord& request) {
    const QByteArray head = request.exchange.replyHead;
    return QString::fromLatin1(head.left(head.indexOf('\r')));
}

} // namespace

int runTest(const Arguments& arguments, const QString& baseDir) {
    const QString engineName = arguments.names.first();
    const std::optional<QByteArray> name = toCp1252(engineName);
    const NamedEngine read =
        readNamedEngine(baseDir, name.value_or(toCp1252Lossy(arguments.names.first())));
    if (!read.engine) {
        if (read.missing) {
            printError(usageError(Command::Test, read.error));
            return BadUsage;
        }
        printError(QStringLiteral("engbldr-cli: %1\n").arg(read.error));
        return Failed;
    }
    // The site as typed into the window's site box: a profile's name, or an address the
    // store maps to one.
    const std::optional<QByteArray> site = toCp1252(arguments.site);
    if (!site || (readProfileList(baseDir).names.indexOf(arguments.site) < 0 &&
                  profileForSite(baseDir, *site).isEmpty())) {
        printError(
            usageError(Command::Test, QStringLiteral("there is no site '%1' in %2")
                                          .arg(arguments.site,
                                               QDir::toNativeSeparators(sitesDirectory(baseDir)))));
        return BadUsage;
    }
    // As the site box does when the site is typed or picked, then as Test Engine does.
    const Tsiteload sites(baseDir);
    Tform1 record;
    sites.loadProfile(*site, record);
    const EngineTest::Input input{arguments.site, engineName, text(read.engine->method),
                                  text(read.engine->action)};

    // The plan on a copy of the record, which planning fills with placeholders.
    Tform1 planned = record;
    sites.resolvePickedSite(*site, planned);
    TestPlan plan =
        planTestRequest(baseDir, engineName, planned, read.engine->method, input.action);

    Outcome outcome;
    outcome.method = methodName(plan.method);
    outcome.url = plan.url.toString();
    if (arguments.dryRun) {
        outcome.failure = nothingSent(plan);
        if (outcome.failure.isEmpty()) {
            RequestRecord request;
            request.step = QStringLiteral("Submission");
            request.url = plan.url;
            request.formCharset = plan.options.charset;
            request.exchange.request = plannedRequest(plan);
            outcome.requests.append(request);
        }
    } else {
        outcome = runForReal(baseDir, sites, record, input);
        if (outcome.failure.isEmpty() && outcome.requests.isEmpty())
            outcome.failure = nothingSent(plan);
        outcome.method = methodName(plan.method);
        outcome.url = plan.url.toString();
    }
    const RequestRecord* last = outcome.requests.isEmpty() ? nullptr : &outcome.requests.last();
    const bool replied = !arguments.dryRun && last && last->exchange.status > 0;

    if (!arguments.replyFile.isEmpty() && replied &&
        !writeWholeFile(arguments.replyFile, last->body.bytes())) {
        printError(QStringLiteral("engbldr-cli: Unable to write to %1\n")
                       .arg(QDir::toNativeSeparators(arguments.replyFile)));
        return Failed;
    }

    switch (arguments.format) {
    case Format::Json: {
        QJsonArray requests;
        for (const RequestRecord& request : outcome.requests)
            requests.append(QJsonObject{
                {"step", request.step},
                {"url", request.url.toString()},
                {"request", QString::fromLatin1(request.exchange.request)},
                {"curl", QString::fromLatin1(curlCommand(request.url, request.exchange.request))},
                {"status",
                 request.exchange.status > 0 ? QJsonValue(request.exchange.status) : QJsonValue()},
                {"replyHead", QString::fromLatin1(request.exchange.replyHead)},
                {"replyBytes", request.body.size()},
                {"failure", orNull(request.failure)}});
        printOut(
            jsonText({{"engine", engineName},
                      {"site", arguments.site},
                      {"dryRun", arguments.dryRun},
                      {"method", outcome.method},
                      {"url", outcome.url},
                      {"status", replied ? QJsonValue(last->exchange.status) : QJsonValue()},
                      {"statusLine", replied ? QJsonValue(statusLine(*last)) : QJsonValue()},
                      {"replyBytes", replied ? QJsonValue(last->body.size()) : QJsonValue()},
                      {"contentType", replied ? QJsonValue(QString::fromLatin1(outcome.contentType))
                                              : QJsonValue()},
                      {"failure", orNull(outcome.failure)},
                      {"requests", requests}}));
        break;
    }
    case Format::Csv:
        printOut(
            csvText({{"Engine", "Site", "Method", "Address", "Status", "Reply bytes", "Failure"},
                     {engineName, arguments.site, outcome.method, outcome.url,
                      replied ? QString::number(last->exchange.status) : QString(),
                      replied ? QString::number(last->body.size()) : QString(), outcome.failure}}));
        break;
    default: {
        QList<QStringList> rows{{"Engine:", engineName}, {"Site:", arguments.site}};
        if (!outcome.url.isEmpty()) rows.append({"Request:", outcome.method + u' ' + outcome.url});
        if (replied) {
            rows.append({"Status:", statusLine(*last)});
            rows.append({"Reply:", QStringLiteral("%1 bytes%2")
                                       .arg(last->body.size())
                                       .arg(outcome.contentType.isEmpty()
                                                ? QString()
                                                : QStringLiteral(", ") +
                                                      QString::fromLatin1(outcome.contentType))});
        }
        if (!outcome.failure.isEmpty()) {
            rows.append({"Failed:", outcome.failure});
            if (last && !last->failure.isEmpty() && !arguments.dryRun)
                rows.append(
                    {"Where:", QStringLiteral("%1, while %2")
                                   .arg(last->step, stageName(failedStage(last->exchange)))});
        }
        QString out;
        if (!arguments.quiet || !outcome.failure.isEmpty()) out = alignedRows(rows);
        if (arguments.dryRun && last) {
            if (plan.options.openAddPageFirst)
                out += QStringLiteral(
                    "\nThe test opens the add page first: its cookies and the values of the "
                    "fields fetched fresh take the place of these.\n");
            out += QStringLiteral("\nThe request (the client adds Host, Accept, Connection and "
                                  "Content-Length):\n") +
                   QString::fromLatin1(last->exchange.request)
                       .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            out += QStringLiteral("\n\nFields:\n");
            QList<QStringList> fields;
            const QByteArray encoded = plan.method == HttpClient::Method::Post
                                           ? plan.body
                                           : plan.url.query(QUrl::FullyEncoded).toLatin1();
            for (const auto& [fieldName, value] : decodeFormPairs(encoded, plan.options.charset))
                fields.append({QString(), fieldName, value});
            out += alignedRows(fields);
            out += QStringLiteral("\ncurl:\n") +
                   QString::fromLatin1(curlCommand(last->url, last->exchange.request)) + u'\n';
        } else if (arguments.exchange) {
            for (const RequestRecord& request : outcome.requests)
                out += QStringLiteral("\n== %1 ==\n").arg(request.step) + exchangeText(request);
            if (!out.endsWith(u'\n')) out += u'\n';
        }
        printOut(out);
    }
    }
    return outcome.failure.isEmpty() ? AllWell : Failed;
}

} // namespace Cli
