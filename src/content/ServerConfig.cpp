/*
 * Loads the endpoint addresses and ad time-out on first use and lays the command-line overrides
 * over them. The overrides are stored apart from the loaded values, so they survive Reset.
 */
#include "content/ServerConfig.h"

#include "content/ConfigLoaders.h"

namespace Spades {

void from_json(const nlohmann::json& j, ServerConfig& c) {
    ServerConfig defaults;
    c.StorageServer = j.value("StorageServer", defaults.StorageServer);
    c.MoreGamesServer = j.value("MoreGamesServer", defaults.MoreGamesServer);
    c.AdRequestTimeOutSeconds = j.value("AdRequestTimeOutSeconds", defaults.AdRequestTimeOutSeconds);
}

namespace {
std::optional<ServerConfig> g_config;
std::string g_storageOverride;
std::string g_moreGamesOverride;
}  // namespace

const ServerConfig& ServerConfig::Get() {
    if (!g_config) {
        auto loaded = Quillmere::Helpers::ScriptConfig<ServerConfig>::Get(kAddress);
        g_config = loaded ? *loaded : ServerConfig{};
        // Zero and negative time-outs become 5 seconds; the negated test would catch NaN too.
        if (!(g_config->AdRequestTimeOutSeconds > 0)) g_config->AdRequestTimeOutSeconds = 5.0f;
    }
    // Applied on every call, so an override set after loading still takes effect.
    if (!g_storageOverride.empty()) g_config->StorageServer = g_storageOverride;
    if (!g_moreGamesOverride.empty()) g_config->MoreGamesServer = g_moreGamesOverride;
    return *g_config;
}

void ServerConfig::OverrideStorageServer(std::string address) {
    g_storageOverride = std::move(address);
    // The override was written into the loaded values, so clearing it needs a fresh load to bring
    // back the configured address.
    if (g_storageOverride.empty()) g_config.reset();
}

void ServerConfig::OverrideContentServer(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Trailing slashes are gone by now, so joining the storage path gives no double slash.
    g_moreGamesOverride = base;
    OverrideStorageServer(base.empty() ? std::string() : base + "/container/spades/storage");
    if (base.empty()) g_config.reset();
}

void ServerConfig::Reset() {
    g_config.reset();
}

}  // namespace Spades
