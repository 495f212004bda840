#pragma once
// Sends one engine test request at a time and reports the reply piece by piece.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class HttpClient : public QObject {
    Q_OBJECT
  public:
    enum class Method { Get, Post };

    static inline const QByteArray UserAgent = "devSoft's HTTP Component V1.0";
    static inline const QByteArray FormContentType = "application/x-www-form-urlencoded";
    static constexpr int DefaultIdleTimeoutMs = 60 * 1000;
    static constexpr qint64 DefaultMaxReplyBytes = 16 * 1024 * 1024;

    // Codes in failure messages ("CODE: TEXT").
    static constexpr int StatusErrorCode = 151;
    static constexpr int ConnectionRefusedCode = 10061;
    static constexpr int ConnectionResetCode = 10054;
    static constexpr int TimedOutCode = 10060;
    static constexpr int HostNotFoundCode = 11001;
    static constexpr int NetworkDownCode = 10050;
    static constexpr int ReplyTooLargeCode = 10040;
    static constexpr int SecureChannelCode = 12175;

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // Ends any running request silently, then starts a new one. The body is sent only by a
    // POST, form-encoded already, with its Content-Type and Content-Length.
    void start(Method method, const QUrl& url, const QByteArray& body = {});
    // Ends the running request; no signal of it follows. Harmless when idle.
    void cancel();
    bool isRunning() const { return reply_ != nullptr; }

    // The Content-Type header of the latest reply, once its headers have arrived.
    QByteArray replyContentType() const { return replyContentType_; }

    // Tests shorten these; the program always keeps the defaults.
    void setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes);

  signals:
    // A piece of the reply body, as it arrived.
    void dataReceived(const QByteArray& piece);
    // The transfer is over: every piece has been delivered, whatever the outcome.
    void finished();
    // Follows finished() when the request failed; the message reads "CODE: TEXT".
    void failed(const QString& message);

  private:
    void onReadyRead();
    void onReplyFinished();
    void onSslErrors(const QList<QSslError>& errors);
    void restartIdleTimer();
    void abortWithFailure(const QString& message);
    void detachReply();
    QString failureOf(QNetworkReply* reply) const;
    QString timeoutMessage() const;
    QString tooLargeMessage() const;

    QNetworkAccessManager* network_;
    QTimer* idleTimer_;
    QNetworkReply* reply_ = nullptr;
    qint64 receivedBytes_ = 0;
    QByteArray replyContentType_;
    QStringList sslErrorTexts_;
    int idleTimeoutMs_ = DefaultIdleTimeoutMs;
    qint64 maxReplyBytes_ = DefaultMaxReplyBytes;
};
