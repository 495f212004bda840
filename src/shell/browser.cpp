/*
 * Opens an address with the opener set through setOpener(), or with QDesktopServices while none is
 * set.
 */
#include "shell/browser.h"

#include <QDesktopServices>

namespace Browser {
namespace {

Opener& customOpener() {
    static Opener instance;
    return instance;
}

} // namespace

void setOpener(Opener opener) {
    customOpener() = std::move(opener);
}

bool open(const QUrl& url) {
    return customOpener() ? customOpener()(url) : QDesktopServices::openUrl(url);
}

} // namespace Browser
