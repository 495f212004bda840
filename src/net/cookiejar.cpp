#include "net/cookiejar.h"

#include <curl/curl.h>

#include <mutex>

#include "net/curlglobal.h"

namespace {

// Requests on other threads may share the jar: curl asks for the lock around every use.
struct Share {
    CURLSH* handle = nullptr;
    std::recursive_mutex mutex;
};

void lockShare(CURL*, curl_lock_data, curl_lock_access, void* share) {
    static_cast<Share*>(share)->mutex.lock();
}

void unlockShare(CURL*, curl_lock_data, void* share) {
    static_cast<Share*>(share)->mutex.unlock();
}

} // namespace

CookieJar::CookieJar() {
    initCurlOnce();
    auto share = std::shared_ptr<Share>(new Share, [](Share* s) {
        curl_share_cleanup(s->handle);
        delete s;
    });
    share->handle = curl_share_init();
    curl_share_setopt(share->handle, CURLSHOPT_LOCKFUNC, lockShare);
    curl_share_setopt(share->handle, CURLSHOPT_UNLOCKFUNC, unlockShare);
    curl_share_setopt(share->handle, CURLSHOPT_USERDATA, share.get());
    curl_share_setopt(share->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    // The aliasing pointer hands out curl's handle while owning the whole share.
    share_ = std::shared_ptr<void>(share, share->handle);
}
