#include "net/pagefetch.h"

namespace {

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QByteArray headerOf(const HttpClient::Exchange& exchange, QByteArrayView name) {
    for (const auto& [key, value] : exchange.replyHeaders)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

} // namespace

PageFetch::PageFetch(QObject* parent) : QObject(parent), client_(new HttpClient(this)) {
    connect(client_, &HttpClient::dataReceived, this,
            [this](const QByteArray& piece) { page_.body += piece; });
    connect(client_, &HttpClient::finished, this, &PageFetch::onFinished);
    connect(client_, &HttpClient::failed, this, &PageFetch::onFailed);
}

QString PageFetch::unusableAddress(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return QStringLiteral("\"%1\" is not a web address (http:// or https://)").arg(text);
    return {};
}

void PageFetch::start(const QUrl& url, CookieJar* jar) {
    ++generation_;
    jar_ = jar;
    redirects_ = 0;
    page_ = {};
    request(url);
}

void PageFetch::cancel() {
    ++generation_;
    client_->cancel();
}

void PageFetch::request(const QUrl& url) {
    current_ = url;
    page_.body.clear();
    QList<HttpClient::Header> headers;
    if (const QByteArray cookies = jar_->headerFor(url); !cookies.isEmpty())
        headers.append({"Cookie", cookies});
    failedNow_ = false;
    client_->start(HttpClient::Method::Get, url, {}, headers);
}

void PageFetch::onFinished() {
    const HttpClient::Exchange& exchange = client_->exchange();
    page_.exchanges.append(exchange);
    for (const auto& [key, value] : exchange.replyHeaders)
        if (QByteArrayView(key).compare("Set-Cookie", Qt::CaseInsensitive) == 0) {
            jar_->store(value, current_);
            page_.setsCookie = true;
        }
    // A failure, a redirect among them, follows finished() at once; only without one is
    // the page read.
    QMetaObject::invokeMethod(
        this,
        [this, generation = generation_] {
            if (generation != generation_ || failedNow_) return;
            page_.address = current_;
            page_.contentType = client_->replyContentType();
            emit fetched();
        },
        Qt::QueuedConnection);
}

void PageFetch::onFailed(const QString& message) {
    failedNow_ = true;
    const HttpClient::Exchange& exchange = client_->exchange();
    const QByteArray location = headerOf(exchange, "Location");
    if (isRedirect(exchange.status) && !location.isEmpty()) {
        if (redirects_ >= MaxRedirects) {
            emit failed(QStringLiteral("%1: More than %2 redirects; the last one led to %3")
                            .arg(HttpClient::StatusErrorCode)
                            .arg(MaxRedirects)
                            .arg(QString::fromLatin1(location)));
            return;
        }
        const QUrl next = current_.resolved(QUrl::fromEncoded(location));
        if (const QString problem = unusableAddress(next.toString()); !problem.isEmpty()) {
            emit failed(QStringLiteral("%1: A redirect led to %2")
                            .arg(HttpClient::StatusErrorCode)
                            .arg(problem));
            return;
        }
        ++redirects_;
        // Queued: the client is still inside its own signal.
        QMetaObject::invokeMethod(
            this,
            [this, next, generation = generation_] {
                if (generation == generation_) request(next);
            },
            Qt::QueuedConnection);
        return;
    }
    emit failed(message);
}
