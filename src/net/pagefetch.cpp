/*
 * Collects a page from an HttpClient: start() clears the previous result, body pieces are appended
 * as they arrive, and onFinished() copies the address, type and exchanges before fetched() is
 * emitted. Both start() and cancel() raise a generation number, which the queued emit compares
 * with the number it captured.
 */
#include "net/pagefetch.h"

PageFetch::PageFetch(QObject* parent) : QObject(parent), client_(new HttpClient(this)) {
    client_->setFollowsRedirects(true);
    connect(client_, &HttpClient::dataReceived, this,
            [this](const QByteArray& piece) { page_.body += piece; });
    connect(client_, &HttpClient::finished, this, &PageFetch::onFinished);
    connect(client_, &HttpClient::failed, this, [this](const QString& message) {
        failedNow_ = true;
        emit failed(message);
    });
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
    page_ = {};
    failedNow_ = false;
    client_->setCookieJar(jar);
    client_->start(HttpClient::Method::Get, url);
}

void PageFetch::cancel() {
    ++generation_;
    client_->cancel();
}

void PageFetch::onFinished() {
    page_.exchanges = client_->exchanges();
    // The replies of redirects are searched too, so a cookie set on the way counts even when the
    // last page sets none.
    for (const HttpClient::Exchange& exchange : std::as_const(page_.exchanges))
        for (const auto& [key, value] : exchange.replyHeaders)
            if (QByteArrayView(key).compare("Set-Cookie", Qt::CaseInsensitive) == 0)
                page_.setsCookie = true;
    page_.address = client_->finalAddress();
    page_.contentType = client_->replyContentType();
    // A failure follows finished() at once; only without one is the page read.
    QMetaObject::invokeMethod(
        this,
        [this, generation = generation_] {
            // With 3 captured and generation_ since raised to 4 by a new start(), nothing is
            // emitted.
            if (generation == generation_ && !failedNow_) emit fetched();
        },
        Qt::QueuedConnection);
}
