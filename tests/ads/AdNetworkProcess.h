#pragma once
// spades-ad-network run by a test for its lifetime: started in a mode, its address read from its first
// line, ended (by its process id) when the test is done.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>

namespace AdsTest {

class AdNetworkProcess {
  public:
    explicit AdNetworkProcess(const std::string& mode, const std::string& extra = "") {
        const std::string command = std::string(SPADES_AD_NETWORK_PATH) + " --lifetime 120 --mode " + mode +
                                    " " + extra + " 2>&1 & echo $!";
        pipe_ = popen(command.c_str(), "r");
        char line[256] = {};
        if (pipe_ && fgets(line, sizeof line, pipe_)) pid_ = std::atoi(line);
        if (pipe_ && fgets(line, sizeof line, pipe_)) {
            const std::string text(line);
            const auto at = text.find("http://");
            if (at != std::string::npos) url_ = text.substr(at, text.find(' ', at) - at);
        }
    }
    ~AdNetworkProcess() {
        if (pid_ > 0) kill(pid_, SIGTERM);
        if (pipe_) pclose(pipe_);
    }
    AdNetworkProcess(const AdNetworkProcess&) = delete;
    AdNetworkProcess& operator=(const AdNetworkProcess&) = delete;

    // "http://127.0.0.1:PORT"; empty when the network did not start.
    const std::string& Url() const { return url_; }

  private:
    FILE* pipe_ = nullptr;
    pid_t pid_ = 0;
    std::string url_;
};

}  // namespace AdsTest
