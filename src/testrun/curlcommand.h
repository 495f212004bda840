#pragma once
// "Copy as curl": a command line that sends a recorded request again, byte for byte.

#include <QByteArray>
#include <QByteArrayView>
#include <QUrl>

// One argument for a POSIX shell: in single quotes, each quote inside written '\''; control
// bytes and bytes that are not UTF-8 written $'\xNN', so that a terminal shows them and
// pasting runs nothing. No value can leave its quotes, whatever it holds.
QByteArray shellQuote(QByteArrayView argument);

// A curl command that sends `request` (the bytes an exchange recorded) to `url` again: the
// same method, address, headers in their order and body. Host and Content-Length are left
// to curl, which writes them as the client did; curl's own extra headers are turned off.
QByteArray curlCommand(const QUrl& url, const QByteArray& request);
