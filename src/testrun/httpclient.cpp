/*
 * Runs one GET or POST at a time through QNetworkAccessManager without blocking, and hands the
 * reply body on in pieces. start() makes the request current in reply_, the reply's signals then
 * drive the handlers, and signs of progress re-arm one idle timer. A null reply_ means idle, and
 * the handlers test it before they act. Completion, time-out and an oversized reply clear reply_
 * first, then emit finished() and, for a failure, failed(); a cancel emits neither.
 */
#include "testrun/httpclient.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// code(151, "302 Found") gives "151: 302 Found". EngineTest compares whole messages of this form
// to pass over redirects, so the separator is part of the contract.
QString code(int number, const QString& text) {
    return QString::number(number) + QStringLiteral(": ") + text;
}

// Windows socket codes where one fits, so messages read as users of the program know them.
int codeOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return HttpClient::ConnectionRefusedCode;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return HttpClient::ConnectionResetCode;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return HttpClient::HostNotFoundCode;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return HttpClient::TimedOutCode;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return HttpClient::NetworkDownCode;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpClient::SecureChannelCode;
    default:
        // No Windows code fits: the network layer's own number still tells the cases apart.
        return int(error);
    }
}

// 60000 reads "60 seconds" and 1500 reads "1500 milliseconds", so no limit is rounded in a
// message.
QString describeDuration(int ms) {
    if (ms % 1000 == 0) return QStringLiteral("%1 seconds").arg(ms / 1000);
    return QStringLiteral("%1 milliseconds").arg(ms);
}

QString describeSize(qint64 bytes) {
    constexpr qint64 mib = 1024 * 1024;
    if (bytes % mib == 0) return QStringLiteral("%1 MiB").arg(bytes / mib);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace

HttpClient::HttpClient(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), idleTimer_(new QTimer(this)) {
    // Engines are often reached through a company proxy: use what the system says.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    idleTimer_->setSingleShot(true);
    connect(idleTimer_, &QTimer::timeout, this, [this] { abortWithFailure(timeoutMessage()); });
}

// The request ends here, while reply_ and the timer still exist; QObject deletes the children only
// afterwards.
HttpClient::~HttpClient() {
    cancel();
}

void HttpClient::setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes) {
    idleTimeoutMs_ = idleTimeoutMs;
    maxReplyBytes_ = maxReplyBytes;
}

void HttpClient::start(Method method, const QUrl& url, const QByteArray& body) {
    // Cutting off the old reply before the resets keeps its late data out of the new request's
    // count and content type.
    cancel();
    receivedBytes_ = 0;
    replyContentType_.clear();
    sslErrorTexts_.clear();

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
    // The status line must be the engine's own: no redirect is followed, no HTTP/2.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // HTTP/2 carries no reason phrase, and failureOf() puts that phrase into its message.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    if (method == Method::Post) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, FormContentType);
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        reply_ = network_->post(request, body);
    } else {
        reply_ = network_->get(request);
    }

    // Each connection below has this object as receiver or context, so the one disconnect in
    // detachReply() cuts them all, the lambda included.
    QNetworkReply* reply = reply_;
    connect(reply, &QNetworkReply::readyRead, this, &HttpClient::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &HttpClient::onReplyFinished);
    connect(reply, &QNetworkReply::sslErrors, this, &HttpClient::onSslErrors);
    // The header is copied because finished() is emitted after the reply is detached, and
    // receivers ask for the content type then.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        replyContentType_ = reply->rawHeader("Content-Type");
        restartIdleTimer();
    });
    connect(reply, &QNetworkReply::uploadProgress, this, &HttpClient::restartIdleTimer);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpClient::restartIdleTimer);
    // Armed before any signal arrives, so a host that never answers also times out.
    restartIdleTimer();
}

// Since no signal follows, the caller must reset its own state, as ExplorerButton1Click() does
// with endStep().
void HttpClient::cancel() {
    detachReply();
}

void HttpClient::restartIdleTimer() {
    if (reply_) idleTimer_->start(idleTimeoutMs_);
}

void HttpClient::onReadyRead() {
    QNetworkReply* reply = reply_;
    if (!reply) return;
    QByteArray piece = reply->readAll();
    if (piece.isEmpty()) return;
    restartIdleTimer();
    // With a cap of 10 and 8 bytes received, a piece of 5 is cut to 2, delivered, and the request
    // then fails. A piece that just fills the room passes; the next byte fails the request.
    const qint64 room = maxReplyBytes_ - receivedBytes_;
    const bool tooLarge = piece.size() > room;
    if (tooLarge) piece.truncate(room);
    receivedBytes_ += piece.size();
    if (!piece.isEmpty()) emit dataReceived(piece);
    // A receiver may have cancelled or started anew.
    if (tooLarge && reply_ == reply) abortWithFailure(tooLargeMessage());
}

void HttpClient::onReplyFinished() {
    QNetworkReply* reply = reply_;
    if (!reply) return;
    // Bytes still waiting must go out before finished(). Delivering them can hit the size cap or
    // let a receiver cancel, and then this request has already been ended.
    if (reply->bytesAvailable() > 0) {
        onReadyRead();
        if (reply_ != reply) return;
    }
    // The failure is read before detachReply() aborts the reply. Detaching before the signals lets
    // a receiver see isRunning() as false.
    const QString failure = failureOf(reply);
    detachReply();
    emit finished();
    if (!failure.isEmpty()) emit failed(failure);
}

void HttpClient::onSslErrors(const QList<QSslError>& errors) {
    // Never ignored: the handshake fails and these texts explain why.
    for (const QSslError& error : errors)
        sslErrorTexts_.append(error.errorString());
}

QString HttpClient::failureOf(QNetworkReply* reply) const {
    // The status is judged before the network error: an unfollowed 302 leaves error() at NoError
    // yet must be reported. A 200 whose connection then breaks falls through to the network error.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int statusCode = status.toInt();
        if (statusCode < 200 || statusCode > 299) {
            const QByteArray reason =
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
            return code(StatusErrorCode,
                        QString::number(statusCode) + u' ' + QString::fromLatin1(reason));
        }
    }
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError) return {};
    QString text = reply->errorString();
    for (const QString& sslText : sslErrorTexts_) {
        if (!text.contains(sslText)) text += QStringLiteral("; ") + sslText;
    }
    return code(codeOf(error), text);
}

QString HttpClient::timeoutMessage() const {
    return code(TimedOutCode, QStringLiteral("The engine sent nothing for %1; the request was "
                                             "stopped")
                                  .arg(describeDuration(idleTimeoutMs_)));
}

QString HttpClient::tooLargeMessage() const {
    return code(ReplyTooLargeCode,
                QStringLiteral("The engine's reply is larger than %1; it was cut off there")
                    .arg(describeSize(maxReplyBytes_)));
}

// Serves the idle timer and the size cap. Pieces already delivered stay with the receiver, and the
// null test keeps an ended request from being reported again.
void HttpClient::abortWithFailure(const QString& message) {
    if (!reply_) return;
    detachReply();
    emit finished();
    emit failed(message);
}

void HttpClient::detachReply() {
    idleTimer_->stop();
    QNetworkReply* reply = reply_;
    // Cleared before the abort, which can emit finished() at once. deleteLater() is needed because
    // this may run inside one of the reply's own signals.
    reply_ = nullptr;
    if (!reply) return;
    // Disconnected first, so the abort reports nothing of its own.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}
