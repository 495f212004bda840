/*
 * Builds the URL compiled in as ENGBLDR_HOME_PAGE, hands it to the browser, and turns a failed
 * start into a UserError, raised inside guarded() by openHomePage().
 */
#include "shell/help/homepage.h"

#include "shell/browser.h"
#include "shell/guard.h"

namespace HomePage {

QUrl address() {
    return QUrl(QStringLiteral(ENGBLDR_HOME_PAGE));
}

void open() {
    if (!Browser::open(address()))
        throw UserError(QStringLiteral("Couldn't launch default browser"));
}

} // namespace HomePage

void openHomePage(QWidget* parent) {
    guarded(parent, [] { HomePage::open(); });
}
