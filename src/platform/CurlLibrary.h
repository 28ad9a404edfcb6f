#pragma once
// libcurl, loaded when the game first makes a web request (platform/SharedLibrary.h): the functions the
// web requests and the ad SDK call, through one table.
//
//     std::string error;
//     const Platform::CurlLibrary* curl = Platform::CurlLibrary::Get(&error);
//     if (!curl) ... error says why (no libcurl, or one without a function we call) ...
//     CURL* easy = curl->easy_init();
#include <curl/curl.h>

#include <string>

namespace Platform {

struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_free) free;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_share_init) share_init;
    decltype(&::curl_share_setopt) share_setopt;
    decltype(&::curl_share_cleanup) share_cleanup;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_cleanup) url_cleanup;

    // The loaded library, its global state set up (once a run, from any thread); null when it cannot be
    // loaded, and error (when given) says why.
    static const CurlLibrary* Get(std::string* error = nullptr);
};

}  // namespace Platform
