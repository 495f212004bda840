/*
 * Turns the record of one request into the plain text a user reads. exchangeText goes through the
 * record in the order things happened: the bytes sent, the form fields inside them, the reply
 * head, the body, the times and the failure. It relies on splitRequest to take the request apart,
 * on decodeFormPairs to make the fields readable and on failedStage to tell how far a failed
 * request got. The functions keep no state between calls; all they know comes from their
 * arguments.
 */
#include "testrun/exchangetext.h"

#include <QStringDecoder>

#include "files/cp1252.h"
#include "forms/pagedecode.h"
#include "testrun/testrecord.h"

namespace {

// Gives -1 for anything but a hex digit; formDecode tests for that before it joins two digits into
// a byte.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "+" is a blank and "%XX" a byte; a "%" not followed by two hex digits stays as it is.
QByteArray formDecode(QByteArrayView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // Both digits lie inside the text here: the size test leaves a cut-off escape such as
            // "100%" or "%4" unchanged. "%E9" gives 14 * 16 + 9 = 233, the byte 0xE9.
            bytes += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            bytes += c;
        }
    }
    return bytes;
}

// Falls back to Windows-1252 when canonicalCharset gives no name or Qt has no decoder for it, so
// the caller gets text for any charset value.
QString decodeIn(const QByteArray& bytes, const QByteArray& charset) {
    const QString name = canonicalCharset(charset);
    if (!name.isEmpty() && name.compare(u"windows-1252", Qt::CaseInsensitive) != 0) {
        QStringDecoder decoder(name.toLatin1().constData());
        if (decoder.isValid()) return decoder.decode(bytes);
    }
    return fromCp1252(bytes);
}

// Header bytes as text, one character per byte, so that nothing is hidden or merged.
QString latin1(QByteArrayView bytes) {
    return QString::fromLatin1(bytes.data(), bytes.size());
}

// Only a CR LF pair becomes one line break; a lone CR or LF stays in the text.
QString asLines(const QByteArray& bytes) {
    QString text = latin1(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The encoded fields of the request: a POST's body, else the query of the request line.
QByteArray encodedFields(const SentRequest& sent) {
    if (!sent.body.isEmpty()) return sent.body;
    const QList<QByteArray> words = sent.requestLine.split(' ');
    if (words.size() < 2) return {};
    const qsizetype query = words[1].indexOf('?');
    return query < 0 ? QByteArray() : words[1].mid(query + 1);
}

QString fieldTable(const QList<QPair<QString, QString>>& pairs) {
    qsizetype width = 4;
    for (const auto& pair : pairs)
        width = qMax(width, pair.first.size());
    // The column is at least 4 wide, the length of "Name", and at most 30, so that one long name
    // does not push every value far to the right. leftJustified only pads: a name of 40 characters
    // is shown whole and its own value starts 10 columns later.
    width = qMin<qsizetype>(width, 30);
    QString text = QStringLiteral("  ") + QStringLiteral("Name").leftJustified(width) +
                   QStringLiteral("  Value\n");
    for (const auto& pair : pairs)
        text += QStringLiteral("  ") + pair.first.leftJustified(width) + QStringLiteral("  ") +
                pair.second + u'\n';
    return text;
}

QString milliseconds(qint64 ms) {
    // A negative time marks a point the request never reached and is shown as a dash.
    return ms < 0 ? QStringLiteral("\u2013") : QStringLiteral("%1 ms").arg(ms);
}

QByteArray headerValue(const QList<HttpClient::Header>& headers, QByteArrayView name) {
    // The first match wins when a header is repeated, and names match in any letter case. A
    // missing header and an empty one both give an empty result.
    for (const HttpClient::Header& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return header.second;
    return {};
}

} // namespace

// The order of the tests matters, as each one assumes that the earlier stage was passed. With a
// request of 500 bytes, 200 sent means Sending; all 500 sent and firstByteMs still -1 means
// Waiting.
RequestStage failedStage(const HttpClient::Exchange& exchange) {
    if (exchange.request.isEmpty()) return RequestStage::Connecting;
    if (exchange.sentBytes < exchange.request.size()) return RequestStage::Sending;
    if (exchange.firstByteMs < 0) return RequestStage::Waiting;
    return RequestStage::Reading;
}

QString stageName(RequestStage stage) {
    switch (stage) {
    case RequestStage::Connecting:
        return QStringLiteral("connecting");
    case RequestStage::Sending:
        return QStringLiteral("sending");
    case RequestStage::Waiting:
        return QStringLiteral("waiting for the reply");
    case RequestStage::Reading:
        return QStringLiteral("reading the reply");
    }
    return {};
}

SentRequest splitRequest(const QByteArray& request) {
    SentRequest sent;
    // The first blank line ends the head, so a blank line inside the body stays part of the body.
    // Without one, the whole request is taken as head and the body is empty.
    const qsizetype headEnd = request.indexOf("\r\n\r\n");
    const QByteArray head = headEnd < 0 ? request : request.left(headEnd);
    if (headEnd >= 0) sent.body = request.mid(headEnd + 4);
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        if (i == 0) {
            sent.requestLine = line;
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // A line without a colon is no header and is left out of the list.
        if (colon < 0) continue;
        sent.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return sent;
}

QList<QPair<QString, QString>> decodeFormPairs(QByteArrayView encoded, const QByteArray& charset) {
    QList<QPair<QString, QString>> pairs;
    if (encoded.isEmpty()) return pairs;
    // Splitting comes before decoding, so an escaped separator stays inside its value: "c=%3D%26"
    // gives the value "=&". Only the first "=" divides a pair, so "a=b=c" gives "a" and "b=c".
    // Empty parts, as in "a=1&&b=2", add no pair.
    for (const QByteArray& part : QByteArray(encoded.data(), encoded.size()).split('&')) {
        if (part.isEmpty()) continue;
        const qsizetype equals = part.indexOf('=');
        const QByteArrayView name =
            equals < 0 ? QByteArrayView(part) : QByteArrayView(part).first(equals);
        const QByteArrayView value =
            equals < 0 ? QByteArrayView() : QByteArrayView(part).sliced(equals + 1);
        pairs.append({decodeIn(formDecode(name), charset), decodeIn(formDecode(value), charset)});
    }
    return pairs;
}

BodyText replyBodyText(const QByteArray& body, const QByteArray& contentType) {
    const PageText page = decodePage(body, contentType);
    return {page.html, page.encoding};
}

QString exchangeText(const RequestRecord& request) {
    const HttpClient::Exchange& exchange = request.exchange;
    QString text = QStringLiteral("\u2500\u2500 ") + request.step + QStringLiteral(": ") +
                   latin1(request.url.toEncoded(QUrl::RemoveUserInfo)) + u'\n';

    if (exchange.request.isEmpty()) {
        text += QStringLiteral("\nNothing was sent.\n");
    } else {
        const SentRequest sent = splitRequest(exchange.request);
        text += QStringLiteral("\nRequest as sent (%1 bytes):\n").arg(exchange.request.size());
        text += asLines(exchange.request);
        // A form body seldom ends in a line break; without this one the next section would run on
        // from its last line.
        if (!exchange.request.endsWith('\n')) text += u'\n';
        const QByteArray fields = encodedFields(sent);
        if (!fields.isEmpty()) {
            text += QStringLiteral("\nForm fields, decoded from %1:\n")
                        .arg(request.formCharset.isEmpty() ? QStringLiteral("windows-1252")
                                                           : latin1(request.formCharset));
            text += fieldTable(decodeFormPairs(fields, request.formCharset));
        }
    }

    if (!exchange.replyHead.isEmpty()) {
        text += QStringLiteral("\nReply head:\n") + asLines(exchange.replyHead);
        if (!exchange.replyHead.endsWith('\n')) text += u'\n';
        const QByteArray location = headerValue(exchange.replyHeaders, "Location");
        if (exchange.status >= 300 && exchange.status <= 399)
            text += QStringLiteral("Redirect to: %1 (not followed)\n")
                        .arg(location.isEmpty() ? QStringLiteral("(no Location header)")
                                                : latin1(location));
    }
    // A reply that began but has no body still gets this section, with a size of 0 bytes.
    if (exchange.firstByteMs >= 0 || !request.body.isEmpty()) {
        // Only the part to be shown is decoded, which bounds the work for a large reply. The cut
        // counts bytes, so it can fall inside a multi-byte character at the very end.
        const BodyText body = replyBodyText(request.body.left(ShownBodyBytes),
                                            headerValue(exchange.replyHeaders, "Content-Type"));
        text += QStringLiteral("\nReply body: %1 bytes, read as %2")
                    .arg(request.body.size())
                    .arg(body.charset);
        if (request.body.size() > ShownBodyBytes)
            text += QStringLiteral(" (the first %1 bytes shown)").arg(ShownBodyBytes);
        // The body is appended, not passed through arg(), so a "%1" in the reply is never taken
        // for a place marker.
        text += QStringLiteral(":\n") + body.text;
        if (!body.text.endsWith(u'\n')) text += u'\n';
    }
    text += QStringLiteral("\nTime to first byte: %1; to the end: %2\n")
                .arg(milliseconds(exchange.firstByteMs), milliseconds(exchange.durationMs));
    // A status outside 200 to 299 is a complete reply: nothing failed on the way.
    const QString statusPrefix = QString::number(HttpClient::StatusErrorCode) + u':';
    // A failure that starts with the status code's number and a colon came with a whole reply, so
    // no stage is named for it.
    if (request.failure.startsWith(statusPrefix))
        text += QStringLiteral("\nThe engine's status is not a success: %1\n").arg(request.failure);
    else if (!request.failure.isEmpty())
        text += QStringLiteral("\nFailed while %1: %2\n")
                    .arg(stageName(failedStage(exchange)), request.failure);
    return text;
}
