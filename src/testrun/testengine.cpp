#include "testrun/testengine.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>

#include "engines/enginefile.h"
#include "engines/saveengine.h"
#include "shell/cp1252.h"
#include "shell/guard.h"
#include "shell/messages.h"
#include "shell/statusled.h"
#include "shell/tmain.h"
#include "testrun/formencode.h"
#include "testrun/httpclient.h"
#include "testrun/replyviewer.h"
#include "testrun/submission.h"

namespace {

const QString SiteBoxPrompt = QStringLiteral("Select a site to test with");

// Redirects that engines answer a good submission with: no error for the user.
bool isSilentRedirect(const QString& message) {
    return message == QLatin1String("151: 302 Found") ||
           message == QLatin1String("151: 302 Moved Temporarily") ||
           message == QLatin1String("151: 302 Document Found");
}

// Codes for a form action that cannot be sent to, as the network layer's own failures read.
constexpr int InvalidUrlCode = 12005;
constexpr int UnsupportedSchemeCode = 12006;

// Why the action cannot be requested, or nothing. Only http and https are ever requested: the
// network layer would also read local files and other schemes.
QString unusableAddress(const QString& text, const QUrl& url) {
    const QString scheme = url.scheme();
    if (url.isValid() && !url.isRelative() && scheme != QLatin1String("http") &&
        scheme != QLatin1String("https"))
        return QStringLiteral("%1: The address \"%2\" uses a scheme other than http or https")
            .arg(UnsupportedSchemeCode)
            .arg(text);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return QStringLiteral("%1: The address \"%2\" is not a valid web address")
            .arg(InvalidUrlCode)
            .arg(text);
    return {};
}

} // namespace

EngineTest::EngineTest(Tmain& window, const Controls& controls)
    : QObject(&window), window_(window), controls_(controls), client_(new HttpClient(this)) {
    setObjectName(QStringLiteral("engineTest"));
    connect(client_, &HttpClient::dataReceived, this, &EngineTest::HTTP1Transfer);
    connect(client_, &HttpClient::finished, this, &EngineTest::HTTP1EndTransfer);
    connect(client_, &HttpClient::failed, this, &EngineTest::HTTP1Failed);
    setRunning(false);
}

EngineTest::~EngineTest() = default;

void EngineTest::setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes) {
    client_->setLimitsForTests(idleTimeoutMs, maxReplyBytes);
}

void EngineTest::btn1Click() {
    // The buttons are idle while a request runs; a click that slips through changes nothing.
    if (running_) return;

    const QString site = controls_.siteBox->currentText();
    if (site.isEmpty() || site == SiteBoxPrompt)
        throw UserError(
            QStringLiteral("You must first select a site to submit to this test engine."));

    // A name that Windows-1252 cannot hold was never saved: its file cannot exist.
    const std::optional<QByteArray> name = toCp1252(controls_.engineName->text());
    if (name && !isValidEngineName(*name)) throw UserError(invalidEngineNameMessage(*name));
    if (!name || !QFileInfo(definitionPath(window_.baseDir(), *name)).isFile())
        throw UserError(QStringLiteral("Please save this engine before testing it."));

    window_.setQuietSave(true);
    try {
        saveEngine(window_);
    } catch (...) {
        // The flag belongs to this one save; a failed save must not silence the next one.
        window_.setQuietSave(false);
        throw;
    }

    buffer_.clear();
    controls_.viewer->clearPage();
    controls_.led->setState(StatusLed::State::Off);
    Messages::show(&window_,
                   QStringLiteral("Make sure you have an internet connection established and "
                                  "then hit OK"));

    window_.siteLoader().resolvePickedSite(toCp1252Lossy(controls_.siteBox->currentText()),
                                           window_.record());

    const QString path =
        definitionPath(window_.baseDir(), toCp1252Lossy(controls_.engineName->text()));
    if (!QFileInfo(path).isFile())
        throw UserError(QStringLiteral("Data file for ") + controls_.engineName->text() +
                        QStringLiteral(" missing."));

    const Submission submission = BuildSubmissionQuery(path, window_.record());
    if (!submission.error.isEmpty()) throw UserError(submission.error);
    if (!submission.submit) return;

    send(toCp1252Lossy(controls_.method->currentText()), controls_.action->text(),
         formEncode(submission.fields));
}

void EngineTest::send(const QByteArray& method, const QString& actionText,
                      const QByteArray& encoded) {
    controls_.led->setState(StatusLed::State::Sending);
    const bool post = method == "POST";
    const bool get = method == "GET";
    if (!post && !get) {
        // Any other method text sends nothing: the light goes on and off again.
        endStep();
        return;
    }

    // The action exactly as typed, never guessed into some other address.
    QUrl url(actionText, QUrl::TolerantMode);
    if (const QString problem = unusableAddress(actionText, url); !problem.isEmpty()) {
        endStep();
        HTTP1Failed(problem);
        return;
    }

    // As a browser sends a form: a GET carries the fields in place of the action's own query.
    if (get) url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    requestUrl_ = url;
    setRunning(true);
    if (get)
        client_->start(HttpClient::Method::Get, url);
    else
        client_->start(HttpClient::Method::Post, url, encoded);
}

void EngineTest::ExplorerButton1Click() {
    if (!running_) return;
    client_->cancel();
    endStep();
}

void EngineTest::HTTP1Transfer(const QByteArray& piece) {
    buffer_ += piece;
}

void EngineTest::HTTP1EndTransfer() {
    guarded(&window_, [this] {
        // A reply with any status is shown; an error's message follows it.
        controls_.viewer->showReply(buffer_, client_->replyContentType(), requestUrl_);
        endStep();
    });
}

void EngineTest::HTTP1Failed(const QString& message) {
    guarded(&window_, [&] {
        if (isSilentRedirect(message)) return;
        controls_.led->setState(StatusLed::State::Failed);
        Messages::show(&window_, QStringLiteral("The following error occurred: ") + message);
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
