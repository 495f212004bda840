#include "net/cookiejar.h"

#include <QDateTime>

namespace {

bool domainMatches(const QByteArray& host, const QByteArray& domain) {
    return host == domain || (host.endsWith('.' + domain));
}

// An Expires date in the past, or Max-Age zero or less: the server removes the cookie.
bool expires(const QByteArray& name, const QByteArray& value) {
    if (name == "max-age") {
        bool ok = false;
        const long long age = value.toLongLong(&ok);
        return ok && age <= 0;
    }
    if (name == "expires") {
        // Servers write "Thu, 01 Jan 1970 00:00:00 GMT", often with dashes in the date.
        QString text = QString::fromLatin1(value).replace(u'-', u' ');
        if (text.endsWith(QLatin1String(" GMT"))) text.replace(text.size() - 3, 3, "+0000");
        const QDateTime when = QDateTime::fromString(text, Qt::RFC2822Date);
        return when.isValid() && when < QDateTime::currentDateTimeUtc();
    }
    return false;
}

} // namespace

void CookieJar::store(const QByteArray& setCookie, const QUrl& from) {
    const QList<QByteArray> parts = setCookie.split(';');
    const QByteArray pair = parts.value(0);
    const qsizetype equals = pair.indexOf('=');
    if (equals <= 0) return;
    Cookie cookie;
    cookie.name = pair.left(equals).trimmed();
    cookie.value = pair.mid(equals + 1).trimmed();
    const QByteArray host = from.host().toLower().toLatin1();
    cookie.domain = host;
    bool removed = false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype at = parts[i].indexOf('=');
        const QByteArray name = (at < 0 ? parts[i] : parts[i].left(at)).trimmed().toLower();
        const QByteArray value = at < 0 ? QByteArray() : parts[i].mid(at + 1).trimmed();
        if (name == "secure") cookie.secure = true;
        if (expires(name, value)) removed = true;
        if (name == "domain" && !value.isEmpty()) {
            QByteArray domain = value.toLower();
            if (domain.startsWith('.')) domain.remove(0, 1);
            // A server may name its own domain or a parent of it, never another one.
            if (!domainMatches(host, domain)) return;
            cookie.domain = domain;
            cookie.hostOnly = false;
        }
    }
    cookies_.removeIf(
        [&](const Cookie& old) { return old.name == cookie.name && old.domain == cookie.domain; });
    if (!removed) cookies_.append(cookie);
}

QByteArray CookieJar::headerFor(const QUrl& to) const {
    const QByteArray host = to.host().toLower().toLatin1();
    const bool secure = to.scheme() == QLatin1String("https");
    QByteArray header;
    for (const Cookie& cookie : cookies_) {
        const bool sent =
            cookie.hostOnly ? host == cookie.domain : domainMatches(host, cookie.domain);
        if (!sent || (cookie.secure && !secure)) continue;
        if (!header.isEmpty()) header += "; ";
        header += cookie.name + '=' + cookie.value;
    }
    return header;
}
