#include "testrun/curlcommand.h"

#include "testrun/exchangetext.h"

QByteArray shellQuote(QByteArrayView argument) {
    QByteArray quoted = "'";
    for (const char c : argument) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + '\'';
}

QByteArray curlCommand(const QUrl& url, const QByteArray& request) {
    const SentRequest sent = splitRequest(request);
    const QByteArray method = sent.requestLine.left(sent.requestLine.indexOf(' '));
    // --globoff: brackets and braces in the address are sent, not expanded; --path-as-is:
    // "/../" stays; --http1.1: the client speaks nothing else.
    QByteArray command = "curl --globoff --path-as-is --http1.1";
    if (method != "GET" && method != "POST") command += " --request " + shellQuote(method);
    // The address with the request line's own target, so that curl asks for the same bytes;
    // the client never sends user info.
    const QList<QByteArray> words = sent.requestLine.split(' ');
    QByteArray address = url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    if (words.size() == 3 && words[1].startsWith('/'))
        address = url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                                QUrl::RemoveFragment) +
                  words[1];
    command += ' ' + shellQuote(address);
    for (const HttpClient::Header& header : sent.headers) {
        const QByteArray name = header.first.toLower();
        if (name == "host" || name == "content-length" || name == "proxy-authorization") continue;
        // curl drops a header given as "Name:"; "Name;" sends it empty.
        command += " --header " + shellQuote(header.second.isEmpty()
                                                 ? header.first + ';'
                                                 : header.first + ": " + header.second);
    }
    if (method == "POST") {
        // curl would ask large bodies to wait for "100 Continue"; the client never does.
        command += " --header " + shellQuote("Expect:");
        // A body starting with "@" would name a file to --data-binary.
        command += (sent.body.startsWith('@') ? " --data-raw " : " --data-binary ") +
                   shellQuote(sent.body);
    }
    return command;
}
