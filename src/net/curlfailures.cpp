#include "net/curlfailures.h"

#include <curl/curl.h>

#include <QRegularExpression>

#include <cerrno>

#include "net/httpclient.h"

namespace {

// How the text of a failure is made.
enum class Text {
    Curl,      // curl's own explanation
    NotHttp,   // "The engine's reply is not HTTP: " and the reason
    Closed,    // the engine closed the connection: before replying, or mid-reply
    Redirects, // too many redirects
};

struct Row {
    CURLcode result;
    int code; // Windows socket and internet codes, as users of the program know them
    Text text;
};

constexpr Row Rows[] = {
    {CURLE_COULDNT_RESOLVE_HOST, HttpClient::HostNotFoundCode, Text::Curl},
    {CURLE_COULDNT_RESOLVE_PROXY, HttpClient::HostNotFoundCode, Text::Curl},
    {CURLE_COULDNT_CONNECT, HttpClient::ConnectionRefusedCode, Text::Curl},
    {CURLE_PROXY, HttpClient::ConnectionRefusedCode, Text::Curl},
    {CURLE_OPERATION_TIMEDOUT, HttpClient::TimedOutCode, Text::Curl},
    {CURLE_GOT_NOTHING, HttpClient::ConnectionResetCode, Text::Closed},
    {CURLE_PARTIAL_FILE, HttpClient::ConnectionResetCode, Text::Closed},
    {CURLE_RECV_ERROR, HttpClient::ConnectionResetCode, Text::Curl},
    {CURLE_SEND_ERROR, HttpClient::ConnectionResetCode, Text::Curl},
    {CURLE_WEIRD_SERVER_REPLY, HttpClient::NotHttpCode, Text::NotHttp},
    {CURLE_UNSUPPORTED_PROTOCOL, HttpClient::NotHttpCode, Text::NotHttp},
    {CURLE_BAD_CONTENT_ENCODING, HttpClient::NotHttpCode, Text::NotHttp},
    {CURLE_HTTP2, HttpClient::NotHttpCode, Text::NotHttp},
    {CURLE_HTTP2_STREAM, HttpClient::NotHttpCode, Text::NotHttp},
    {CURLE_TOO_MANY_REDIRECTS, HttpClient::StatusErrorCode, Text::Redirects},
    {CURLE_URL_MALFORMAT, HttpClient::InvalidAddressCode, Text::Curl},
    {CURLE_SSL_CONNECT_ERROR, HttpClient::SecureChannelCode, Text::Curl},
    {CURLE_PEER_FAILED_VERIFICATION, HttpClient::SecureChannelCode, Text::Curl},
    {CURLE_SSL_CERTPROBLEM, HttpClient::SecureChannelCode, Text::Curl},
    {CURLE_SSL_CIPHER, HttpClient::SecureChannelCode, Text::Curl},
    {CURLE_SSL_CACERT_BADFILE, HttpClient::SecureChannelCode, Text::Curl},
    {CURLE_SSL_ISSUER_ERROR, HttpClient::SecureChannelCode, Text::Curl},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, HttpClient::SecureChannelCode, Text::Curl},
    {CURLE_SSL_INVALIDCERTSTATUS, HttpClient::SecureChannelCode, Text::Curl},
    {CURLE_SSL_CRL_BADFILE, HttpClient::SecureChannelCode, Text::Curl},
    {CURLE_SSL_SHUTDOWN_FAILED, HttpClient::SecureChannelCode, Text::Curl},
};

// A connection that could not be made says why, by the system's error.
int connectCode(long osError) {
    switch (osError) {
    case ETIMEDOUT:
        return HttpClient::TimedOutCode;
    case ENETUNREACH:
        return 10051;
    case EHOSTUNREACH:
        return 10065;
    default:
        return HttpClient::ConnectionRefusedCode;
    }
}

QString notHttpReason(const QString& curlText) {
    // curl takes a reply without a status line for the long-gone HTTP/0.9 and refuses it.
    if (curlText.contains(QLatin1String("HTTP/0.9")))
        return QStringLiteral("it does not begin with an HTTP status line");
    return curlText;
}

// curl says how long an attempt took ("after 3 ms"); the same failure reads the same each time.
QString withoutTiming(QString curlText) {
    static const QRegularExpression timing(QStringLiteral(" after \\d+ (ms|milliseconds)"));
    return curlText.remove(timing);
}

} // namespace

HttpFailure failureFor(const CurlEnd& end) {
    const QString location = QString::fromLatin1(end.location);
    const bool redirected = end.followsRedirects && end.lastStatus >= 300 && end.lastStatus <= 399;
    // A redirect to ftp:, file: or nothing a browser could open stops the read.
    if (redirected &&
        (end.result == CURLE_UNSUPPORTED_PROTOCOL || end.result == CURLE_URL_MALFORMAT))
        return {HttpClient::StatusErrorCode, 0,
                QStringLiteral("A redirect led to \"%1\" is not a web address (http:// or "
                               "https://)")
                    .arg(location)};

    Row row{CURLE_OK, HttpClient::NetworkDownCode, Text::Curl};
    for (const Row& candidate : Rows)
        if (candidate.result == end.result) row = candidate;
    switch (row.text) {
    case Text::Curl:
        if (end.result == CURLE_COULDNT_CONNECT) row.code = connectCode(end.osError);
        return {row.code, 0, withoutTiming(end.curlText)};
    case Text::NotHttp:
        return {row.code, 0,
                QStringLiteral("The engine's reply is not HTTP: ") + notHttpReason(end.curlText)};
    case Text::Closed:
        return {row.code, 0,
                end.replyBegun
                    ? QStringLiteral("The engine closed the connection before its reply was "
                                     "complete")
                    : QStringLiteral("The engine closed the connection without replying")};
    case Text::Redirects:
        return {row.code, 0,
                QStringLiteral("More than %1 redirects; the last one led to %2")
                    .arg(HttpClient::MaxRedirects)
                    .arg(location)};
    }
    return {row.code, 0, withoutTiming(end.curlText)};
}
