#pragma once
// Addresses on a page read as a browser reads them, not as QUrl does: tabs and line breaks
// dropped, "\" as "/" in web addresses, "%" left alone (a lone one never re-escapes the
// others), the query encoded in the page's charset.

#include <QString>

// The address `href` names on a page at `base` (itself such an address), without its
// fragment; `base` alone when `href` is empty. An address of a scheme other than http(s) is
// kept as written.
QString browserUrl(const QString& href, const QString& base, const QString& pageEncoding);
