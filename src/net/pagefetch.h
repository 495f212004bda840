#pragma once
// Reads a web page as a browser opens it: GET, following redirects, keeping the cookies
// the pages set. Read Form, Check All Engines and a test that opens the add page first
// start here.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include "net/cookiejar.h"
#include "net/httpclient.h"

class PageFetch : public QObject {
    Q_OBJECT
  public:
    static constexpr int MaxRedirects = HttpClient::MaxRedirects;

    struct Page {
        QUrl address; // where the last redirect led: the page's own address
        QByteArray body;
        QByteArray contentType;
        bool setsCookie = false;
        QList<HttpClient::Exchange> exchanges; // one per request, redirects included
    };

    explicit PageFetch(QObject* parent = nullptr);

    // Starts reading `url` anew; cookies go into `jar`, which the read shares with every
    // other request made with it. Ends any read that runs, silently.
    void start(const QUrl& url, CookieJar* jar);
    void cancel();
    bool isRunning() const { return client_->isRunning(); }
    const Page& page() const { return page_; }
    HttpClient* client() const { return client_; }

    // Why an address cannot be read, or empty: only http and https with a host are.
    static QString unusableAddress(const QString& text);

  signals:
    void fetched();                      // page() holds the page
    void failed(const QString& message); // "CODE: TEXT", as a test's failures read

  private:
    void onFinished();

    HttpClient* client_;
    bool failedNow_ = false;
    int generation_ = 0; // a read that was cancelled or started anew reports nothing
    Page page_;
};
