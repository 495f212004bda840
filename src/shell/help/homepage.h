#pragma once
// Opens the maker's home page in the user's web browser, from the Help menu and the About box.

#include <QUrl>

class QWidget;

namespace HomePage {

// The address set at build time.
QUrl address();

// Opens the home page; throws UserError when the browser cannot be started.
void open();

} // namespace HomePage

// The home-page command as a handler: a failure shows in the error box over `parent`.
void openHomePage(QWidget* parent);
