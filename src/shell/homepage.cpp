/*
 * Sends the compiled-in address to the installed opener, or to QDesktopServices while none is set.
 * A false result from either becomes a UserError, which openHomePage() raises inside guarded().
 */
#include "shell/homepage.h"

#include <QDesktopServices>

#include "shell/guard.h"

namespace HomePage {
namespace {

// Created on first use, so setOpener() works however early it is called.
Opener& customOpener() {
    static Opener instance;
    return instance;
}

} // namespace

QUrl address() {
    return QUrl(QStringLiteral(ENGBLDR_HOME_PAGE));
}

void setOpener(Opener opener) {
    customOpener() = std::move(opener);
}

void open() {
    const QUrl url = address();
    const bool started = customOpener() ? customOpener()(url) : QDesktopServices::openUrl(url);
    if (!started) throw UserError(QStringLiteral("Couldn't launch default browser"));
}

} // namespace HomePage

void openHomePage(QWidget* parent) {
    guarded(parent, [] { HomePage::open(); });
}
