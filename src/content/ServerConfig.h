#pragma once
// Addresses of the remote endpoints and the ad time-out: the configuration object
// "Configs/ServerConfig.asset", loaded once and kept for the run.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace Spades {

struct ServerConfig {
    static constexpr const char* kTypeName = "ServerConfig";
    static constexpr const char* kAddress = "Configs/ServerConfig";
    static constexpr const char* kDefaultStorageServer = "http://127.0.0.1:8642/container/spades/storage";

    std::string StorageServer = kDefaultStorageServer;  // base of the remote storage endpoint; empty: none
    // Base of the more-games endpoint that serves the version file ("<base>/plinket/more_games/...");
    // empty: none.
    std::string MoreGamesServer;
    float AdRequestTimeOutSeconds = 5.0f;

    float GetAdRequestTimeOutSeconds() const { return AdRequestTimeOutSeconds; }

    // The configuration of the run: read on first use (defaults when the content is missing or broken),
    // with the command-line override applied.
    static const ServerConfig& Get();
    // Overrides the storage base address for the run (the --storage-server option); empty clears it.
    static void OverrideStorageServer(std::string address);
    // Points both endpoints at one content server for the run (the --content-server option):
    // "<base>/container/spades/storage" and "<base>"; empty clears the override.
    static void OverrideContentServer(std::string base);
    // Forgets the loaded configuration (restart, tests).
    static void Reset();
};

// Reads the fields present; missing ones keep their defaults.
void from_json(const nlohmann::json& j, ServerConfig& config);

}  // namespace Spades
