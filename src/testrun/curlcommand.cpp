#include "testrun/curlcommand.h"

#include "testrun/exchangetext.h"

namespace {

// The length of the UTF-8 sequence at `at` that is a printable character, or 0 for a
// control byte (C0, DEL and the C1 controls) and a byte that begins no valid sequence.
qsizetype printableSequence(QByteArrayView text, qsizetype at) {
    const auto byte = [&](qsizetype i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned lead = byte(at);
    if (lead < 0x20 || lead == 0x7F) return 0;
    if (lead < 0x80) return 1;
    // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
    unsigned low = 0x80, high = 0xBF;
    qsizetype length = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (qsizetype i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    // U+0080 to U+009F are controls that terminals obey.
    if (lead == 0xC2 && byte(at + 1) <= 0x9F) return 0;
    return length;
}

} // namespace

QByteArray shellQuote(QByteArrayView argument) {
    if (argument.isEmpty()) return "''";
    static constexpr char Hex[] = "0123456789abcdef";
    QByteArray quoted;
    bool open = false; // inside a single-quoted run
    for (qsizetype i = 0; i < argument.size();) {
        const qsizetype length = printableSequence(argument, i);
        if (length == 0) {
            // Written as an escape, so that pasting the command shows it and runs nothing.
            const auto c = static_cast<unsigned char>(argument[i]);
            if (open) quoted += '\'';
            open = false;
            quoted += "$'\\x";
            quoted += Hex[c >> 4];
            quoted += Hex[c & 0xF];
            quoted += '\'';
            ++i;
            continue;
        }
        if (!open) quoted += '\'';
        open = true;
        for (qsizetype k = 0; k < length; ++k)
            quoted += argument[i + k] == '\'' ? QByteArrayView("'\\''") : argument.sliced(i + k, 1);
        i += length;
    }
    if (open) quoted += '\'';
    return quoted;
}

QByteArray curlCommand(const QUrl& url, const QByteArray& request) {
    const SentRequest sent = splitRequest(request);
    const QByteArray method = sent.requestLine.left(sent.requestLine.indexOf(' '));
    // --globoff: brackets and braces in the address are sent, not expanded; --path-as-is:
    // "/../" stays; --http1.1 when the request went as HTTP/1.1 (a secure one may go as
    // HTTP/2, as curl offers by itself).
    QByteArray command = "curl --globoff --path-as-is";
    if (sent.requestLine.endsWith(" HTTP/1.1")) command += " --http1.1";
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
        // The header keeps its place; curl unpacks the reply as the client did.
        if (name == "accept-encoding") command += " --compressed";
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
