/*
 * Resolves a link's href against a base address into the absolute http or https URL a browser
 * would request, without the fragment. browserUrl cleans the href, looks for a scheme, and fills a
 * Parts either from the href alone or from the base with the pieces the href gives put over it.
 * assemble then removes dot segments and escapes: the path as UTF-8, the query in the page's
 * charset. A link of another scheme, or a relative one on a base that is not http or https, comes
 * back merely cleaned.
 */
#include "forms/browserurl.h"

#include <QStringEncoder>
#include <QUrl>

namespace {

// The authority is stored already normalised; path and query stay as written until assemble
// escapes them.
struct Parts {
    QString scheme; // lowercase, without ":"
    QString authority;
    QString path;
    QString query;
    // Tells "page?" from "page": the query is empty in both, but the first keeps its "?".
    bool hasQuery = false;
};

bool isSpecial(const QString& scheme) {
    return scheme == u"http" || scheme == u"https";
}

bool isSlash(QChar ch) {
    return ch == u'/' || ch == u'\\';
}

// Leading and trailing controls and spaces go; tabs and line breaks go everywhere.
QString cleaned(const QString& href) {
    qsizetype from = 0;
    qsizetype to = href.size();
    while (from < to && href[from].unicode() <= 0x20)
        ++from;
    while (to > from && href[to - 1].unicode() <= 0x20)
        --to;
    QString text = href.mid(from, to - from);
    text.remove(u'\t').remove(u'\n').remove(u'\r');
    return text;
}

// Empty when the text has no scheme: the scan stops at the first character a scheme cannot hold,
// so the colon in "page?t=1:2" is never reached.
QString schemeOf(const QString& text) {
    if (text.isEmpty() || !text[0].isLetter() || text[0].unicode() > 0x7F) return {};
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u':') return text.left(i).toLower();
        if (ch.unicode() > 0x7F ||
            !(ch.isLetterOrNumber() || ch == u'+' || ch == u'-' || ch == u'.'))
            return {};
    }
    return {};
}

void appendEscaped(QString& out, QByteArrayView bytes) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        // A plain char may be signed; a byte from 0x80 up would then give a negative index into
        // Hex.
        const auto b = static_cast<unsigned char>(c);
        out += u'%';
        out += QLatin1Char(Hex[b >> 4]);
        out += QLatin1Char(Hex[b & 0x0F]);
    }
}

// The path's characters a browser escapes; "%" is never among them.
QString escapePath(const QString& path) {
    QString out;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar ch = path[i];
        const char16_t u = ch.unicode();
        if (u > 0x7E || u < 0x21 || u == u'"' || u == u'<' || u == u'>' || u == u'`' || u == u'{' ||
            u == u'}') {
            // Both halves of a surrogate pair are converted together, as neither has a UTF-8 form
            // alone.
            qsizetype n = ch.isHighSurrogate() && i + 1 < path.size() ? 2 : 1;
            appendEscaped(out, path.mid(i, n).toUtf8());
            i += n - 1;
        } else {
            out += ch;
        }
    }
    return out;
}

// The query in the page's charset; a character the charset lacks goes as "&#N;", as a
// browser sends it.
QString escapeQuery(const QString& query, const QString& encoding) {
    QString out;
    for (qsizetype i = 0; i < query.size(); ++i) {
        const QChar ch = query[i];
        const char16_t u = ch.unicode();
        if (u < 0x21 || u == u'"' || u == u'#' || u == u'<' || u == u'>' || u == u'\'' ||
            u == 0x7F) {
            appendEscaped(out, QByteArray(1, char(u)));
        } else if (u > 0x7F) {
            const qsizetype n = ch.isHighSurrogate() && i + 1 < query.size() ? 2 : 1;
            const QString piece = query.mid(i, n);
            i += n - 1;
            // A fresh encoder for each character, so that hasError() speaks of this one only. A
            // charset Qt does not know gives an invalid encoder, and UTF-8 takes its place.
            QStringEncoder encoder(encoding.toLatin1().constData());
            if (!encoder.isValid() || encoding.startsWith(u"UTF-16"))
                encoder = QStringEncoder(QStringEncoder::Utf8);
            const QByteArray bytes = encoder.encode(piece);
            if (encoder.hasError()) {
                // The "&#" and ";" are written escaped, so the "&" does not start a new field:
                // U+20AC in a charset without it becomes "%26%238364%3B".
                out += QStringLiteral("%26%23") + QString::number(piece.toUcs4().value(0)) +
                       QStringLiteral("%3B");
            } else
                appendEscaped(out, bytes);
        } else {
            out += ch;
        }
    }
    return out;
}

// Escaped dots count too, since the path is split without being decoded.
bool isDot(const QString& segment) {
    return segment == u"." || segment.compare(u"%2e", Qt::CaseInsensitive) == 0;
}

bool isDoubleDot(const QString& segment) {
    const QString lower = segment.toLower();
    return lower == u".." || lower == u".%2e" || lower == u"%2e." || lower == u"%2e%2e";
}

// Expects a path that starts with "/". "/a/b/../c" gives "/a/c"; a dot segment at the end leaves
// an empty one, so "/a/b/.." gives "/a/" with its slash.
QString removeDotSegments(const QString& path) {
    const QStringList segments = path.split(u'/');
    QStringList out;
    for (qsizetype i = 1; i < segments.size(); ++i) { // segments[0] is before the first "/"
        const QString& s = segments[i];
        const bool last = i + 1 == segments.size();
        if (isDoubleDot(s)) {
            // At the root there is nothing to go up from, and the ".." just vanishes.
            if (!out.isEmpty()) out.removeLast();
            if (last) out.append(QString());
        } else if (isDot(s)) {
            if (last) out.append(QString());
        } else {
            out.append(s);
        }
    }
    return u'/' + out.join(u'/');
}

QString normalAuthority(const QString& scheme, const QString& authority) {
    // The last "@" ends the user info, which is kept as given, letter case included.
    const qsizetype at = authority.lastIndexOf(u'@');
    const QString userInfo = at >= 0 ? authority.left(at + 1) : QString();
    QString hostPort = authority.mid(at + 1);
    QString port;
    const qsizetype colon = hostPort.lastIndexOf(u':');
    // The colons inside a bracketed IPv6 address such as "[::1]" do not start a port.
    if (colon >= 0 && !hostPort.endsWith(u']')) {
        port = hostPort.mid(colon + 1);
        hostPort.truncate(colon);
        bool digits = !port.isEmpty();
        for (QChar ch : port)
            digits = digits && ch.isDigit();
        // Leading zeros go first, so "0080" is also known as http's default port and dropped.
        if (digits) port = QString::number(port.toInt());
        if ((scheme == u"http" && port == u"80") || (scheme == u"https" && port == u"443"))
            port.clear();
    }
    QString host = QUrl::fromPercentEncoding(hostPort.toUtf8());
    const QByteArray ace = QUrl::toAce(host);
    // toAce gives nothing for a host it cannot convert; that host is only lowercased.
    host = ace.isEmpty() ? host.toLower() : QString::fromLatin1(ace);
    return userInfo + host + (port.isEmpty() ? QString() : u':' + port);
}

// Splits what follows the authority into path and query, "\" read as "/".
void splitPathQuery(const QString& rest, Parts& parts) {
    // Later question marks belong to the query, where backslashes also stay as they are.
    const qsizetype q = rest.indexOf(u'?');
    QString path = q < 0 ? rest : rest.left(q);
    path.replace(u'\\', u'/');
    parts.path = path;
    parts.hasQuery = q >= 0;
    parts.query = q >= 0 ? rest.mid(q + 1) : QString();
}

Parts parseAuthorityAndRest(const QString& scheme, const QString& text) {
    Parts parts;
    parts.scheme = scheme;
    qsizetype i = 0;
    while (i < text.size() && isSlash(text[i]))
        ++i;
    qsizetype end = i;
    while (end < text.size() && !isSlash(text[end]) && text[end] != u'?')
        ++end;
    parts.authority = normalAuthority(scheme, text.mid(i, end - i));
    splitPathQuery(text.mid(end), parts);
    if (parts.path.isEmpty()) parts.path = "/";
    return parts;
}

Parts parseBase(const QString& base) {
    const QString scheme = schemeOf(base);
    return parseAuthorityAndRest(scheme, base.mid(scheme.size() + 1));
}

QString assemble(const Parts& parts, const QString& encoding) {
    QString url = parts.scheme + QStringLiteral("://") + parts.authority +
                  escapePath(removeDotSegments(parts.path));
    if (parts.hasQuery) url += u'?' + escapeQuery(parts.query, encoding);
    return url;
}

} // namespace

QString browserUrl(const QString& href, const QString& base, const QString& pageEncoding) {
    QString text = cleaned(href);
    const qsizetype hash = text.indexOf(u'#');
    if (hash >= 0) text.truncate(hash);
    const QString scheme = schemeOf(text);
    // Returns the href cleaned anew, not `text`, which has lost its fragment.
    if (!scheme.isEmpty() && !isSpecial(scheme)) return cleaned(href);
    Parts baseParts = parseBase(base);
    if (!isSpecial(baseParts.scheme) && scheme.isEmpty()) return cleaned(href);

    Parts parts;
    // The href stands alone if its scheme differs from the base's or a slash follows the colon;
    // otherwise the scheme is dropped and the rest is relative.
    if (!scheme.isEmpty() && (scheme != baseParts.scheme || (text.size() > scheme.size() + 1 &&
                                                             isSlash(text[scheme.size() + 1])))) {
        parts = parseAuthorityAndRest(scheme, text.mid(scheme.size() + 1));
    } else {
        if (!scheme.isEmpty()) text = text.mid(scheme.size() + 1); // "http:page" on an http page
        // An empty href, or one that was only a fragment, changes nothing here and gives the
        // base's own path and query.
        parts = baseParts;
        if (text.size() >= 2 && isSlash(text[0]) && isSlash(text[1])) {
            parts = parseAuthorityAndRest(baseParts.scheme, text);
        } else if (!text.isEmpty() && isSlash(text[0])) {
            splitPathQuery(text, parts);
        } else if (text.startsWith(u'?')) {
            // The base's path stays whole, last segment included.
            parts.hasQuery = true;
            parts.query = text.mid(1);
        } else if (!text.isEmpty()) {
            Parts relative;
            splitPathQuery(text, relative);
            // The base's path up to its last slash leads: "c?x=1" on "/a/b" gives "/a/c" with
            // query "x=1". Dot segments are left to assemble.
            parts.path = baseParts.path.left(baseParts.path.lastIndexOf(u'/') + 1) + relative.path;
            parts.hasQuery = relative.hasQuery;
            parts.query = relative.query;
        }
    }
    return assemble(parts, pageEncoding);
}
