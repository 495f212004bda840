#include "testrun/enginetest.h"

#include <QDateTime>

#include "files/cp1252.h"
#include "net/addresses.h"
#include "net/httpclient.h"
#include "net/pagefetch.h"
#include "sites/lprofile.h"
#include "testrun/sessionstep.h"

namespace {

// Redirects that engines answer a good submission with: no error for the user.
bool isSilentRedirect(const QString& message) {
    return message == QLatin1String("151: 302 Found") ||
           message == QLatin1String("151: 302 Moved Temporarily") ||
           message == QLatin1String("151: 302 Document Found");
}

const QString SubmissionStep = QStringLiteral("Submission");
const QString AddPageStep = QStringLiteral("Opening the add page");
const QString AddPageFailure = QStringLiteral("Opening the add page: ");

} // namespace

EngineTest::EngineTest(const Setup& setup, QObject* parent)
    : QObject(parent), setup_(setup), client_(new HttpClient(this)), addPage_(new PageFetch(this)),
      history_(TestHistory::DefaultLimit, setup.replyFolder) {
    setObjectName(QStringLiteral("engineTest"));
    connect(addPage_, &PageFetch::fetched, this, [this] {
        endRequest(addPage_->client(), addPage_->page().body);
        submitThroughAddPage();
    });
    connect(addPage_, &PageFetch::failed, this, [this](const QString& message) {
        endRequest(addPage_->client(), addPage_->page().body);
        endStep();
        reportFailure(AddPageFailure + message);
    });
    client_->setCookieJar(&jar_);
    connect(client_, &HttpClient::dataReceived, this, &EngineTest::appendReplyPiece);
    connect(client_, &HttpClient::finished, this, &EngineTest::replyComplete);
    connect(client_, &HttpClient::failed, this, &EngineTest::reportFailure);
}

EngineTest::~EngineTest() = default;

void EngineTest::setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes) {
    client_->setLimitsForTests(idleTimeoutMs, maxReplyBytes);
    addPage_->client()->setLimitsForTests(idleTimeoutMs, maxReplyBytes);
}

std::optional<TestStop> EngineTest::check(const Input& input) const {
    if (input.site.isEmpty())
        return TestStop{
            QStringLiteral("You must first select a site to submit to this test engine.")};
    return checkEngineSaved(setup_.baseDir, toCp1252(input.engineName));
}

std::optional<TestStop> EngineTest::start(const Input& input) {
    // The buttons are idle while a request runs; a click that slips through changes nothing.
    if (running_) return std::nullopt;
    buffer_.clear();

    // The same rule as the site box's own load: a text that Windows-1252 cannot hold names
    // no site, where a stand-in such as "?" could name another one.
    if (const std::optional<QByteArray> siteText = toCp1252(input.site))
        setup_.sites->resolvePickedSite(*siteText, *setup_.record);
    plan_ = planTestRequest(setup_.baseDir, input.engineName, *setup_.record,
                            toCp1252Lossy(input.method), input.action);
    typedAction_ = input.action;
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
        // Nothing is sent: the light goes on and off again.
        emit sending();
        endStep();
        return std::nullopt;
    case TestPlan::Step::Unreachable:
        beginRequest(SubmissionStep, action, plan_.options.charset);
        emit sending();
        endStep();
        reportFailure(plan_.message);
        return std::nullopt;
    case TestPlan::Step::Send:
        // Every test starts without cookies: none outlives the test that got it.
        jar_ = {};
        if (plan_.options.openAddPageFirst)
            openAddPage();
        else
            send();
        return std::nullopt;
    }
    return std::nullopt;
}

void EngineTest::openAddPage() {
    emit sending();
    if (const QString problem = PageFetch::unusableAddress(plan_.addPage); !problem.isEmpty()) {
        endStep();
        reportFailure(AddPageFailure + problem);
        return;
    }
    setRunning(true);
    const QUrl addPage(plan_.addPage.trimmed(), QUrl::StrictMode);
    beginRequest(AddPageStep, addPage);
    addPage_->start(addPage, &jar_);
}

void EngineTest::submitThroughAddPage() {
    const PageFetch::Page& page = addPage_->page();
    const PageReading reading = readPage(page.body, page.contentType, page.address);
    const int form = formForAction(reading, plan_.action);
    if (form < 0) {
        endStep();
        reportFailure(AddPageFailure +
                      QStringLiteral("there is no form on %1").arg(page.address.toString()));
        return;
    }
    const QStringList missing =
        takeFreshValues(plan_.fields, reading.forms[form], plan_.options.freshFields);
    if (!missing.isEmpty()) {
        endStep();
        reportFailure(
            AddPageFailure +
            QStringLiteral("its form has no field %1").arg(missing.join(QStringLiteral(", "))));
        return;
    }
    formRequest(plan_);
    // The cookies go with it from the jar the add page filled.
    send({{"Referer", refererFor(page.address)}});
}

void EngineTest::send(const QList<QPair<QByteArray, QByteArray>>& headers) {
    emit sending();
    // Room for the largest reply at once: growing a large buffer step by step copies it
    // each time, holding up the window. Pages not yet written take no memory.
    buffer_.reserve(client_->maxReplyBytes());
    setRunning(true);
    beginRequest(SubmissionStep, plan_.url, plan_.options.charset);
    // The action as typed, its "%" escapes untouched; a GET's fields in place of its query.
    QByteArray address = wireAddress(typedAction_.trimmed());
    if (plan_.method == HttpClient::Method::Get) {
        if (const qsizetype query = address.indexOf('?'); query >= 0) address.truncate(query);
        address += '?' + plan_.url.query(QUrl::FullyEncoded).toLatin1();
    }
    client_->start(plan_.method, address, plan_.body, headers);
}

void EngineTest::cancel() {
    if (!running_) return;
    addPage_->cancel();
    client_->cancel();
    keepReply();
    endRequest(client_, buffer_);
    noteRequestFailure(QStringLiteral("Cancelled by the user"));
    endStep();
}

void EngineTest::beginRequest(const QString& step, const QUrl& url, const QByteArray& formCharset) {
    if (TestRecord* test = history_.current()) {
        RequestRecord request;
        request.step = step;
        request.url = url;
        request.formCharset = formCharset;
        test->requests.append(request);
    }
    emit historyChanged();
}

void EngineTest::endRequest(const HttpClient* client, const QByteArray& body) {
    TestRecord* test = history_.current();
    if (!test || test->requests.isEmpty()) return;
    RequestRecord& request = test->requests.last();
    request.exchange = client->exchange();
    // Shared, not copied: the body is whole, and a new test starts a buffer of its own.
    request.body = body;
    emit historyChanged();
}

void EngineTest::noteRequestFailure(const QString& message) {
    TestRecord* test = history_.current();
    if (!test || test->requests.isEmpty() || !test->requests.last().failure.isEmpty()) return;
    test->requests.last().failure = message;
    emit historyChanged();
}

void EngineTest::appendReplyPiece(const QByteArray& piece) {
    buffer_ += piece;
    emit progress(buffer_.size());
}

void EngineTest::keepReply() {
    // Gives back the room reserved for the largest reply; the bytes stay where they are.
    buffer_.squeeze();
}

void EngineTest::replyComplete() {
    keepReply();
    endRequest(client_, buffer_);
    // A reply with any status is shown; an error's message follows it.
    emit replyReady(buffer_, client_->replyContentType(), plan_.url);
    endStep();
}

void EngineTest::reportFailure(const QString& message) {
    noteRequestFailure(message);
    if (!isSilentRedirect(message)) emit failed(message);
}

void EngineTest::endStep() {
    setRunning(false);
    emit finished();
}

void EngineTest::setRunning(bool running) {
    if (running == running_) return;
    running_ = running;
    emit runningChanged(running);
}
