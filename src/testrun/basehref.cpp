#include "testrun/basehref.h"

#include <QRegularExpression>

QByteArray withBaseHref(const QByteArray& body, const QUrl& address, const QByteArray& charset) {
    QByteArray href = address.toEncoded(QUrl::RemoveUserInfo);
    // The address goes into an attribute: nothing in it may close the attribute or the tag.
    href.replace('&', "&amp;").replace('"', "&quot;").replace('<', "&lt;").replace('>', "&gt;");
    QByteArray base = "<base href=\"" + href + "\">";
    if (!charset.isEmpty() && !charset.contains('"') && !charset.contains('>'))
        base.prepend("<meta charset=\"" + charset + "\">");
    // The head's start tag, else the html start tag, in the first part of the page. Matched
    // on the bytes as Latin-1: every charset a page may use keeps ASCII tags as they are.
    static const QRegularExpression startTag(QStringLiteral("<(head|html)(\\s[^>]*)?>"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QString start = QString::fromLatin1(body.left(64 * 1024));
    QRegularExpressionMatch head = startTag.match(start);
    for (QRegularExpressionMatchIterator it = startTag.globalMatch(start); it.hasNext();) {
        QRegularExpressionMatch match = it.next();
        if (match.captured(1).compare(u"head", Qt::CaseInsensitive) == 0) {
            head = match;
            break;
        }
    }
    QByteArray page = body;
    if (head.hasMatch())
        page.insert(head.capturedEnd(), base);
    else
        page.insert(body.startsWith("\xEF\xBB\xBF") ? 3 : 0, base); // after a byte-order mark
    return page;
}
