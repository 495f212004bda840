#pragma once
// Opens the maker's home page in the user's web browser, from the Help menu and the About box.

#include <QUrl>
#include <functional>

class QWidget;

namespace HomePage {

// The address set at build time.
QUrl address();

// Hands an address to the web browser; false when the browser could not be started.
using Opener = std::function<bool(const QUrl&)>;

// Replaces the way addresses reach the browser (tests watch it here); nullptr restores
// the desktop's own.
void setOpener(Opener opener);

// Opens the home page; throws UserError when the browser cannot be started.
void open();

} // namespace HomePage

// The home-page command as a handler: a failure shows in the error box over `parent`.
void openHomePage(QWidget* parent);
