// Web requests against the local content server started by the test (127.0.0.1, a free port).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ContentServer.h"
#include "platform/WebRequest.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using Platform::WebRequest;
using SpadesTools::Fault;

// Runs a real content server over a fresh folder holding one file of 10000 bytes. Requests advance
// only when the service's Update is called, so tests pump it as a game's frame loop would.
class WebRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ =
            TestFiles::FreshFolder("web", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        TestFiles::WriteFile(root_ / "storage/1.0.0/Spades-GooglePlay/a.bundle", std::string(10000, 'a'));
        server_ = std::make_unique<SpadesTools::ContentServer>(root_.string());
        ASSERT_GT(server_->Start(), 0);
    }
    void TearDown() override {
        // The service must go before the server, and the files last, since the server serves them.
        web_.reset();  // closes the kept connections, so the server stops at once
        server_->Stop();
        fs::remove_all(root_);
    }
    // Frames until the request is done, at most 15 s of real time.
    bool Pump(const std::shared_ptr<WebRequest>& r) {
        // A steady clock is not moved by changes to the system time. The result tells whether the
        // request finished, not whether it succeeded.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!r->IsDone() && std::chrono::steady_clock::now() < until) {
            web_->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return r->IsDone();
    }
    std::string FileUrl() const {
        return server_->BaseUrl() + "/files/storage/1.0.0/Spades-GooglePlay/a.bundle";
    }

    fs::path root_;
    std::unique_ptr<SpadesTools::ContentServer> server_;
    std::unique_ptr<Platform::WebRequestService> web_ = std::make_unique<Platform::WebRequestService>();
};

TEST_F(WebRequestTest, FetchesABodyWithHeadersAndEndpointAnswers) {
    Platform::WebRequestOptions o;
    o.headers = {{"___sv", "1"}, {"___pp", "0.5"}};
    // The storage address answers with JSON whose "Url" names the real file address; the file
    // itself is fetched from there further down.
    auto r = web_->Get(server_->StorageBase() + "/1.0.0/Spades-GooglePlay/a.bundle", o);
    ASSERT_TRUE(Pump(r));
    ASSERT_TRUE(r->Succeeded()) << r->Error();
    EXPECT_EQ(r->ResponseCode(), 200);
    EXPECT_NE(r->Text().find("\"Url\":\"" + FileUrl() + "\""), std::string::npos) << r->Text();
    auto seen = server_->Requests().back();
    EXPECT_EQ(seen.headers["___sv"], "1");
    EXPECT_EQ(seen.headers["___pp"], "0.5");

    auto file = web_->Get(FileUrl());
    ASSERT_TRUE(Pump(file));
    EXPECT_TRUE(file->Succeeded());
    EXPECT_EQ(file->Body().size(), 10000u);
    EXPECT_FLOAT_EQ(file->DownloadProgress(), 1.0f);
}

TEST_F(WebRequestTest, BodyGoesStraightToAFile) {
    Platform::WebRequestOptions o;
    o.bodyFile = (root_ / "out.tmp").string();
    auto r = web_->Get(FileUrl(), o);
    ASSERT_TRUE(Pump(r));
    ASSERT_TRUE(r->Succeeded()) << r->Error();
    // With bodyFile set, the bytes go to the file and the in-memory body stays empty.
    EXPECT_TRUE(r->Body().empty());
    EXPECT_EQ(fs::file_size(root_ / "out.tmp"), 10000u);
}

// Every way a server can fail ends the request with an error text, never success.
TEST_F(WebRequestTest, FailuresEndWithAnErrorText) {
    // Each case pairs a fault of the server with the result kind and a part of the error text that
    // the request must end with.
    struct Case {
        Fault fault;
        WebRequest::Result result;
        std::string errorPart;
    };
    const Case cases[] = {
        {Fault::ServerError, WebRequest::Result::ProtocolError, "500 Internal Server Error"},
        {Fault::Truncated, WebRequest::Result::ConnectionError, "partial"},
        {Fault::Endless, WebRequest::Result::DataProcessingError, "body too large"},
        {Fault::Slow, WebRequest::Result::ConnectionError, "Timeout"},
        {Fault::NoAnswer, WebRequest::Result::ConnectionError, "Timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.fault));
        server_->SetFault(c.fault, 1);
        Platform::WebRequestOptions o;
        // The cap of 1048576 bytes is far above the 10000-byte file, so of these cases only the
        // endless body runs into it.
        o.maxBodyBytes = 1 << 20;
        // A transfer slower than 100 bytes per second for 1 second is given up. That ends the Slow
        // and NoAnswer cases well within the 15 seconds of Pump.
        o.lowSpeedBytesPerSecond = 100;
        o.lowSpeedSeconds = 1;
        auto r = web_->Get(FileUrl(), o);
        ASSERT_TRUE(Pump(r));
        EXPECT_EQ(r->GetResult(), c.result) << r->Error();
        EXPECT_NE(r->Error().find(c.errorPart), std::string::npos) << r->Error();
        // What arrived before the failure may remain in the body, but never more than the cap.
        EXPECT_LE(r->Body().size(), o.maxBodyBytes);
    }
}

TEST_F(WebRequestTest, OnlyHttpAddressesAreFetched) {
    for (const std::string url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "", "not a url"}) {
        auto r = web_->Get(url);
        // These addresses are refused within Get itself: the request is already done although
        // Update was not called.
        EXPECT_TRUE(r->IsDone()) << url;
        EXPECT_FALSE(r->Succeeded()) << url;
        EXPECT_FALSE(r->Error().empty()) << url;
    }
    // Nothing listens on a stopped server's port: a connection error, soon.
    int port = server_->Port();
    server_->Stop();
    auto r = web_->Get("http://127.0.0.1:" + std::to_string(port) + "/x");
    ASSERT_TRUE(Pump(r));
    EXPECT_EQ(r->GetResult(), WebRequest::Result::ConnectionError);
}

TEST_F(WebRequestTest, CookiesOfOneHostAreCleared) {
    server_->SetCookieOnAnswers(true);
    auto first = web_->Get(FileUrl());
    ASSERT_TRUE(Pump(first));
    ASSERT_EQ(web_->Cookies().size(), 1u);
    auto second = web_->Get(FileUrl());
    ASSERT_TRUE(Pump(second));
    EXPECT_EQ(server_->Requests().back().headers["cookie"], "file=1") << "kept cookies are sent";

    // Clearing goes by host, so an unrelated address leaves the cookie in place, while any address
    // on the server's host, here the file's, removes it.
    web_->ClearCookies("http://other.example/");
    EXPECT_EQ(web_->Cookies().size(), 1u);
    web_->ClearCookies(FileUrl());
    EXPECT_TRUE(web_->Cookies().empty());
    // The server stops setting cookies first, so one sent with the third request could only be a
    // leftover in the client.
    server_->SetCookieOnAnswers(false);
    auto third = web_->Get(FileUrl());
    ASSERT_TRUE(Pump(third));
    EXPECT_EQ(server_->Requests().back().headers.count("cookie"), 0u);
}

TEST_F(WebRequestTest, AbortEndsAtOnce) {
    server_->SetFault(Fault::Slow, 1);
    auto r = web_->Get(FileUrl());
    // One Update lets the service take up the request. Abort then settles the result and removes
    // it from the running ones without a further Update.
    web_->Update();
    r->Abort();
    EXPECT_EQ(r->GetResult(), WebRequest::Result::Aborted);
    EXPECT_EQ(web_->RunningCount(), 0u);
}

}  // namespace
