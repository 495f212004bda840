#pragma once
// Sends one engine test request at a time and reports the reply piece by piece.

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QTimer;
class ReplyParser;

class HttpClient : public QObject {
    Q_OBJECT
  public:
    enum class Method { Get, Post };

    static inline const QByteArray UserAgent = "devSoft's HTTP Component V1.0";
    static inline const QByteArray FormContentType = "application/x-www-form-urlencoded";
    static constexpr int DefaultIdleTimeoutMs = 60 * 1000;
    static constexpr int DefaultTotalTimeoutMs = 5 * 60 * 1000;
    static constexpr qint64 DefaultMaxReplyBytes = 16 * 1024 * 1024;
    // At most this much of the reply waits in memory between two reads of the connection.
    static constexpr qint64 ReadBufferBytes = 64 * 1024;

    // Codes in failure messages ("CODE: TEXT").
    static constexpr int StatusErrorCode = 151;
    static constexpr int ConnectionRefusedCode = 10061;
    static constexpr int ConnectionResetCode = 10054;
    static constexpr int TimedOutCode = 10060;
    static constexpr int HostNotFoundCode = 11001;
    static constexpr int NetworkDownCode = 10050;
    static constexpr int ReplyTooLargeCode = 10040;
    static constexpr int NotHttpCode = 12152;
    static constexpr int SecureChannelCode = 12175;

    // A request header beyond the client's own, such as a cookie or the referring page.
    using Header = QPair<QByteArray, QByteArray>;

    // What went over the wire, for showing the exchange.
    struct Exchange {
        QByteArray request;         // request line, every header and the body, as sent
        QByteArray replyHead;       // status line and headers, as received
        qint64 firstByteMs = -1;    // from the start until the first byte of the reply
        qint64 durationMs = -1;     // from the start until the request ended
        int status = 0;             // the reply's status code, once its head has arrived
        QList<Header> replyHeaders; // in the order received
        qint64 sentBytes = 0;       // of `request`, written to the connection so far
    };

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // Ends any running request silently, then starts a new one. The body is sent only by a
    // POST, form-encoded already, with its Content-Type and Content-Length. The request goes
    // out once: a connection that fails is reported, never tried again.
    // `headers` go out after the client's own; one holding a line break is left out.
    void start(Method method, const QUrl& url, const QByteArray& body = {},
               const QList<Header>& headers = {});
    // Ends the running request; no signal of it follows. Harmless when idle.
    void cancel();
    bool isRunning() const { return socket_ != nullptr; }

    // The Content-Type header of the latest reply, once its headers have arrived.
    QByteArray replyContentType() const { return replyContentType_; }
    const Exchange& exchange() const { return exchange_; }
    // The most of a reply body that is delivered.
    qint64 maxReplyBytes() const { return maxReplyBytes_; }

    // Tests shorten these; the program always keeps the defaults.
    void setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes,
                           int totalTimeoutMs = DefaultTotalTimeoutMs);

  signals:
    // A piece of the reply body, as it arrived.
    void dataReceived(const QByteArray& piece);
    // The transfer is over: every piece has been delivered, whatever the outcome.
    void finished();
    // Follows finished() when the request failed; the message reads "CODE: TEXT".
    void failed(const QString& message);

  private:
    QAbstractSocket* openSocket(bool secure);
    QByteArray requestHead(Method method, const QUrl& url, qsizetype bodySize) const;
    void sendRequest();
    void onReadable();
    void onClosed();
    void onSocketError(QAbstractSocket::SocketError error);
    void restartIdleTimer();
    void complete();
    void endWithFailure(const QString& message);
    void detachSocket();
    QString socketFailure(QAbstractSocket::SocketError error) const;
    QString idleMessage() const;
    QString totalTimeMessage() const;
    QString tooLargeMessage() const;

    QAbstractSocket* socket_ = nullptr;
    std::unique_ptr<ReplyParser> parser_;
    QTimer* idleTimer_;
    QTimer* totalTimer_;
    QElapsedTimer clock_;
    QByteArray pendingRequest_; // written once the connection is up
    QList<Header> extraHeaders_;
    bool connected_ = false;
    bool proxiedHttp_ = false; // an HTTP proxy takes the whole address in the request line
    qint64 receivedBytes_ = 0;
    QByteArray replyContentType_;
    QStringList sslErrorTexts_;
    Exchange exchange_;
    int idleTimeoutMs_ = DefaultIdleTimeoutMs;
    int totalTimeoutMs_ = DefaultTotalTimeoutMs;
    qint64 maxReplyBytes_ = DefaultMaxReplyBytes;
};
