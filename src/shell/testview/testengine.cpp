#include "shell/testview/testengine.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QToolButton>

#include "files/cp1252.h"
#include "shell/editortexts.h"
#include "shell/guard.h"
#include "shell/messages.h"
#include "shell/testview/replyviewer.h"
#include "shell/statusled.h"
#include "net/addresses.h"
#include "net/httpclient.h"
#include "net/pagefetch.h"
#include "testrun/sessionstep.h"
#include "testrun/testrequest.h"

namespace {

// Redirects that engines answer a good submission with: no error for the user.
bool isSilentRedirect(const QString& message) {
    return message == QLatin1String("151: 302 Found") ||
           message == QLatin1String("151: 302 Moved Temporarily") ||
           message == QLatin1String("151: 302 Document Found");
}

const QString SubmissionStep = QStringLiteral("Submission");
const QString AddPageStep = QStringLiteral("Opening the add page");

} // namespace

EngineTest::EngineTest(const Editor& editor, const Controls& controls)
    : QObject(editor.window), editor_(editor), controls_(controls), client_(new HttpClient(this)),
      addPage_(new PageFetch(this)) {
    connect(addPage_, &PageFetch::fetched, this, [this] {
        endRequest(addPage_->client(), addPage_->page().body);
        guarded(editor_.window, [this] { submitThroughAddPage(); });
    });
    connect(addPage_, &PageFetch::failed, this, [this](const QString& message) {
        endRequest(addPage_->client(), addPage_->page().body);
        endStep();
        reportFailure(QStringLiteral("Opening the add page: ") + message);
    });
    setObjectName(QStringLiteral("engineTest"));
    client_->setCookieJar(&jar_);
    connect(client_, &HttpClient::dataReceived, this, &EngineTest::appendReplyPiece);
    connect(client_, &HttpClient::finished, this, &EngineTest::showReply);
    connect(client_, &HttpClient::failed, this, &EngineTest::reportFailure);
    setRunning(false);
}

EngineTest::~EngineTest() = default;

void EngineTest::setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes) {
    client_->setLimitsForTests(idleTimeoutMs, maxReplyBytes);
    addPage_->client()->setLimitsForTests(idleTimeoutMs, maxReplyBytes);
}

void EngineTest::testEngine() {
    // The buttons are idle while a request runs; a click that slips through changes nothing.
    if (running_) return;

    // The test's own checks are plain messages; the error box is for what goes wrong.
    const QString site = controls_.siteBox->currentText();
    if (site.isEmpty() || site == EditorTexts::SiteBoxPrompt) {
        Messages::show(editor_.window,
                       QStringLiteral("You must first select a site to submit to this test "
                                      "engine."));
        return;
    }
    if (std::optional<TestStop> stop =
            checkEngineSaved(editor_.baseDir, toCp1252(controls_.engineName->text()))) {
        if (stop->error) throw UserError(stop->message);
        Messages::show(editor_.window, stop->message);
        return;
    }
    // The test announces nothing of its save; a failed save is its own error.
    if (std::optional<QString> failure = editor_.save()) throw UserError(*failure);

    buffer_.clear();
    controls_.viewer->clearPage();
    controls_.led->setState(StatusLed::State::Off);
    Messages::show(editor_.window,
                   QStringLiteral("Make sure you have an internet connection established and "
                                  "then hit OK"));

    // The same rule as the site box's own load: a text that Windows-1252 cannot hold names
    // no site, where a stand-in such as "?" could name another one.
    if (const std::optional<QByteArray> siteText = toCp1252(controls_.siteBox->currentText()))
        editor_.sites->resolvePickedSite(*siteText, *editor_.record);
    plan_ =
        planTestRequest(editor_.baseDir, controls_.engineName->text(), *editor_.record,
                        toCp1252Lossy(controls_.method->currentText()), controls_.action->text());
    const TestPlan& plan = plan_;
    const QUrl action = plan.url.isEmpty() ? QUrl(controls_.action->text()) : plan.url;
    if (plan.step == TestPlan::Step::Send || plan.step == TestPlan::Step::Unreachable)
        history_.begin(
            {controls_.engineName->text(), site, QDateTime::currentDateTime(), action, {}});
    switch (plan.step) {
    case TestPlan::Step::Error:
        throw UserError(plan.message);
    case TestPlan::Step::FileMissing:
        Messages::show(editor_.window, plan.message);
        return;
    case TestPlan::Step::NothingToSend:
        return;
    case TestPlan::Step::UnknownMethod:
        // Nothing is sent: the light goes on and off again.
        controls_.led->setState(StatusLed::State::Sending);
        endStep();
        return;
    case TestPlan::Step::Unreachable:
        beginRequest(SubmissionStep, action, plan.options.charset);
        controls_.led->setState(StatusLed::State::Sending);
        endStep();
        reportFailure(plan.message);
        return;
    case TestPlan::Step::Send:
        // Every test starts without cookies: none outlives the test that got it.
        jar_ = {};
        if (plan.options.openAddPageFirst)
            openAddPage();
        else
            send(plan);
        return;
    }
}

void EngineTest::openAddPage() {
    controls_.led->setState(StatusLed::State::Sending);
    if (const QString problem = PageFetch::unusableAddress(plan_.addPage); !problem.isEmpty()) {
        endStep();
        reportFailure(QStringLiteral("Opening the add page: ") + problem);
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
        reportFailure(QStringLiteral("Opening the add page: there is no form on %1")
                          .arg(page.address.toString()));
        return;
    }
    const QStringList missing =
        takeFreshValues(plan_.fields, reading.forms[form], plan_.options.freshFields);
    if (!missing.isEmpty()) {
        endStep();
        reportFailure(QStringLiteral("Opening the add page: its form has no field %1")
                          .arg(missing.join(QStringLiteral(", "))));
        return;
    }
    formRequest(plan_);
    // The cookies go with it from the jar the add page filled.
    send(plan_, {{"Referer", refererFor(page.address)}});
}

void EngineTest::send(const TestPlan& plan, const QList<QPair<QByteArray, QByteArray>>& headers) {
    controls_.led->setState(StatusLed::State::Sending);
    requestUrl_ = plan.url;
    // Room for the largest reply at once: growing a large buffer step by step copies it
    // each time, holding up the window. Pages not yet written take no memory.
    buffer_.reserve(client_->maxReplyBytes());
    setRunning(true);
    beginRequest(SubmissionStep, plan.url, plan.options.charset);
    // The action as typed, its "%" escapes untouched; a GET's fields in place of its query.
    QByteArray address = wireAddress(controls_.action->text().trimmed());
    if (plan.method == HttpClient::Method::Get) {
        if (const qsizetype query = address.indexOf('?'); query >= 0) address.truncate(query);
        address += '?' + plan.url.query(QUrl::FullyEncoded).toLatin1();
    }
    client_->start(plan.method, address, plan.body, headers);
}

void EngineTest::cancelTest() {
    if (!running_) return;
    addPage_->cancel();
    client_->cancel();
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
    // A copy of its own size: the buffer holds room for the largest reply.
    request.body = QByteArray(body.constData(), body.size());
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
}

void EngineTest::showReply() {
    guarded(editor_.window, [this] {
        endRequest(client_, buffer_);
        // A reply with any status is shown; an error's message follows it.
        controls_.viewer->showReply(buffer_, client_->replyContentType(), requestUrl_);
        endStep();
    });
}

void EngineTest::reportFailure(const QString& message) {
    noteRequestFailure(message);
    guarded(editor_.window, [&] {
        if (isSilentRedirect(message)) return;
        controls_.led->setState(StatusLed::State::Failed);
        Messages::show(editor_.window, QStringLiteral("The following error occurred: ") + message);
    });
}

void EngineTest::endStep() {
    controls_.led->setState(StatusLed::State::Off);
    setRunning(false);
}

void EngineTest::setRunning(bool running) {
    running_ = running;
    controls_.testButton->setEnabled(!running);
    for (QToolButton* button : controls_.commandButtons)
        button->setEnabled(!running);
    controls_.cancelButton->setEnabled(running);
}
