#pragma once
// What every request to the remote endpoints shares: the identification headers, the install
// identifier, the retry wait, and waiting for a request inside a routine.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Routine.h"
#include "platform/WebRequest.h"

namespace Platform {
class PrefsStore;
}

namespace Spades {

// The wait before retry number n: min(3^n + 12, 300) seconds (13, 15, 21, 39, 93, 255, then 300). Logs
// "当前下载出错, 将在等待{0}秒后重新下载..." at warning level.
double GetWaitForSeconds(int retry_number);

// The install identifier: a GUID in its hyphenated form, made on first request and kept (plain, flushed)
// under "_DeviceId_OnceInstall".
std::string InstallIdentifier(Platform::PrefsStore& store);
std::string InstallIdentifier();
inline constexpr const char* kInstallIdKey = "_DeviceId_OnceInstall";

// "___did", "___pid", "___pf", "___cv", "___sv", "___aid", "___pp" and "___tag" (Base64 of the error tag).
std::vector<std::pair<std::string, std::string>> IdentificationHeaders(const std::string& version,
                                                                       float progress,
                                                                       const std::string& errorTag);

// The progress fraction as the headers carry it ("0", "0.5", "1").
std::string FormatProgress(float progress);

// Limits of remote content (memory and disk ceilings, and how long a stalled transfer may take).
struct RemoteLimits {
    std::size_t maxAnswerBytes = 64 * 1024;           // an endpoint's JSON answer
    std::size_t maxFileBytes = std::size_t(8) << 20;  // a plain file (catalog, version file)
    std::size_t maxBundleBytes = std::size_t(64) << 20;
    std::size_t maxManifestTextBytes = std::size_t(1) << 20;
    std::size_t maxManifestEntries = 4096;
    double connectTimeoutSeconds = 15;
    long lowSpeedBytesPerSecond = 16;
    double lowSpeedSeconds = 30;
    double totalTimeoutSeconds = 600;

    Platform::WebRequestOptions Options(std::size_t maxBytes) const;
};

// Waits on the frame loop until the request is done (the service is advanced by the frame loop).
Engine::Routine WaitFor(std::shared_ptr<Platform::WebRequest> request);

}  // namespace Spades
