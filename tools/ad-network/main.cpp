// spades-ad-network: a small house-ad network on 127.0.0.1 for the desktop game and its tests.
//
//   GET /v1/init                          {"ok": true}
//   GET /v1/ad?format=banner|interstitial|rewarded&unit=ID
//                                         {"fill": true, "creative": "HouseAds/...", "length": 5}
//                                         or {"fill": false, "error": "No fill"}
//   GET /v1/consent                       {"required": true|false}
//   GET /v1/mode?set=MODE                 switches the test mode (the answer names it)
//
// Modes: "normal"; "nofill" (every ad request answers without an ad); "slow" (ad answers come after
// --slow-seconds, past the game's time-out); "error" (ad requests answer 500); "consent" (the player's
// region requires the consent form). It binds to 127.0.0.1 only, prints its address on the first line of
// standard output, and ends by itself after --lifetime seconds (0: never), or on SIGINT/SIGTERM.
#include <httplib.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

namespace {

httplib::Server* gServer = nullptr;

void Stop(int) {
    if (gServer) gServer->stop();
}

bool KnownMode(const std::string& mode) {
    return mode == "normal" || mode == "nofill" || mode == "slow" || mode == "error" || mode == "consent";
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = "normal";
    int port = 0;
    double slowSeconds = 8;
    double lifetime = 0;
    double adLength = 5;
    CLI::App cli{"spades-ad-network: the local house-ad network (127.0.0.1 only)"};
    cli.add_option("--mode", mode, "normal, nofill, slow, error or consent")->check([](const std::string& m) {
        return KnownMode(m) ? std::string() : "unknown mode " + m;
    });
    cli.add_option("--port", port, "Port to listen on (0: any free port)")->check(CLI::Range(0, 65535));
    cli.add_option("--slow-seconds", slowSeconds, "Answer delay of the slow mode")
        ->check(CLI::Range(0.0, 60.0));
    cli.add_option("--ad-length", adLength, "Length of the full-screen ads in seconds")
        ->check(CLI::Range(0.5, 60.0));
    cli.add_option("--lifetime", lifetime, "End after this many seconds (0: run until stopped)")
        ->check(CLI::NonNegativeNumber);
    CLI11_PARSE(cli, argc, argv);

    std::mutex mutex;
    httplib::Server server;
    gServer = &server;
    std::atomic<int> requests{0};

    const auto currentMode = [&] {
        std::lock_guard lock(mutex);
        return mode;
    };
    const auto reply = [](httplib::Response& res, const nlohmann::json& body, int status = 200) {
        res.status = status;
        res.set_content(body.dump(), "application/json");
    };

    server.Get("/v1/init", [&](const httplib::Request&, httplib::Response& res) {
        ++requests;
        reply(res, {{"ok", true}});
    });
    server.Get("/v1/consent", [&](const httplib::Request&, httplib::Response& res) {
        reply(res, {{"required", currentMode() == "consent"}});
    });
    server.Get("/v1/mode", [&](const httplib::Request& req, httplib::Response& res) {
        const std::string wanted = req.get_param_value("set");
        if (!KnownMode(wanted)) {
            reply(res, {{"error", "unknown mode"}}, 400);
            return;
        }
        {
            std::lock_guard lock(mutex);
            mode = wanted;
        }
        reply(res, {{"mode", wanted}});
    });
    server.Get("/v1/ad", [&](const httplib::Request& req, httplib::Response& res) {
        ++requests;
        const std::string format = req.get_param_value("format");
        if (format != "banner" && format != "interstitial" && format != "rewarded") {
            reply(res, {{"fill", false}, {"error", "unknown format"}}, 400);
            return;
        }
        const std::string m = currentMode();
        if (m == "error") {
            reply(res, {{"fill", false}, {"error", "Internal error"}}, 500);
            return;
        }
        if (m == "slow") std::this_thread::sleep_for(std::chrono::duration<double>(slowSeconds));
        if (m == "nofill") {
            reply(res, {{"fill", false}, {"error", "No fill"}});
            return;
        }
        reply(res, {{"fill", true}, {"creative", "HouseAds/" + format}, {"length", adLength}});
    });

    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                                : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        std::fprintf(stderr, "spades-ad-network: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("spades-ad-network listening on http://127.0.0.1:%d (mode %s)\n", bound, mode.c_str());
    std::fflush(stdout);
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    std::thread timer;
    if (lifetime > 0)
        timer = std::thread([&server, lifetime] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(lifetime);
            while (std::chrono::steady_clock::now() < end && !server.is_running())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            while (std::chrono::steady_clock::now() < end && server.is_running())
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            server.stop();
        });
    server.listen_after_bind();
    if (timer.joinable()) timer.join();
    return 0;
}
