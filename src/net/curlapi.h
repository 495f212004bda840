#pragma once
// libcurl is opened with the first request instead of being linked: with its TLS, proxy and
// directory libraries it would load at every start of the editor, and most sessions send
// nothing.

#include <QString>

#include <curl/curl.h>

// The libcurl functions the program calls.
struct CurlApi {
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_pause) easy_pause;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_setopt) multi_setopt;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_socket_action) multi_socket_action;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_share_init) share_init;
    decltype(&curl_share_setopt) share_setopt;
    decltype(&curl_share_cleanup) share_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// Opens libcurl and sets it up, once for the process and from any thread; false with the
// reason when it cannot be opened.
bool loadCurl(QString* failure = nullptr);

// libcurl's functions, once loadCurl() has returned true.
const CurlApi& curl();
