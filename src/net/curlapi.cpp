/*
 * Opens libcurl at run time and fills a table with the addresses of its functions. loadCurl and
 * curl both read one result, made by whichever is called first, so a failure is remembered for the
 * process and not tried again. The table may hold null pointers unless loadCurl has returned true.
 */
#include "net/curlapi.h"

#include <QLibrary>

namespace {

struct Loaded {
    CurlApi api{};
    // Empty means success; loadCurl judges by this text alone.
    QString failure;
};

template <typename Function>
bool resolve(QLibrary& library, const char* name, Function& function, QString& failure) {
    function = reinterpret_cast<Function>(library.resolve(name));
    // An earlier failure is kept, so the message names one missing function even when several are
    // absent.
    if (!function && failure.isEmpty())
        failure = QStringLiteral("The installed libcurl lacks %1.").arg(QLatin1String(name));
    return function != nullptr;
}

Loaded load() {
    Loaded loaded;
    // Kept loaded for the rest of the process: handles outlive any one user of them.
    static QLibrary library(QStringLiteral("curl"), 4);
    if (!library.load()) {
        loaded.failure =
            QStringLiteral("libcurl could not be opened: %1").arg(library.errorString());
        return loaded;
    }
    CurlApi& a = loaded.api;
    QString& f = loaded.failure;
    // The single & makes every lookup run even after a miss, where && would stop at the first.
    const bool all = resolve(library, "curl_easy_init", a.easy_init, f) &
                     resolve(library, "curl_easy_setopt", a.easy_setopt, f) &
                     resolve(library, "curl_easy_getinfo", a.easy_getinfo, f) &
                     resolve(library, "curl_easy_pause", a.easy_pause, f) &
                     resolve(library, "curl_easy_cleanup", a.easy_cleanup, f) &
                     resolve(library, "curl_easy_strerror", a.easy_strerror, f) &
                     resolve(library, "curl_multi_init", a.multi_init, f) &
                     resolve(library, "curl_multi_setopt", a.multi_setopt, f) &
                     resolve(library, "curl_multi_add_handle", a.multi_add_handle, f) &
                     resolve(library, "curl_multi_remove_handle", a.multi_remove_handle, f) &
                     resolve(library, "curl_multi_socket_action", a.multi_socket_action, f) &
                     resolve(library, "curl_multi_info_read", a.multi_info_read, f) &
                     resolve(library, "curl_multi_cleanup", a.multi_cleanup, f) &
                     resolve(library, "curl_share_init", a.share_init, f) &
                     resolve(library, "curl_share_setopt", a.share_setopt, f) &
                     resolve(library, "curl_share_cleanup", a.share_cleanup, f) &
                     resolve(library, "curl_slist_append", a.slist_append, f) &
                     resolve(library, "curl_slist_free_all", a.slist_free_all, f);
    using GlobalInit = decltype(&curl_global_init);
    GlobalInit globalInit = nullptr;
    // Setup runs only with a complete table. If it fails, the pointers stay filled but the text
    // makes loadCurl report false.
    if (all && resolve(library, "curl_global_init", globalInit, f) &&
        globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        f = QStringLiteral("libcurl could not be set up.");
    return loaded;
}

const Loaded& loaded() {
    // A local static is initialised once even when threads race, and the others wait, so curl's
    // global setup cannot run twice.
    static const Loaded once = load();
    return once;
}

} // namespace

bool loadCurl(QString* failure) {
    const Loaded& l = loaded();
    // Written on success too, which clears any text the caller's string held.
    if (failure) *failure = l.failure;
    return l.failure.isEmpty();
}

const CurlApi& curl() {
    return loaded().api;
}
