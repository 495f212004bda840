#pragma once
// Turning a fetched add page into text the way a browser picks its character set.

#include <QByteArray>
#include <QString>

struct PageText {
    QString html;     // the page as text
    QString encoding; // the decoder's name: "UTF-8", "windows-1252", "Shift_JIS", ...
};

// The charset a label names as browsers read it, from the labels browsers know only
// ("iso-8859-1" and "us-ascii" are windows-1252, "latin9" is none), in the browsers'
// spelling ("UTF-8", "windows-1252", "Shift_JIS"); empty for a label browsers do not know.
QString canonicalCharset(QByteArrayView label);

// The charset parameter of a Content-Type value, or empty.
QByteArray charsetFromContentType(QByteArrayView contentType);

// The charset a <meta charset> or <meta http-equiv="Content-Type"> in the first 1024
// bytes declares, or empty.
QByteArray charsetFromMeta(QByteArrayView body);

// The same, also for a <meta> met later in <head>: a browser switches to it while parsing.
QByteArray charsetFromHead(QByteArrayView body);

// Decodes the page: a byte-order mark, else the header's charset, else the page's
// <meta> in its first 1024 bytes or later in <head>, else windows-1252. Bytes the charset
// cannot read become U+FFFD.
PageText decodePage(const QByteArray& body, const QByteArray& contentTypeHeader);

struct PageBytes {
    QByteArray utf8; // the page in UTF-8
    QString encoding;
};

// The page as decodePage reads it, in UTF-8 for the parser: a valid UTF-8 page, or one of
// ASCII alone in a single-byte charset, is passed as it came, without decoding.
PageBytes pageAsUtf8(const QByteArray& body, const QByteArray& contentTypeHeader);
