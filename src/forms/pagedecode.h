#pragma once
// Turning a fetched add page into text the way a browser picks its character set.

#include <QByteArray>
#include <QString>

struct PageText {
    QString html;     // the page as text
    QString encoding; // the decoder's name: "UTF-8", "windows-1252", "Shift_JIS", ...
};

// The charset a label names as browsers read it ("iso-8859-1" and "us-ascii" are
// windows-1252, ...), in the decoder's own spelling; empty when no decoder knows it.
QString canonicalCharset(QByteArrayView label);

// The charset parameter of a Content-Type value, or empty.
QByteArray charsetFromContentType(QByteArrayView contentType);

// The charset a <meta charset> or <meta http-equiv="Content-Type"> in the first 1024
// bytes declares, or empty.
QByteArray charsetFromMeta(QByteArrayView body);

// Decodes the page: a byte-order mark, else the header's charset, else the page's
// <meta>, else windows-1252. Bytes the charset cannot read become U+FFFD.
PageText decodePage(const QByteArray& body, const QByteArray& contentTypeHeader);
