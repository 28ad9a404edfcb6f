/*
 * Runs HTTP GETs on a single libcurl multi handle that the caller drives. Get checks the address,
 * builds an easy handle with its resources in a Transfer and puts the request in running_. Update
 * moves the transfers on, and inside it OnHeader and OnBody fill the request; finished transfers
 * are then mapped to a Result, released by Finish and dropped by Remove. Cookies live in a share
 * handle that the requests and a separate jar handle are attached to, so they outlast single
 * requests. The service takes no locks, so its calls and those on its running requests belong on
 * one thread.
 */
#include "platform/WebRequest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/CurlLibrary.h"

namespace Platform {

namespace {

std::string Lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char above 127 can have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// libcurl hands over header bytes with a length and no terminating zero, so the string is built
// from both. The blank line that ends the headers becomes an empty string.
std::string TrimLine(const char* data, size_t size) {
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

// The host field of a jar line (Netscape cookie format), without the HttpOnly mark and leading dot.
std::string CookieDomain(const std::string& line) {
    std::string domain = line.substr(0, line.find('\t'));
    constexpr std::string_view kHttpOnly = "#HttpOnly_";
    // rfind with position 0 is a starts-with test. "#HttpOnly_.B.test" loses the mark, then the
    // dot, and comes out as "b.test".
    if (domain.rfind(kHttpOnly, 0) == 0) domain.erase(0, kHttpOnly.size());
    if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
    return Lower(domain);
}

bool DomainMatches(const std::string& domain, const std::string& host) {
    if (domain == host) return true;
    // A parent domain matches only at a label boundary: "b.test" matches host "a.b.test" because
    // the character before the suffix is a dot, but not "ab.test". The reverse does not hold, so a
    // cookie of "a.b.test" does not match host "b.test".
    return host.size() > domain.size() &&
           host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

std::vector<std::string> JarLines(const CurlLibrary& curl, CURL* jar) {
    std::vector<std::string> lines;
    curl_slist* list = nullptr;
    if (curl.easy_getinfo(jar, CURLINFO_COOKIELIST, &list) != CURLE_OK) return lines;
    for (curl_slist* at = list; at; at = at->next) lines.emplace_back(at->data);
    // The list belongs to the caller of easy_getinfo. The lines were copied above, so it can go
    // now; an empty jar gives a null list, which both the loop and the free accept.
    curl.slist_free_all(list);
    return lines;
}
}  // namespace

std::string UrlHost(const std::string& url) {
    const CurlLibrary* curl = CurlLibrary::Get();
    if (!curl) return {};
    CURLU* u = curl->url();
    std::string host;
    if (curl->url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* part = nullptr;
        if (curl->url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK && part) {
            host = Lower(part);
            // The string was allocated by libcurl and has to go back through its own free
            // function.
            curl->free(part);
        }
    }
    curl->url_cleanup(u);
    return host;
}

// What a running request owns on the libcurl side, from Get until Finish. The members are raw and
// have no destructor to release them, so Finish does it by hand. It lives on the heap, so
// errorBuffer keeps its address when the pointer moves into the request.
struct WebRequest::Transfer {
    const CurlLibrary* curl = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::FILE* file = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// libcurl and its handles are made with the first request: the library is loaded only then.
struct WebRequestService::Impl {
    const CurlLibrary* curl = nullptr;
    std::string problem;  // why libcurl could not be loaded, once it was tried
    CURLM* multi = nullptr;
    CURLSH* share = nullptr;
    CURL* jar = nullptr;  // reads and edits the shared cookie jar

    bool Ready() {
        if (curl) return true;
        // A failed load is remembered and not tried again; later requests fail with the same text.
        if (!problem.empty()) return false;
        curl = CurlLibrary::Get(&problem);
        if (!curl) {
            if (problem.empty()) problem = "the web client library cannot be loaded";
            return false;
        }
        multi = curl->multi_init();
        share = curl->share_init();
        // Cookie sharing has to be switched on before any handle is attached, because libcurl
        // refuses to change a share that is in use.
        curl->share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        jar = curl->easy_init();
        curl->easy_setopt(jar, CURLOPT_SHARE, share);
        curl->easy_setopt(jar, CURLOPT_COOKIEFILE, "");
        return true;
    }
};

float WebRequest::DownloadProgress() const {
    if (result_ == Result::Success) return 1.0f;
    // Covers an unknown length (-1) and an announced length of 0. Otherwise 256 of 1024 bytes
    // gives 0.25.
    if (expected_ <= 0) return 0.0f;
    return std::min(1.0f, float(double(received_) / double(expected_)));
}

void WebRequest::Abort() {
    if (IsDone()) return;
    Finish(Result::Aborted, "Request aborted");
    if (service_) service_->Remove(*this);  // the caller holds this request, so it outlives the call
}

WebRequest::~WebRequest() {
    if (!IsDone()) Finish(Result::Aborted, "Request aborted");
}

// Sets the final result and releases the transfer. Callers check IsDone first or finish a request
// they have just made, so a result is not overwritten. The order counts: the easy handle leaves
// the multi handle before its cleanup, and the header list and file are freed only once libcurl no
// longer uses them.
void WebRequest::Finish(Result result, std::string error) {
    result_ = result;
    error_ = std::move(error);
    if (transfer_) {
        const CurlLibrary& curl = *transfer_->curl;
        if (transfer_->easy) {
            if (service_ && service_->impl_)
                curl.multi_remove_handle(service_->impl_->multi, transfer_->easy);
            curl.easy_cleanup(transfer_->easy);
        }
        if (transfer_->headers) curl.slist_free_all(transfer_->headers);
        if (transfer_->file) std::fclose(transfer_->file);
        transfer_.reset();
    }
}

size_t WebRequest::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* r = static_cast<WebRequest*>(self);
    const size_t n = size * count;
    // Checked before storing, so the limit itself is still allowed. With a limit of 1000 and 900
    // received, a chunk of 100 passes, while one of 101 is refused whole and received_ stays 900.
    if (r->received_ + n > r->options_.maxBodyBytes) {
        r->tooLarge_ = true;
        return 0;  // ends the transfer with a write error
    }
    if (r->transfer_ && r->transfer_->file) {
        if (std::fwrite(data, 1, n, r->transfer_->file) != n) {
            r->fileFailed_ = true;
            return 0;
        }
    } else {
        r->body_.insert(r->body_.end(), reinterpret_cast<uint8_t*>(data),
                        reinterpret_cast<uint8_t*>(data) + n);
    }
    r->received_ += n;
    return n;
}

size_t WebRequest::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* r = static_cast<WebRequest*>(self);
    const size_t n = size * count;
    std::string line = TrimLine(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new answer (after a redirect or an interim 100): what came before belongs to the old one.
        r->statusLine_ = line;
        r->expected_ = -1;
    } else if (Lower(line.substr(0, 15)) == "content-length:") {
        // stoll skips the space after the colon and throws on text without a number or out of
        // range. The exception must not travel through libcurl's C code, so the length just
        // becomes unknown.
        try {
            r->expected_ = std::stoll(line.substr(15));
        } catch (...) {
            r->expected_ = -1;
        }
    }
    return n;
}

WebRequestService::WebRequestService() : impl_(std::make_unique<Impl>()) {}

WebRequestService::~WebRequestService() {
    // Requests go first, since their easy handles are attached to both the multi handle and the
    // share. The share goes last: libcurl will not free it while a handle still uses it.
    AbortAll();
    if (const CurlLibrary* curl = impl_->curl) {
        curl->easy_cleanup(impl_->jar);
        curl->multi_cleanup(impl_->multi);
        curl->share_cleanup(impl_->share);
    }
}

void WebRequestService::AbortAll() {
    // Abort calls Remove, which erases from running_; looping over a separate list keeps the
    // iteration valid and the requests alive.
    auto running = std::move(running_);
    running_.clear();
    for (auto& request : running) {
        request->Abort();
        // Callers may hold a request longer than the service exists, so it must not keep the
        // pointer.
        request->service_ = nullptr;
    }
}

std::shared_ptr<WebRequest> WebRequestService::Get(const std::string& url, WebRequestOptions options) {
    std::shared_ptr<WebRequest> request(new WebRequest());
    request->url_ = url;
    request->options_ = std::move(options);
    const WebRequestOptions& o = request->options_;
    std::string scheme = Lower(url.substr(0, url.find(':')));
    if (url.find("://") == std::string::npos || (scheme != "http" && scheme != "https")) {
        request->result_ = WebRequest::Result::ConnectionError;
        request->error_ = "Cannot request '" + url + "': only http and https addresses are fetched";
        return request;
    }
    if (!impl_->Ready()) {
        request->result_ = WebRequest::Result::ConnectionError;
        request->error_ = "Cannot request '" + url + "': " + impl_->problem;
        return request;
    }
    const CurlLibrary& curl = *impl_->curl;
    auto transfer = std::make_unique<WebRequest::Transfer>();
    transfer->curl = &curl;
    if (!o.bodyFile.empty()) {
        // Opening happens here, before any connection, so an existing file of that name is emptied
        // even if the request then fails.
        transfer->file = std::fopen(o.bodyFile.c_str(), "wb");
        if (!transfer->file) {
            request->result_ = WebRequest::Result::DataProcessingError;
            request->error_ = "Cannot write '" + o.bodyFile + "': " + std::strerror(errno);
            return request;
        }
    }
    CURL* easy = transfer->easy = curl.easy_init();
    curl.easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
    curl.easy_setopt(easy, CURLOPT_SHARE, impl_->share);
    curl.easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(o.connectTimeoutSeconds * 1000));
    // Seconds become whole milliseconds, 600 to 600000. For libcurl 0 means no total limit, not an
    // immediate time-out.
    curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(o.totalTimeoutSeconds * 1000));
    curl.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, o.lowSpeedBytesPerSecond);
    // libcurl takes whole seconds and treats 0 as "no check", so 0.5, which truncates to 0, is
    // raised to 1.
    curl.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, long(o.lowSpeedSeconds)));
    // Refuses an announced length over the limit at once; OnBody catches bodies whose length was
    // not announced.
    curl.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(o.maxBodyBytes));
    curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::OnBody);
    curl.easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
    curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WebRequest::OnHeader);
    curl.easy_setopt(easy, CURLOPT_HEADERDATA, request.get());
    curl.easy_setopt(easy, CURLOPT_PRIVATE, request.get());
    for (const auto& [name, value] : o.headers) {
        // "Name;" sends a header with an empty value ("Name:" would drop it).
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        transfer->headers = curl.slist_append(transfer->headers, line.c_str());
    }
    if (transfer->headers) curl.easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    // Must come before multi_add_handle: if that fails, Finish releases the handle, headers and
    // file through transfer_.
    request->transfer_ = std::move(transfer);
    request->service_ = this;
    if (curl.multi_add_handle(impl_->multi, easy) != CURLM_OK) {
        request->Finish(WebRequest::Result::ConnectionError, "Cannot start the request for '" + url + "'");
        return request;
    }
    // This reference keeps the raw pointers given to libcurl valid, so a caller that drops its own
    // pointer does not cancel the transfer.
    running_.push_back(request);
    return request;
}

void WebRequestService::Update() {
    if (running_.empty() || !impl_->curl) return;
    const CurlLibrary& curl = *impl_->curl;
    int still = 0;
    curl.multi_perform(impl_->multi, &still);
    int queued = 0;
    while (CURLMsg* msg = curl.multi_info_read(impl_->multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        WebRequest* r = nullptr;
        curl.easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&r));
        if (!r || r->IsDone()) continue;
        // Read now, because the message is no longer valid once Finish removes the handle.
        CURLcode code = msg->data.result;
        curl.easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &r->responseCode_);
        auto keep =
            std::find_if(running_.begin(), running_.end(), [r](const auto& p) { return p.get() == r; });
        // Remove may drop the last other reference; this one keeps the request alive to the end of
        // the pass.
        std::shared_ptr<WebRequest> held = keep != running_.end() ? *keep : nullptr;
        // CURLE_OK only says that an answer arrived completely. A 404 gets here too, with its body
        // stored like any other.
        if (code == CURLE_OK && r->responseCode_ >= 200 && r->responseCode_ < 300) {
            r->Finish(WebRequest::Result::Success, {});
        } else if (code == CURLE_OK) {
            r->Finish(WebRequest::Result::ProtocolError,
                      r->statusLine_.empty() ? "HTTP " + std::to_string(r->responseCode_) : r->statusLine_);
        } else if (r->tooLarge_ || code == CURLE_FILESIZE_EXCEEDED) {
            r->Finish(WebRequest::Result::DataProcessingError,
                      "body too large (over " + std::to_string(r->options_.maxBodyBytes) + " bytes)");
        } else if (r->fileFailed_) {
            r->Finish(WebRequest::Result::DataProcessingError, "Cannot write '" + r->options_.bodyFile + "'");
        } else {
            std::string text = curl.easy_strerror(code);
            if (r->transfer_ && r->transfer_->errorBuffer[0])
                text += ": " + std::string(r->transfer_->errorBuffer);
            r->Finish(WebRequest::Result::ConnectionError, text);
        }
        Remove(*r);
    }
}

void WebRequestService::ClearCookies(const std::string& url) {
    if (!impl_->curl) return;  // no request made yet: no cookies
    const CurlLibrary& curl = *impl_->curl;
    std::string host = UrlHost(url);
    if (host.empty()) return;
    std::vector<std::string> keep;
    bool dropped = false;
    for (auto& line : JarLines(curl, impl_->jar)) {
        if (DomainMatches(CookieDomain(line), host))
            dropped = true;
        else
            keep.push_back(std::move(line));
    }
    if (!dropped) return;
    // Empties the whole shared jar; the lines kept for other hosts are then put back one by one.
    curl.easy_setopt(impl_->jar, CURLOPT_COOKIELIST, "ALL");
    for (const auto& line : keep) curl.easy_setopt(impl_->jar, CURLOPT_COOKIELIST, line.c_str());
}

std::vector<std::string> WebRequestService::Cookies() const {
    std::vector<std::string> out;
    if (!impl_->curl) return out;  // no request made yet: no cookies
    for (const auto& line : JarLines(*impl_->curl, impl_->jar)) {
        // domain, subdomains, path, secure, expiry, name, value
        std::vector<std::string> f;
        size_t start = 0;
        // Splits at tabs and keeps empty fields; the rest after the last tab is added below. Six
        // tabs give the seven fields needed, so name "id" and value "42" end as "id=42" behind the
        // domain. Shorter lines are skipped.
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            f.push_back(line.substr(start, tab - start));
        f.push_back(line.substr(start));
        if (f.size() >= 7) out.push_back(CookieDomain(line) + "\t" + f[5] + "=" + f[6]);
    }
    return out;
}

void WebRequestService::Remove(WebRequest& request) {
    std::erase_if(running_, [&](const auto& r) { return r.get() == &request; });
}

}  // namespace Platform
