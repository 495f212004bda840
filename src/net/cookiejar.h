#pragma once
// The cookies of one test or one page read: kept in memory only, and sent back only to
// the host that set them (or the domain it named).

#include <QByteArray>
#include <QList>
#include <QUrl>

class CookieJar {
  public:
    // Takes the cookie of one Set-Cookie header that `from` sent; an expired one is removed.
    void store(const QByteArray& setCookie, const QUrl& from);
    // The Cookie header's value for a request to `to`; empty when no cookie goes there.
    QByteArray headerFor(const QUrl& to) const;
    bool isEmpty() const { return cookies_.isEmpty(); }

  private:
    struct Cookie {
        QByteArray name;
        QByteArray value;
        QByteArray domain; // lower case; a leading "." stands for its subdomains too
        bool hostOnly = true;
        bool secure = false;
    };
    QList<Cookie> cookies_;
};
