#include "net/httpclient.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

#include <utility>

#include "net/addresses.h"
#include "net/cookiejar.h"
#include "net/curlapi.h"
#include "net/curlfailures.h"

// Requests go through libcurl's multi interface, driven from this thread's event loop: curl
// names the sockets and the time-out it wants watched, the client watches them with socket
// notifiers and a timer and hands each event back. Curl's callbacks only take notes; the
// client's signals go out once curl has returned, so a receiver may cancel or start anew.

namespace {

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

bool isUsableHeader(const HttpClient::Header& header) {
    // A line break in a name or a value would start a header of its own.
    const QByteArray both = header.first + header.second;
    return !header.first.isEmpty() && !header.first.contains(':') && !both.contains('\r') &&
           !both.contains('\n') && !both.contains('\0');
}

QByteArray headerOf(const QList<HttpClient::Header>& headers, QByteArrayView name) {
    for (const auto& [key, value] : headers)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

qint64 curlMs(CURL* easy, CURLINFO info) {
    curl_off_t us = 0;
    if (curl().easy_getinfo(easy, info, &us) != CURLE_OK || us <= 0) return -1;
    return us / 1000;
}

// What curl reads from the connection at a time: as much as its own command line reads, the
// turn of the event loop being kept short by the pause below.
constexpr long BufferBytes = 100 * 1024;
// A fast server fills those buffers as quickly as curl reads them: past this much body in one
// turn, curl pauses the transfer until the event loop has run.
constexpr qsizetype TakenPerTurn = 512 * 1024;

CURLM* asMulti(void* multi) {
    return static_cast<CURLM*>(multi);
}

} // namespace

// One running request: curl's handle and what the callbacks noted.
struct HttpClient::Transfer {
    HttpClient* client;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* connectTo = nullptr;
    std::shared_ptr<void> share; // the jar's cookies, alive while the request runs
    QByteArray address;
    QByteArray body; // of a POST: curl reads it from here while sending
    bool post = false;
    char errorText[CURL_ERROR_SIZE] = {};
    QElapsedTimer clock;      // since the start
    QElapsedTimer sinceAsked; // since the current exchange's request went out
    qint64 delivered = 0;
    bool paused = false; // for this turn of the event loop
    bool tooLarge = false;
    std::optional<int> curlResult; // curl is done with the request: how it ended
    bool ending = false;           // the end is told on the next turn of the event loop
    bool inProxyConnect = false;   // a CONNECT to a proxy is not part of the exchange
    bool requestSent = false;
    bool replyBegun = false;
    bool headComplete = false; // the final reply's head has ended
    // Why the reply cannot be taken although curl would take it, or empty.
    QString brokenReason;
    QByteArray contentLength; // the first Content-Length of the current reply

    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };
    QHash<curl_socket_t, Watch> watches;

    ~Transfer() {
        for (const Watch& watch : std::as_const(watches))
            drop(watch);
        if (easy) curl().easy_cleanup(easy);
        curl().slist_free_all(headers);
        curl().slist_free_all(connectTo);
    }

    static void drop(const Watch& watch) {
        // Never deleted at once: the notifier may be the one whose signal runs now.
        for (QSocketNotifier* notifier : {watch.read, watch.write})
            if (notifier) {
                notifier->setEnabled(false);
                notifier->deleteLater();
            }
    }

    void watch(curl_socket_t socket, int what) {
        if (what == CURL_POLL_REMOVE) {
            drop(watches.take(socket));
            return;
        }
        Watch& watch = watches[socket];
        const auto follow = [&](QSocketNotifier*& notifier, QSocketNotifier::Type type, bool wanted,
                                int event) {
            if (!wanted) {
                if (notifier) notifier->setEnabled(false);
                return;
            }
            if (!notifier) {
                notifier = new QSocketNotifier(qintptr(socket), type, client);
                QObject::connect(notifier, &QSocketNotifier::activated, client,
                                 [client = client, socket, event] {
                                     client->restartIdleTimer();
                                     client->act(qintptr(socket), event);
                                 });
            }
            notifier->setEnabled(true);
        };
        follow(watch.read, QSocketNotifier::Read, what & CURL_POLL_IN, CURL_CSELECT_IN);
        follow(watch.write, QSocketNotifier::Write, what & CURL_POLL_OUT, CURL_CSELECT_OUT);
    }

    Exchange& exchange() { return client->currentExchange(); }

    void noteSent(QByteArrayView bytes, bool head) {
        if (head && bytes.startsWith("CONNECT ")) {
            inProxyConnect = true;
            return;
        }
        if (head) {
            // A redirect followed: its request begins an exchange of its own.
            if (!exchange().replyHead.isEmpty()) client->exchanges_.append(Exchange{});
            if (exchange().request.isEmpty()) sinceAsked.start();
            exchange().request += bytes;
            // The body is shown whole after the head, however curl cuts it for sending.
            if (post && bytes.endsWith("\r\n\r\n")) exchange().request += body;
            requestSent = true;
        }
        exchange().sentBytes += bytes.size();
    }

    void noteReceived(QByteArrayView bytes, bool head) {
        if (head && inProxyConnect) {
            if (bytes == "\r\n") inProxyConnect = false;
            return;
        }
        Exchange& current = exchange();
        if (current.firstByteMs < 0) current.firstByteMs = sinceAsked.elapsed();
        replyBegun = true;
        if (!head) return;
        current.replyHead += bytes;
        QByteArray line(bytes.data(), bytes.size());
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty()) {
            headComplete = current.status >= 200;
            return;
        }
        if (line.startsWith("HTTP/")) {
            // A status line: an interim reply's headers give way to the final reply's.
            const QList<QByteArray> words = line.split(' ');
            current.status = words.value(1).toInt();
            current.replyHeaders.clear();
            contentLength.clear();
            headComplete = false;
            const qsizetype reasonAt = line.indexOf(' ', line.indexOf(' ') + 1);
            reason = reasonAt < 0 ? QByteArray() : line.mid(reasonAt + 1);
            return;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) return;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        current.replyHeaders.append({name, value});
        // Two lengths that differ cannot both be true; curl would believe the last one.
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            if (contentLength.isEmpty())
                contentLength = value;
            else if (value != contentLength && brokenReason.isEmpty())
                brokenReason =
                    QStringLiteral("it gives two different lengths (%1 and %2)")
                        .arg(QString::fromLatin1(contentLength), QString::fromLatin1(value));
        }
    }

    QByteArray reason; // of the latest status line
};

// curl's callbacks: each only takes notes for the client.
struct CurlCallbacks {
    static int socket(CURL*, curl_socket_t socket, int what, void* client, void*) {
        static_cast<HttpClient*>(client)->watchSocket(qintptr(socket), what);
        return 0;
    }

    static int timer(CURLM*, long ms, void* timer) {
        auto* curlTimer = static_cast<QTimer*>(timer);
        // Never acted on here: curl may not be called back from inside itself.
        if (ms < 0)
            curlTimer->stop();
        else
            curlTimer->start(int(qMin<long>(ms, 24L * 3600 * 1000)));
        return 0;
    }

    static size_t body(char* data, size_t size, size_t count, void* transfer) {
        auto* t = static_cast<HttpClient::Transfer*>(transfer);
        if (!t->brokenReason.isEmpty()) return 0; // ends the transfer
        QByteArray& pending = t->client->pending_;
        if (pending.size() >= TakenPerTurn) {
            // curl keeps these bytes and hands them over again when resumed.
            t->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        const qint64 bytes = qint64(size * count);
        const qint64 room = t->client->maxReplyBytes() - t->delivered;
        if (bytes > room) {
            // Over the cap: what fits is kept and curl drops the connection at once.
            pending.append(data, room);
            t->delivered += room;
            t->tooLarge = true;
            return 0;
        }
        pending.append(data, bytes);
        t->delivered += bytes;
        return size_t(bytes);
    }

    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* transfer) {
        auto* t = static_cast<HttpClient::Transfer*>(transfer);
        const QByteArrayView bytes(data, qsizetype(size));
        switch (type) {
        case CURLINFO_HEADER_OUT:
            t->noteSent(bytes, true);
            break;
        case CURLINFO_DATA_OUT:
            t->noteSent(bytes, false);
            break;
        case CURLINFO_HEADER_IN:
            t->noteReceived(bytes, true);
            break;
        case CURLINFO_DATA_IN:
            t->noteReceived(bytes, false);
            break;
        default:
            break;
        }
        return 0;
    }
};

HttpClient::HttpClient(QObject* parent)
    : QObject(parent), curlTimer_(new QTimer(this)), idleTimer_(new QTimer(this)),
      totalTimer_(new QTimer(this)) {
    curlTimer_->setSingleShot(true);
    idleTimer_->setSingleShot(true);
    totalTimer_->setSingleShot(true);
    connect(curlTimer_, &QTimer::timeout, this, [this] { act(qintptr(CURL_SOCKET_TIMEOUT), 0); });
    connect(idleTimer_, &QTimer::timeout, this, [this] { endWithFailure(idleFailure()); });
    connect(totalTimer_, &QTimer::timeout, this, [this] { endWithFailure(totalTimeFailure()); });
}

HttpClient::~HttpClient() {
    teardown();
    if (multi_) curl().multi_cleanup(asMulti(multi_));
}

bool HttpClient::startCurl(QString* failure) {
    // curl and its TLS library start with the first request, not with the program's
    // windows: most runs of the editor send nothing.
    if (multi_) return true;
    if (!loadCurl(failure)) return false;
    multi_ = curl().multi_init();
    CURLM* multi = asMulti(multi_);
    curl().multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, CurlCallbacks::socket);
    curl().multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl().multi_setopt(multi, CURLMOPT_TIMERFUNCTION, CurlCallbacks::timer);
    curl().multi_setopt(multi, CURLMOPT_TIMERDATA, curlTimer_);
    return true;
}

void HttpClient::setLimitsForTests(int idleTimeoutMs, qint64 maxReplyBytes, int totalTimeoutMs) {
    idleTimeoutMs_ = idleTimeoutMs;
    maxReplyBytes_ = maxReplyBytes;
    totalTimeoutMs_ = totalTimeoutMs;
}

bool HttpClient::isRunning() const {
    return transfer_ != nullptr;
}

QByteArray HttpClient::replyContentType() const {
    return headerOf(exchange().replyHeaders, "Content-Type");
}

const HttpClient::Exchange& HttpClient::exchange() const {
    static const Exchange none;
    return exchanges_.isEmpty() ? none : exchanges_.last();
}

HttpClient::Exchange& HttpClient::currentExchange() {
    if (exchanges_.isEmpty()) exchanges_.append(Exchange{});
    return exchanges_.last();
}

void HttpClient::start(Method method, const QUrl& url, const QByteArray& body,
                       const QList<Header>& headers) {
    // User info is never sent, as before: a page's password is not the engine's business.
    start(method, url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toEncoded(), body,
          headers);
}

void HttpClient::start(Method method, const QByteArray& address, const QByteArray& body,
                       const QList<Header>& headers) {
    cancel();
    exchanges_ = {Exchange{}};
    finalAddress_ = QUrl::fromEncoded(address);
    failure_.reset();
    QString notLoaded;
    if (!startCurl(&notLoaded)) {
        // Told from the event loop, as every other failure is.
        failure_ = HttpFailure{NetworkDownCode, 0, notLoaded};
        QMetaObject::invokeMethod(
            this,
            [this, message = failure_->message()] {
                emit finished();
                emit failed(message);
            },
            Qt::QueuedConnection);
        return;
    }

    auto t = std::make_unique<Transfer>();
    t->client = this;
    t->address = address;
    t->post = method == Method::Post;
    if (t->post) t->body = body;
    t->easy = curl().easy_init();
    CURL* easy = t->easy;
    t->clock.start();
    t->sinceAsked.start();

    curl().easy_setopt(easy, CURLOPT_URL, t->address.constData());
    curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // "/../" and every escape go out as written.
    curl().easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl().easy_setopt(easy, CURLOPT_USERAGENT, UserAgent.constData());
    // Whatever packing curl can undo is welcome; the body is delivered unpacked.
    curl().easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // A connection of its own, closed after the reply: curl retries a request only on a
    // reused connection, so one click stays one request at the engine.
    curl().easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl().easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(easy, CURLOPT_BUFFERSIZE, BufferBytes);
    // Proxies come from the environment, which curl reads itself; company proxies often
    // ask for NTLM or Negotiate.
    curl().easy_setopt(easy, CURLOPT_PROXYAUTH, long(CURLAUTH_ANY));
    curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
    curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, CurlCallbacks::body);
    curl().easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl().easy_setopt(easy, CURLOPT_DEBUGFUNCTION, CurlCallbacks::debug);
    curl().easy_setopt(easy, CURLOPT_DEBUGDATA, t.get());
    curl().easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    if (followsRedirects_) {
        curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl().easy_setopt(easy, CURLOPT_MAXREDIRS, long(MaxRedirects));
        curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    if (jar_) {
        t->share = jar_->share();
        curl().easy_setopt(easy, CURLOPT_SHARE, t->share.get());
        // An empty file name turns the cookie engine on without reading anything.
        curl().easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }
    if (localPortForTests_ > 0) {
        const QByteArray target = "::127.0.0.1:" + QByteArray::number(localPortForTests_);
        t->connectTo = curl().slist_append(nullptr, target.constData());
        curl().easy_setopt(easy, CURLOPT_CONNECT_TO, t->connectTo);
    }

    for (const Header& header : headers)
        if (isUsableHeader(header))
            t->headers =
                curl().slist_append(t->headers, (header.first + ": " + header.second).constData());
    // The body goes at once, never held back until the engine says "100 Continue".
    t->headers = curl().slist_append(t->headers, "Expect:");
    if (t->post) {
        t->headers =
            curl().slist_append(t->headers, ("Content-Type: " + FormContentType).constData());
        curl().easy_setopt(easy, CURLOPT_POST, 1L);
        curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->body.size()));
        curl().easy_setopt(easy, CURLOPT_POSTFIELDS, t->body.constData());
    } else {
        curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl().easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);

    transfer_ = std::move(t);
    idleTimer_->start(idleTimeoutMs_);
    totalTimer_->start(totalTimeoutMs_);
    // curl asks for its first time-out at once; the transfer starts from the event loop.
    curl().multi_add_handle(asMulti(multi_), easy);
}

void HttpClient::watchSocket(qintptr socket, int what) {
    if (transfer_) transfer_->watch(curl_socket_t(socket), what);
}

void HttpClient::act(qintptr socket, int event) {
    if (!transfer_) return;
    int running = 0;
    curl().multi_socket_action(asMulti(multi_), curl_socket_t(socket), event, &running);
    afterCurl();
}

void HttpClient::afterCurl() {
    Transfer* transfer = transfer_.get();
    if (!transfer) return;
    int left = 0;
    while (CURLMsg* message = curl().multi_info_read(asMulti(multi_), &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == transfer->easy)
            transfer->curlResult = message->data.result;
    if (!pending_.isEmpty()) {
        restartIdleTimer();
        deliverPending();
        // A receiver may have cancelled or started anew.
        if (transfer_.get() != transfer) return;
    }
    if ((transfer->tooLarge || transfer->curlResult) && !transfer->ending) {
        // The receivers lay out what they got in a turn of its own, after this one's pieces.
        transfer->ending = true;
        QTimer::singleShot(0, this, [this, transfer] {
            if (transfer_.get() != transfer) return;
            if (transfer->tooLarge) return endWithFailure(tooLargeFailure());
            complete(*transfer->curlResult);
        });
        return;
    }
    if (transfer->paused) QTimer::singleShot(0, this, &HttpClient::resume);
}

void HttpClient::deliverPending() {
    {
        // The piece outlives the signal whatever a receiver does; the buffer is used again
        // unless a receiver kept it.
        const QByteArray piece = pending_;
        emit dataReceived(piece);
    }
    pending_.resize(0);
}

void HttpClient::resume() {
    if (!transfer_ || !transfer_->paused) return;
    transfer_->paused = false;
    // curl hands over what it kept at once, and reads on when its timer says so.
    curl().easy_pause(transfer_->easy, CURLPAUSE_CONT);
    afterCurl();
}

void HttpClient::complete(int curlResult) {
    Transfer& t = *transfer_;
    Exchange& last = currentExchange();
    // A single request has curl's own times; each of a redirect chain has its own.
    if (exchanges_.size() == 1) {
        if (const qint64 firstByte = curlMs(t.easy, CURLINFO_STARTTRANSFER_TIME_T);
            firstByte >= 0 && last.firstByteMs >= 0)
            last.firstByteMs = firstByte;
        const qint64 total = curlMs(t.easy, CURLINFO_TOTAL_TIME_T);
        last.durationMs = total >= 0 ? total : t.clock.elapsed();
    } else {
        last.durationMs = t.sinceAsked.elapsed();
    }
    last.contentEncoding = headerOf(last.replyHeaders, "Content-Encoding");
    char* effective = nullptr;
    if (curl().easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        finalAddress_ = QUrl::fromEncoded(effective);

    std::optional<HttpFailure> failure;
    if (!t.brokenReason.isEmpty()) {
        failure = HttpFailure{NotHttpCode, 0,
                              QStringLiteral("The engine's reply is not HTTP: ") + t.brokenReason};
    } else if (curlResult == CURLE_OK && !t.headComplete) {
        // curl takes a head cut off by the end of the connection for a whole reply.
        failure = HttpFailure{ConnectionResetCode, 0,
                              QStringLiteral("The engine closed the connection before its reply "
                                             "was complete")};
    } else if (curlResult != CURLE_OK) {
        CurlEnd end;
        end.result = curlResult;
        curl().easy_getinfo(t.easy, CURLINFO_OS_ERRNO, &end.osError);
        end.curlText = QString::fromUtf8(t.errorText);
        if (end.curlText.isEmpty())
            end.curlText = QString::fromUtf8(curl().easy_strerror(CURLcode(curlResult)));
        end.replyBegun = t.replyBegun;
        end.followsRedirects = followsRedirects_;
        end.lastStatus = last.status;
        end.location = headerOf(last.replyHeaders, "Location");
        failure = failureFor(end);
    } else if (last.status < 200 || last.status > 299) {
        failure = HttpFailure{StatusErrorCode, last.status, QString::fromLatin1(t.reason)};
    }
    teardown();
    failure_ = failure;
    emit finished();
    if (failure) emit failed(failure->message());
}

void HttpClient::cancel() {
    teardown();
}

void HttpClient::restartIdleTimer() {
    if (transfer_) idleTimer_->start(idleTimeoutMs_);
}

void HttpClient::endWithFailure(const HttpFailure& failure) {
    if (!transfer_) return;
    Exchange& last = currentExchange();
    last.durationMs = transfer_->clock.elapsed();
    teardown();
    failure_ = failure;
    emit finished();
    emit failed(failure.message());
}

void HttpClient::teardown() {
    idleTimer_->stop();
    totalTimer_->stop();
    curlTimer_->stop();
    std::unique_ptr<Transfer> transfer = std::move(transfer_);
    if (!transfer) return;
    // Removing the handle closes its connection at once; curl reports its sockets gone.
    curl().multi_remove_handle(asMulti(multi_), transfer->easy);
}

HttpFailure HttpClient::idleFailure() const {
    const QString limit = describeDuration(idleTimeoutMs_);
    if (!transfer_->requestSent)
        return {TimedOutCode, 0,
                QStringLiteral("No connection to the engine within %1; the request was stopped")
                    .arg(limit)};
    if (!transfer_->replyBegun)
        return {
            TimedOutCode, 0,
            QStringLiteral("The engine sent nothing for %1; the request was stopped").arg(limit)};
    return {TimedOutCode, 0,
            QStringLiteral("The engine's reply stalled: nothing more came for %1; the request "
                           "was stopped")
                .arg(limit)};
}

HttpFailure HttpClient::totalTimeFailure() const {
    return {TimedOutCode, 0,
            QStringLiteral("The engine's reply did not end within %1; the request was stopped")
                .arg(describeDuration(totalTimeoutMs_))};
}

HttpFailure HttpClient::tooLargeFailure() const {
    return {ReplyTooLargeCode, 0,
            QStringLiteral("The engine's reply is larger than %1; it was cut off there")
                .arg(describeSize(maxReplyBytes_))};
}
