#pragma once
// An exchange of the HTTP client as the user reads it: the request as sent, its form fields
// decoded, the reply's head, body, size and times, and where a failed request stopped.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "net/httpclient.h"

struct RequestRecord;

// How far a request got before it failed.
enum class RequestStage { Connecting, Sending, Waiting, Reading };
RequestStage failedStage(const HttpClient::Exchange& exchange);
QString stageName(RequestStage stage); // "connecting", "sending", ...

// The request bytes taken apart: the first line, the headers in their order, the body.
struct SentRequest {
    QByteArray requestLine;
    QList<HttpClient::Header> headers;
    QByteArray body;
};
SentRequest splitRequest(const QByteArray& request);

// The name/value pairs of a form-encoded text ("a=1&b=x%26y"), each turned into text from
// `charset` (Windows-1252 when empty or unknown). A pair without "=" has an empty value.
QList<QPair<QString, QString>> decodeFormPairs(QByteArrayView encoded, const QByteArray& charset);

// The reply body as text by its charset (header, page or Windows-1252), and that charset.
struct BodyText {
    QString text;
    QString charset;
};
BodyText replyBodyText(const QByteArray& body, const QByteArray& contentType);

// The most of a reply body that the exchange shows as text; the whole stays in the record.
inline constexpr qsizetype ShownBodyBytes = 64 * 1024;

// The whole exchange of one request as text. The request appears exactly as sent, each
// CR LF as a line break.
QString exchangeText(const RequestRecord& request);
