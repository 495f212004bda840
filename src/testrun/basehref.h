#pragma once
// A reply made ready to open as a file in a web browser.

#include <QByteArray>
#include <QUrl>

// `body` with <meta charset="charset"> and <base href="address"> put first inside its head,
// where the HTML parser opens it: a file has no Content-Type header to name its
// charset, and its relative links and images must resolve as on the engine's site.
// An empty charset adds no meta.
QByteArray withBaseHref(const QByteArray& body, const QUrl& address,
                        const QByteArray& charset = {});
