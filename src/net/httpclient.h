#pragma once
// Sends one request at a time over libcurl and reports the reply piece by piece, on the
// thread that owns the client: curl's sockets and timers are watched by the event loop, so
// the window never waits on the network.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "net/httpfailure.h"

class CookieJar;
class QTimer;

class HttpClient : public QObject {
    Q_OBJECT
  public:
    enum class Method { Get, Post };

    static inline const QByteArray UserAgent = "devSoft's HTTP Component V1.0";
    static inline const QByteArray FormContentType = "application/x-www-form-urlencoded";
    static constexpr int DefaultIdleTimeoutMs = 60 * 1000;
    static constexpr int DefaultTotalTimeoutMs = 5 * 60 * 1000;
    static constexpr qint64 DefaultMaxReplyBytes = 16 * 1024 * 1024;
    // Redirects followed by a client that follows them (page reads), as browsers allow.
    static constexpr int MaxRedirects = 20;

    // Codes in failure messages ("CODE: TEXT").
    static constexpr int StatusErrorCode = 151;
    static constexpr int ConnectionRefusedCode = 10061;
    static constexpr int ConnectionResetCode = 10054;
    static constexpr int TimedOutCode = 10060;
    static constexpr int HostNotFoundCode = 11001;
    static constexpr int NetworkDownCode = 10050;
    static constexpr int ReplyTooLargeCode = 10040;
    static constexpr int InvalidAddressCode = 12005;
    static constexpr int NotHttpCode = 12152;
    static constexpr int SecureChannelCode = 12175;

    // A request header beyond the client's own, such as the referring page.
    using Header = QPair<QByteArray, QByteArray>;

    // What went over the wire for one request, for showing the exchange.
    struct Exchange {
        QByteArray request;         // request line, every header and the body, as sent
        QByteArray replyHead;       // status line and headers, as received (1xx included)
        qint64 firstByteMs = -1;    // from the start until the first byte of the reply
        qint64 durationMs = -1;     // from the start until the request ended
        int status = 0;             // the reply's status code, once its head has arrived
        QList<Header> replyHeaders; // of the final reply, in the order received
        qint64 sentBytes = 0;       // of `request`, written to the connection so far
        QByteArray contentEncoding; // how the body came packed; it is delivered unpacked
    };

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // Ends any running request silently, then starts a new one. The body is sent only by a
    // POST, form-encoded already, with its Content-Type and Content-Length. The request goes
    // out once, on a connection of its own: a failure is reported, never tried again.
    // `headers` go out after the client's own; one holding a line break is left out.
    void start(Method method, const QUrl& url, const QByteArray& body = {},
               const QList<Header>& headers = {});
    // The same with the address as bytes, sent as they stand (see wireAddress()).
    void start(Method method, const QByteArray& address, const QByteArray& body = {},
               const QList<Header>& headers = {});
    // Ends the running request and drops its connection; no signal of it follows.
    void cancel();
    bool isRunning() const;

    // Page reads follow redirects (at most MaxRedirects, to http and https only); a test's
    // submission does not, so that the status shown is the engine's own. Off by default.
    void setFollowsRedirects(bool follow) { followsRedirects_ = follow; }
    // The cookies the next requests send and keep; none when null. The jar may be replaced
    // or reset while a request runs: that request keeps the cookies it started with.
    void setCookieJar(CookieJar* jar) { jar_ = jar; }

    // The Content-Type header of the latest reply, once its headers have arrived.
    QByteArray replyContentType() const;
    // The latest request's exchange; with redirects followed, the last of exchanges().
    const Exchange& exchange() const;
    const QList<Exchange>& exchanges() const { return exchanges_; }
    // Where the latest request ended up, redirects followed.
    QUrl finalAddress() const { return finalAddress_; }
    // Why the latest request failed; empty while it runs and after a success.
    const std::optional<HttpFailure>& failure() const { return failure_; }
    // The most of a reply body that is delivered.
    qint64 maxReplyBytes() const { return maxReplyBytes_; }

    // Tests shorten these; the program always keeps the defaults.
    void setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes,
                           int totalTimeoutMs = DefaultTotalTimeoutMs);
    // Tests send every request, whatever its host, to 127.0.0.1:`port` (0: as addressed),
    // so that cookies and redirects across host names can be tried on one local server.
    void setLocalServerForTests(int port) { localPortForTests_ = port; }

  signals:
    // A piece of the reply body, as it arrived (unpacked when the engine packed it).
    void dataReceived(const QByteArray& piece);
    // The transfer is over: every piece has been delivered, whatever the outcome.
    void finished();
    // Follows finished() when the request failed; the message reads "CODE: TEXT" and is
    // failure()->message().
    void failed(const QString& message);

  private:
    struct Transfer;             // curl's handle of the running request and its notes
    friend struct CurlCallbacks; // curl calls in through these

    void watchSocket(qintptr socket, int what);
    void act(qintptr socket, int event);
    void afterCurl();
    void resume(); // a transfer paused for the event loop's sake
    void deliverPending();
    void complete(int curlResult);
    void endWithFailure(const HttpFailure& failure);
    void teardown();
    bool startCurl(QString* failure);
    void restartIdleTimer();
    Exchange& currentExchange();
    HttpFailure idleFailure() const;
    HttpFailure totalTimeFailure() const;
    HttpFailure tooLargeFailure() const;

    std::unique_ptr<Transfer> transfer_; // the running request; null when idle
    // Body bytes taken from curl in this turn of the event loop, not yet delivered: one
    // buffer for every turn and request, so that a reply costs no allocation per piece.
    QByteArray pending_;
    void* multi_ = nullptr; // curl's multi handle, from the first request on
    QTimer* curlTimer_;     // when curl wants to be called back
    QTimer* idleTimer_;
    QTimer* totalTimer_;
    CookieJar* jar_ = nullptr;
    bool followsRedirects_ = false;
    QList<Exchange> exchanges_;
    QUrl finalAddress_;
    std::optional<HttpFailure> failure_;
    int idleTimeoutMs_ = DefaultIdleTimeoutMs;
    int totalTimeoutMs_ = DefaultTotalTimeoutMs;
    qint64 maxReplyBytes_ = DefaultMaxReplyBytes;
    int localPortForTests_ = 0;
};
