#pragma once
// Web addresses as they go out: the bytes of a request's address, and the Referer a
// request names.

#include <QByteArray>
#include <QString>
#include <QUrl>

// The address as typed, for the request: "%" escapes and every other character that may
// stand in a request line kept as they are; blanks, control characters and characters
// beyond ASCII after the host written as %XX of their UTF-8 bytes; user name, password and
// fragment left off.
QByteArray wireAddress(const QString& typed);

// The Referer for a request made from the page at `page`: without its user name, password
// and fragment, which are the page's own and never go to another host.
QByteArray refererFor(const QUrl& page);
