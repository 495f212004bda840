#include "net/cookiejar.h"

#include <curl/curl.h>

#include <mutex>

#include "net/curlapi.h"

namespace {

// Requests on other threads may share the jar: curl asks for the lock around every use.
struct Share {
    CURLSH* handle = nullptr;
    std::recursive_mutex mutex;
    std::once_flag made;
};

void lockShare(CURL*, curl_lock_data, curl_lock_access, void* share) {
    static_cast<Share*>(share)->mutex.lock();
}

void unlockShare(CURL*, curl_lock_data, void* share) {
    static_cast<Share*>(share)->mutex.unlock();
}

} // namespace

CookieJar::CookieJar()
    : state_(std::shared_ptr<Share>(new Share, [](Share* s) {
          if (s->handle) curl().share_cleanup(s->handle);
          delete s;
      })) {}

std::shared_ptr<void> CookieJar::share() const {
    const auto share = std::static_pointer_cast<Share>(state_);
    // curl's handle is made by the first request that uses the jar: a jar made with a window
    // does not start curl and its TLS library before anything is sent.
    std::call_once(share->made, [&share] {
        // Its only user is a request, which has opened curl already.
        if (!loadCurl()) return;
        share->handle = curl().share_init();
        curl().share_setopt(share->handle, CURLSHOPT_LOCKFUNC, lockShare);
        curl().share_setopt(share->handle, CURLSHOPT_UNLOCKFUNC, unlockShare);
        curl().share_setopt(share->handle, CURLSHOPT_USERDATA, share.get());
        curl().share_setopt(share->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    });
    // The aliasing pointer hands out curl's handle while owning the whole share.
    return std::shared_ptr<void>(share, share->handle);
}
