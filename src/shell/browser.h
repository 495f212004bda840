#pragma once
// The one way the program hands an address to the user's web browser.

#include <QUrl>
#include <functional>

namespace Browser {

// Hands an address to the browser; false when the browser could not be started.
using Opener = std::function<bool(const QUrl&)>;

// Replaces the desktop's own opener (tests watch addresses here); nullptr restores it.
void setOpener(Opener opener);

bool open(const QUrl& url);

} // namespace Browser
