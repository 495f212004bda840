/*
 * Carries out one engine test as a chain of network steps linked by signals, so start() returns
 * while the requests are still under way. The plan decides the path: the submission is sent at
 * once, or the add page is fetched first and its form supplies fresh values and cookies. Both
 * paths meet in send(), and the reply ends in replyComplete(). The plan, the cookie jar and the
 * reply buffer are shared by all steps, which is why one run handles a single test at a time. Each
 * request is opened in the history before it starts and filled in when it ends, always as the last
 * one of the current test.
 */
#include "cli/enginerun.h"

#include <QDateTime>

#include "files/cp1252.h"
#include "net/httpclient.h"
#include "net/pagefetch.h"
#include "sites/lprofile.h"
#include "testrun/sessionstep.h"

namespace Cli {

namespace {

// Redirects that engines answer a good submission with: no error for the user.
bool isSilentRedirect(const QString& message) {
    // The whole message is compared, so a 302 with any other wording is still reported.
    return message == QLatin1String("151: 302 Found") ||
           message == QLatin1String("151: 302 Moved Temporarily") ||
           message == QLatin1String("151: 302 Document Found");
}

const QString SubmissionStep = QStringLiteral("Submission");
const QString AddPageStep = QStringLiteral("Opening the add page");
const QString AddPageFailure = QStringLiteral("Opening the add page: ");

} // namespace

EngineRun::EngineRun(const Setup& setup, QObject* parent)
    : QObject(parent), setup_(setup), client_(new HttpClient(this)), addPage_(new PageFetch(this)) {
    // The add page's record must be filled before going on, because submitting appends a new
    // record and endRequest() writes to the last one.
    connect(addPage_, &PageFetch::fetched, this, [this] {
        endRequest(addPage_->client(), addPage_->page().body);
        submitThroughAddPage();
    });
    connect(addPage_, &PageFetch::failed, this, [this](const QString& message) {
        endRequest(addPage_->client(), addPage_->page().body);
        endStep();
        reportFailure(AddPageFailure + message);
    });
    connect(client_, &HttpClient::dataReceived, this,
            [this](const QByteArray& piece) { buffer_ += piece; });
    connect(client_, &HttpClient::finished, this, &EngineRun::replyComplete);
    connect(client_, &HttpClient::failed, this, &EngineRun::reportFailure);
}

EngineRun::~EngineRun() = default;

std::optional<TestStop> EngineRun::start(const Input& input) {
    // A call during a run changes nothing and returns the same empty value as a started test;
    // isRunning() tells them apart beforehand.
    if (running_) return std::nullopt;
    buffer_.clear();
    // A site name that cannot be encoded leaves the record as it was.
    if (const std::optional<QByteArray> siteText = toCp1252(input.site))
        setup_.sites->resolvePickedSite(*siteText, *setup_.record);
    plan_ = planTestRequest(setup_.baseDir, input.engineName, *setup_.record,
                            toCp1252Lossy(input.method), input.action);
    const QUrl action = plan_.url.isEmpty() ? QUrl(input.action) : plan_.url;
    if (plan_.step == TestPlan::Step::Send || plan_.step == TestPlan::Step::Unreachable)
        history_.begin({input.engineName, input.site, QDateTime::currentDateTime(), action, {}});
    switch (plan_.step) {
    case TestPlan::Step::Error:
        return TestStop{plan_.message, true};
    case TestPlan::Step::FileMissing:
        return TestStop{plan_.message};
    case TestPlan::Step::NothingToSend:
        return std::nullopt;
    case TestPlan::Step::UnknownMethod:
        endStep();
        return std::nullopt;
    case TestPlan::Step::Unreachable:
        // The request never goes out, but it is recorded so that reportFailure() has an entry to
        // put the message in.
        beginRequest(SubmissionStep, action, plan_.options.charset);
        endStep();
        reportFailure(plan_.message);
        return std::nullopt;
    case TestPlan::Step::Send:
        // Cookies of the previous test must not reach this one.
        jar_ = {};
        if (plan_.options.openAddPageFirst)
            openAddPage();
        else
            send();
        return std::nullopt;
    }
    return std::nullopt;
}

void EngineRun::openAddPage() {
    // Checked before running_ is set and before a request is recorded, so a bad address reaches
    // the user through failed() but leaves no request in the history.
    if (const QString problem = PageFetch::unusableAddress(plan_.addPage); !problem.isEmpty()) {
        endStep();
        reportFailure(AddPageFailure + problem);
        return;
    }
    running_ = true;
    const QUrl addPage(plan_.addPage.trimmed(), QUrl::StrictMode);
    beginRequest(AddPageStep, addPage);
    addPage_->start(addPage, &jar_);
}

void EngineRun::submitThroughAddPage() {
    const PageFetch::Page& page = addPage_->page();
    const PageReading reading = readPage(page.body, page.contentType, page.address);
    const int form = formForAction(reading, plan_.action);
    // The page itself arrived, so its record is complete; the failure is added to that same
    // record, the last one, as no submission was opened.
    if (form < 0) {
        endStep();
        reportFailure(AddPageFailure +
                      QStringLiteral("there is no form on %1").arg(page.address.toString()));
        return;
    }
    // Fills the plan's own fields and returns the names the form lacks; a single missing one stops
    // the submission.
    const QStringList missing =
        takeFreshValues(plan_.fields, reading.forms[form], plan_.options.freshFields);
    if (!missing.isEmpty()) {
        endStep();
        reportFailure(
            AddPageFailure +
            QStringLiteral("its form has no field %1").arg(missing.join(QStringLiteral(", "))));
        return;
    }
    // Has to come after the fresh values are in the plan, and before the plan's address is used to
    // choose cookies.
    formRequest(plan_);
    QList<QPair<QByteArray, QByteArray>> headers{{"Referer", page.address.toEncoded()}};
    // The jar was filled while the add page was fetched. With no cookie for this address the
    // header is left out rather than sent empty.
    if (const QByteArray cookies = jar_.headerFor(plan_.url); !cookies.isEmpty())
        headers.prepend({"Cookie", cookies});
    send(headers);
}

void EngineRun::send(const QList<QPair<QByteArray, QByteArray>>& headers) {
    running_ = true;
    beginRequest(SubmissionStep, plan_.url, plan_.options.charset);
    client_->start(plan_.method, plan_.url, plan_.body, headers);
}

void EngineRun::beginRequest(const QString& step, const QUrl& url, const QByteArray& formCharset) {
    if (TestRecord* test = history_.current()) {
        RequestRecord request;
        request.step = step;
        request.url = url;
        request.formCharset = formCharset;
        test->requests.append(request);
    }
}

void EngineRun::endRequest(const HttpClient* client, const QByteArray& body) {
    TestRecord* test = history_.current();
    if (!test || test->requests.isEmpty()) return;
    RequestRecord& request = test->requests.last();
    request.exchange = client->exchange();
    request.body = body;
}

void EngineRun::replyComplete() {
    endRequest(client_, buffer_);
    // The reply is recorded before this signal and the run ends after it, so a slot finds the
    // history complete and isRunning() still true.
    emit replyReady(buffer_, client_->replyContentType(), plan_.url);
    endStep();
}

void EngineRun::reportFailure(const QString& message) {
    // The first failure of a request is kept. A silent redirect is recorded here too, though it is
    // not signalled.
    if (TestRecord* test = history_.current();
        test && !test->requests.isEmpty() && test->requests.last().failure.isEmpty())
        test->requests.last().failure = message;
    if (!isSilentRedirect(message)) emit failed(message);
}

void EngineRun::endStep() {
    // Cleared before the signal, so that a slot asking isRunning() gets false.
    running_ = false;
    emit finished();
}

} // namespace Cli
