#include "testrun/basehref.h"

#include "forms/headstart.h"

QByteArray withBaseHref(const QByteArray& body, const QUrl& address, const QByteArray& charset) {
    QByteArray href = address.toEncoded(QUrl::RemoveUserInfo);
    // The address goes into an attribute: nothing in it may close the attribute or the tag.
    href.replace('&', "&amp;").replace('"', "&quot;").replace('<', "&lt;").replace('>', "&gt;");
    QByteArray base = "<base href=\"" + href + "\">";
    if (!charset.isEmpty() && !charset.contains('"') && !charset.contains('>'))
        base.prepend("<meta charset=\"" + charset + "\">");
    // Where the parser opens the head, so that no markup of the reply can move the tags
    // elsewhere: a base outside the head does nothing.
    QByteArray page = body;
    qsizetype at = headContentOffset(body);
    if (at == 0 && body.startsWith("\xEF\xBB\xBF")) at = 3; // after a byte-order mark
    page.insert(at, base);
    return page;
}
