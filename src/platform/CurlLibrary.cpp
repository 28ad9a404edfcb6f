/*
 * Opens libcurl at run time and hands out one process-wide table of its functions. The first call
 * to Get opens the library, fills the slots, checks that no function is missing and then starts
 * curl's global state. Later calls give back the outcome of that first one, either the table or
 * the stored reason for the failure.
 */
#include "platform/CurlLibrary.h"

#include <mutex>

#include "platform/SharedLibrary.h"

namespace Platform {

const CurlLibrary* CurlLibrary::Get(std::string* error) {
    static SharedLibrary library({"libcurl.so.4", "libcurl-gnutls.so.4"});
    static CurlLibrary table{};
    static std::string problem;
    static bool ready = false;
    static std::once_flag once;
    // A failure leaves the lambda by a plain return, so call_once counts it as done: loading is
    // not tried again, and later callers get the same problem text. Threads that arrive meanwhile
    // wait here.
    std::call_once(once, [] {
        if (!library.Open(&problem)) return;
        std::string missing;
        auto bind = [&missing](auto& slot, const char* name) { library.Bind(slot, name, missing); };
        bind(table.global_init, "curl_global_init");
        bind(table.easy_init, "curl_easy_init");
        bind(table.easy_setopt, "curl_easy_setopt");
        bind(table.easy_getinfo, "curl_easy_getinfo");
        bind(table.easy_perform, "curl_easy_perform");
        bind(table.easy_cleanup, "curl_easy_cleanup");
        bind(table.easy_strerror, "curl_easy_strerror");
        bind(table.free, "curl_free");
        bind(table.multi_init, "curl_multi_init");
        bind(table.multi_add_handle, "curl_multi_add_handle");
        bind(table.multi_remove_handle, "curl_multi_remove_handle");
        bind(table.multi_perform, "curl_multi_perform");
        bind(table.multi_info_read, "curl_multi_info_read");
        bind(table.multi_cleanup, "curl_multi_cleanup");
        bind(table.share_init, "curl_share_init");
        bind(table.share_setopt, "curl_share_setopt");
        bind(table.share_cleanup, "curl_share_cleanup");
        bind(table.slist_append, "curl_slist_append");
        bind(table.slist_free_all, "curl_slist_free_all");
        bind(table.url, "curl_url");
        bind(table.url_set, "curl_url_set");
        bind(table.url_get, "curl_url_get");
        bind(table.url_cleanup, "curl_url_cleanup");
        // This comes before the first call through the table, because global_init and
        // easy_strerror are themselves slots that must be filled.
        if (!missing.empty()) {
            problem = "the web client library lacks " + missing;
            return;
        }
        if (const CURLcode code = table.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
            problem = std::string("the web client cannot start: ") + table.easy_strerror(code);
            return;
        }
        ready = true;
    });
    // ready and problem change only inside call_once, so reading them here needs no lock.
    if (!ready && error) *error = problem;
    return ready ? &table : nullptr;
}

}  // namespace Platform
