#include "net/httpclient.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include "net/replyparser.h"

// The request is written and read here rather than through the platform's network access
// manager: that one sends a POST again, silently, when an engine answers with a broken
// status line or drops the connection after the request, and it reads on into memory while
// the window is busy. Here a request goes out once, at most ReadBufferBytes wait unread, and
// every byte sent and received is known.

namespace {

QString code(int number, const QString& text) {
    return QString::number(number) + QStringLiteral(": ") + text;
}

// Windows socket codes where one fits, so messages read as users of the program know them.
int codeOf(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionRefusedError:
        return HttpClient::ConnectionRefusedCode;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::ProxyConnectionClosedError:
        return HttpClient::ConnectionResetCode;
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ProxyNotFoundError:
        return HttpClient::HostNotFoundCode;
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return HttpClient::TimedOutCode;
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::UnknownSocketError:
        return HttpClient::NetworkDownCode;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return HttpClient::SecureChannelCode;
    default:
        // No Windows code fits: the socket layer's own number still tells the cases apart.
        return int(error);
    }
}

QString describeDuration(int ms) {
    if (ms > 60 * 1000 && ms % (60 * 1000) == 0)
        return QStringLiteral("%1 minutes").arg(ms / (60 * 1000));
    if (ms % 1000 == 0) return QStringLiteral("%1 seconds").arg(ms / 1000);
    return QStringLiteral("%1 milliseconds").arg(ms);
}

QString describeSize(qint64 bytes) {
    constexpr qint64 mib = 1024 * 1024;
    if (bytes % mib == 0) return QStringLiteral("%1 MiB").arg(bytes / mib);
    return QStringLiteral("%1 bytes").arg(bytes);
}

bool isSecure(const QUrl& url) {
    return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
}

// The proxy the system names for this address, if any.
QNetworkProxy proxyFor(const QUrl& url) {
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    return proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
}

bool isHttpProxy(const QNetworkProxy& proxy) {
    return proxy.type() == QNetworkProxy::HttpProxy ||
           proxy.type() == QNetworkProxy::HttpCachingProxy;
}

} // namespace

HttpClient::HttpClient(QObject* parent)
    : QObject(parent), idleTimer_(new QTimer(this)), totalTimer_(new QTimer(this)) {
    idleTimer_->setSingleShot(true);
    totalTimer_->setSingleShot(true);
    connect(idleTimer_, &QTimer::timeout, this, [this] { endWithFailure(idleMessage()); });
    connect(totalTimer_, &QTimer::timeout, this, [this] { endWithFailure(totalTimeMessage()); });
}

HttpClient::~HttpClient() {
    cancel();
}

void HttpClient::setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes, int totalTimeoutMs) {
    idleTimeoutMs_ = idleTimeoutMs;
    maxReplyBytes_ = maxReplyBytes;
    totalTimeoutMs_ = totalTimeoutMs;
}

void HttpClient::start(Method method, const QUrl& url, const QByteArray& body,
                       const QList<Header>& headers) {
    cancel();
    extraHeaders_.clear();
    // A line break in a name or a value would start a header of its own.
    for (const Header& header : headers)
        if (!header.first.isEmpty() && !header.first.contains(':') &&
            !QByteArrayView(header.first + header.second).contains('\r') &&
            !QByteArrayView(header.first + header.second).contains('\n') &&
            !QByteArrayView(header.first + header.second).contains('\0'))
            extraHeaders_.append(header);
    receivedBytes_ = 0;
    replyContentType_.clear();
    sslErrorTexts_.clear();
    exchange_ = {};
    connected_ = false;
    parser_ = std::make_unique<ReplyParser>();
    clock_.start();

    // A plain request goes to an HTTP proxy whole; a secure one is tunnelled through it.
    const bool secure = isSecure(url);
    const QNetworkProxy proxy = proxyFor(url);
    proxiedHttp_ = !secure && isHttpProxy(proxy);
    // Formed before connecting: a connection on this machine may be up at once.
    pendingRequest_ = requestHead(method, url, method == Method::Post ? body.size() : -1);
    if (method == Method::Post) pendingRequest_ += body;

    socket_ = openSocket(secure);
    idleTimer_->start(idleTimeoutMs_);
    totalTimer_->start(totalTimeoutMs_);
    const quint16 port = quint16(url.port(secure ? 443 : 80));
    if (proxiedHttp_) {
        socket_->setProxy(QNetworkProxy::NoProxy);
        socket_->connectToHost(proxy.hostName(), proxy.port());
        return;
    }
    if (isHttpProxy(proxy))
        socket_->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxy.hostName(), proxy.port(),
                                        proxy.user(), proxy.password()));
    else if (proxy.type() == QNetworkProxy::Socks5Proxy)
        socket_->setProxy(proxy);
    else
        socket_->setProxy(QNetworkProxy::NoProxy);
    if (auto* sslSocket = qobject_cast<QSslSocket*>(socket_))
        sslSocket->connectToHostEncrypted(url.host(), port);
    else
        socket_->connectToHost(url.host(), port);
}

QAbstractSocket* HttpClient::openSocket(bool secure) {
    QAbstractSocket* socket = nullptr;
    if (secure) {
        auto* sslSocket = new QSslSocket(this);
        QSslConfiguration configuration = sslSocket->sslConfiguration();
        configuration.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
        sslSocket->setSslConfiguration(configuration);
        // Never ignored: the handshake fails and these texts explain why.
        connect(sslSocket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
            for (const QSslError& error : errors)
                sslErrorTexts_.append(error.errorString());
        });
        connect(sslSocket, &QSslSocket::encrypted, this, &HttpClient::sendRequest);
        socket = sslSocket;
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QAbstractSocket::connected, this, &HttpClient::sendRequest);
    }
    socket->setReadBufferSize(ReadBufferBytes);
    connect(socket, &QAbstractSocket::readyRead, this, &HttpClient::onReadable);
    connect(socket, &QAbstractSocket::bytesWritten, this, &HttpClient::restartIdleTimer);
    connect(socket, &QAbstractSocket::bytesWritten, this,
            [this](qint64 bytes) { exchange_.sentBytes += bytes; });
    connect(socket, &QAbstractSocket::disconnected, this, &HttpClient::onClosed);
    connect(socket, &QAbstractSocket::errorOccurred, this, &HttpClient::onSocketError);
    return socket;
}

QByteArray HttpClient::requestHead(Method method, const QUrl& url, qsizetype bodySize) const {
    QByteArray target;
    if (proxiedHttp_) {
        QUrl whole = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
        if (whole.path().isEmpty()) whole.setPath(QStringLiteral("/"));
        target = whole.toEncoded();
    } else {
        target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (!target.startsWith('/')) target.prepend('/');
    }
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    const int defaultPort = isSecure(url) ? 443 : 80;
    if (url.port() != -1 && url.port() != defaultPort) host += ':' + QByteArray::number(url.port());

    QByteArray head = (method == Method::Post ? "POST " : "GET ") + target + " HTTP/1.1\r\n";
    head += "Host: " + host + "\r\n";
    head += "User-Agent: " + UserAgent + "\r\n";
    head += "Accept: */*\r\n";
    // The body is shown as sent: nothing to unpack.
    head += "Accept-Encoding: identity\r\n";
    for (const Header& header : extraHeaders_)
        head += header.first + ": " + header.second + "\r\n";
    // One request per connection: nothing can be sent again on it by mistake.
    head += "Connection: close\r\n";
    if (proxiedHttp_) {
        const QNetworkProxy proxy = proxyFor(url);
        if (!proxy.user().isEmpty())
            head += "Proxy-Authorization: Basic " +
                    (proxy.user() + u':' + proxy.password()).toUtf8().toBase64() + "\r\n";
    }
    if (bodySize >= 0) {
        head += "Content-Type: " + FormContentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(bodySize) + "\r\n";
    }
    head += "\r\n";
    return head;
}

void HttpClient::sendRequest() {
    if (!socket_ || connected_) return;
    connected_ = true;
    exchange_.request = pendingRequest_;
    socket_->write(pendingRequest_);
    pendingRequest_.clear();
    restartIdleTimer();
}

void HttpClient::cancel() {
    detachSocket();
}

void HttpClient::restartIdleTimer() {
    if (socket_) idleTimer_->start(idleTimeoutMs_);
}

void HttpClient::onReadable() {
    QAbstractSocket* socket = socket_;
    while (socket && socket_ == socket && socket->bytesAvailable() > 0) {
        const QByteArray bytes = socket->read(ReadBufferBytes);
        if (bytes.isEmpty()) return;
        if (exchange_.firstByteMs < 0) exchange_.firstByteMs = clock_.elapsed();
        restartIdleTimer();

        const bool hadHead = parser_->state() != ReplyParser::State::Head;
        QByteArray piece = parser_->feed(bytes);
        if (!hadHead && parser_->state() != ReplyParser::State::Head) {
            exchange_.replyHead = parser_->head();
            exchange_.status = parser_->statusCode();
            exchange_.replyHeaders = parser_->headers();
            replyContentType_ = parser_->header("Content-Type");
        }
        if (parser_->state() == ReplyParser::State::Broken) {
            exchange_.replyHead = parser_->head();
            endWithFailure(code(NotHttpCode, QStringLiteral("The engine's reply is not HTTP: ") +
                                                 parser_->brokenReason()));
            return;
        }
        if (!piece.isEmpty()) {
            const qint64 room = maxReplyBytes_ - receivedBytes_;
            const bool tooLarge = piece.size() > room;
            if (tooLarge) piece.truncate(room);
            receivedBytes_ += piece.size();
            if (!piece.isEmpty()) emit dataReceived(piece);
            // A receiver may have cancelled or started anew.
            if (socket_ != socket) return;
            // Nothing more is read: the connection is dropped at once.
            if (tooLarge) return endWithFailure(tooLargeMessage());
        }
        if (parser_->state() == ReplyParser::State::Done) return complete();
    }
}

void HttpClient::onClosed() {
    QAbstractSocket* socket = socket_;
    if (!socket) return;
    onReadable(); // what is still buffered
    if (socket_ != socket) return;
    if (parser_->endOfConnection()) return complete();
    endWithFailure(code(ConnectionResetCode,
                        exchange_.firstByteMs < 0
                            ? QStringLiteral("The engine closed the connection without replying")
                            : QStringLiteral("The engine closed the connection before its reply "
                                             "was complete")));
}

void HttpClient::onSocketError(QAbstractSocket::SocketError error) {
    if (!socket_) return;
    if (error == QAbstractSocket::RemoteHostClosedError && connected_) return onClosed();
    endWithFailure(socketFailure(error));
}

QString HttpClient::socketFailure(QAbstractSocket::SocketError error) const {
    QString text = socket_->errorString();
    for (const QString& sslText : sslErrorTexts_) {
        if (!text.contains(sslText)) text += QStringLiteral("; ") + sslText;
    }
    return code(codeOf(error), text);
}

void HttpClient::complete() {
    const int status = parser_->statusCode();
    const QByteArray reason = parser_->reasonPhrase();
    exchange_.durationMs = clock_.elapsed();
    detachSocket();
    emit finished();
    if (status < 200 || status > 299)
        emit failed(
            code(StatusErrorCode, QString::number(status) + u' ' + QString::fromLatin1(reason)));
}

QString HttpClient::idleMessage() const {
    const QString limit = describeDuration(idleTimeoutMs_);
    if (!connected_)
        return code(TimedOutCode,
                    QStringLiteral("No connection to the engine within %1; the request was "
                                   "stopped")
                        .arg(limit));
    if (exchange_.firstByteMs < 0)
        return code(
            TimedOutCode,
            QStringLiteral("The engine sent nothing for %1; the request was stopped").arg(limit));
    return code(TimedOutCode, QStringLiteral("The engine's reply stalled: nothing more came for "
                                             "%1; the request was stopped")
                                  .arg(limit));
}

QString HttpClient::totalTimeMessage() const {
    return code(TimedOutCode, QStringLiteral("The engine's reply did not end within %1; the "
                                             "request was stopped")
                                  .arg(describeDuration(totalTimeoutMs_)));
}

QString HttpClient::tooLargeMessage() const {
    return code(ReplyTooLargeCode,
                QStringLiteral("The engine's reply is larger than %1; it was cut off there")
                    .arg(describeSize(maxReplyBytes_)));
}

void HttpClient::endWithFailure(const QString& message) {
    if (!socket_) return;
    exchange_.durationMs = clock_.elapsed();
    detachSocket();
    emit finished();
    emit failed(message);
}

void HttpClient::detachSocket() {
    idleTimer_->stop();
    totalTimer_->stop();
    QAbstractSocket* socket = socket_;
    socket_ = nullptr;
    pendingRequest_.clear();
    if (!socket) return;
    // Disconnected first, so the abort reports nothing of its own.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}
