#pragma once
// Web requests: HTTP GET on libcurl's multi interface. Nothing here blocks: the frame loop calls
// WebRequestService::Update once per frame, which moves every transfer on as far as the network allows,
// and a routine waits for a request with `co_await Engine::Until([r] { return r->IsDone(); })`.
//
//     Platform::WebRequestService web;                        // one for the run
//     Platform::WebRequestOptions o;
//     o.headers = {{"___sv", "1"}};
//     auto request = web.Get("http://127.0.0.1:8642/file", o);   // starts on the next Update
//     ... web.Update() every frame ...
//     if (request->Succeeded()) use(request->Text()); else log(request->Error());
//
// Only http and https addresses are fetched (also after redirects); a body larger than maxBodyBytes, a
// transfer slower than the low-speed limit and one longer than the total time-out fail with an error
// text. A body may go straight to a file instead of memory. Cookies set by servers are kept for the run
// in one jar shared by all requests; ClearCookies forgets those of one host.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

struct WebRequestOptions {
    std::vector<std::pair<std::string, std::string>> headers;
    // Non-empty: the body is written to this file (created or replaced when the answer starts) instead
    // of memory.
    std::string bodyFile;
    // A longer body fails the request ("body too large"); this bounds memory and disk use.
    std::size_t maxBodyBytes = std::size_t(64) << 20;
    double connectTimeoutSeconds = 15;
    // The transfer fails when it moves fewer than lowSpeedBytesPerSecond for lowSpeedSeconds.
    long lowSpeedBytesPerSecond = 16;
    double lowSpeedSeconds = 30;
    // Whole request, connection included.
    double totalTimeoutSeconds = 600;
};

class WebRequestService;

class WebRequest {
  public:
    enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError, Aborted };

    const std::string& Url() const { return url_; }
    bool IsDone() const { return result_ != Result::InProgress; }
    Result GetResult() const { return result_; }
    // Done with an answer of status 2xx and the whole body received.
    bool Succeeded() const { return result_ == Result::Success; }
    // Why it failed: the transport's error text, or the status line of an answer that is not 2xx
    // ("HTTP/1.1 500 Internal Server Error"). Empty while running and on success.
    const std::string& Error() const { return error_; }
    long ResponseCode() const { return responseCode_; }
    // The body received in memory (empty for a body written to a file).
    const std::vector<uint8_t>& Body() const { return body_; }
    std::string Text() const { return std::string(body_.begin(), body_.end()); }
    std::size_t BytesReceived() const { return received_; }
    // Fraction of the body received: by the announced length while running, 1 once done with success,
    // 0 when the length is unknown.
    float DownloadProgress() const;
    // Ends the transfer now (result Aborted); a file body keeps what arrived.
    void Abort();

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

  private:
    friend class WebRequestService;
    WebRequest() = default;
    struct Transfer;
    void Finish(Result result, std::string error);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);

    std::string url_;
    WebRequestOptions options_;
    Result result_ = Result::InProgress;
    std::string error_;
    long responseCode_ = 0;
    std::string statusLine_;
    std::vector<uint8_t> body_;
    std::size_t received_ = 0;
    int64_t expected_ = -1;
    bool tooLarge_ = false;
    bool fileFailed_ = false;
    std::unique_ptr<Transfer> transfer_;
    WebRequestService* service_ = nullptr;
};

class WebRequestService {
  public:
    WebRequestService();
    ~WebRequestService();  // aborts whatever still runs
    WebRequestService(const WebRequestService&) = delete;
    WebRequestService& operator=(const WebRequestService&) = delete;

    // Starts a GET. An address that cannot be requested gives a request that is already done with
    // ConnectionError.
    std::shared_ptr<WebRequest> Get(const std::string& url, WebRequestOptions options = {});
    // Moves every running transfer on without blocking and completes the finished ones.
    void Update();
    // Forgets the cookies kept for the host of the address.
    void ClearCookies(const std::string& url);
    // Every cookie of the jar as "host\tname=value" lines (tests, the debug tools).
    std::vector<std::string> Cookies() const;
    std::size_t RunningCount() const { return running_.size(); }
    void AbortAll();

  private:
    friend class WebRequest;
    void Remove(WebRequest& request);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<std::shared_ptr<WebRequest>> running_;
};

// The host of an http(s) address ("127.0.0.1" for "http://127.0.0.1:80/a"); empty when it has none.
std::string UrlHost(const std::string& url);

}  // namespace Platform
