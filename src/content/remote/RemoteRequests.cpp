/*
 * Builds what the remote downloads have in common: the header list that identifies an install, the
 * transfer options, the pause between retries and the wait for a request inside a routine. The
 * install identifier is the only state kept between runs. It lives in the preference store and
 * goes out with each header list, next to device, version, progress and error tag.
 */
#include "content/remote/RemoteRequests.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/Device.h"
#include "platform/Guid.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "save/PrefsHelper.h"

namespace Spades {

double GetWaitForSeconds(int retry_number) {
    // From retry 6 on the power is skipped, as 3^6 + 12 = 741 is past the cap already.
    double seconds = retry_number >= 6 ? 300.0 : std::min(std::pow(3.0, retry_number) + 12.0, 300.0);
    // A negative number gets the wait of retry 0; the formula would give about 12.3 for -1.
    if (retry_number < 0) seconds = 13.0;
    Platform::LogWarn("AssetbundleHelper", fmt::format("当前下载出错, 将在等待{0}秒后重新下载...", seconds));
    return seconds;
}

std::string InstallIdentifier(Platform::PrefsStore& store) {
    std::string id = store.GetString(kInstallIdKey);
    if (!id.empty()) return id;
    id = Platform::NewGuid();
    // Stored and flushed before it is returned, so later calls find this value instead of making a
    // new one.
    store.SetString(kInstallIdKey, id);
    store.Flush();
    return id;
}

std::string InstallIdentifier() {
    return InstallIdentifier(Platform::PrefsStore::Default());
}

std::string FormatProgress(float progress) {
    return fmt::format("{}", progress);
}

std::vector<std::pair<std::string, std::string>> IdentificationHeaders(const std::string& version,
                                                                       float progress,
                                                                       const std::string& errorTag) {
    return {
        {"___did", Platform::DeviceUniqueIdentifier()},
        {"___pid", InstallIdentifier()},
        {"___pf", Platform::PlatformName()},
        {"___cv", version},
        {"___sv", "1"},
        {"___aid", Platform::ProductName()},
        {"___pp", FormatProgress(progress)},
        {"___tag", Quillmere::Helpers::Base64Encode(errorTag)},
    };
}

Platform::WebRequestOptions RemoteLimits::Options(std::size_t maxBytes) const {
    Platform::WebRequestOptions o;
    o.maxBodyBytes = maxBytes;
    o.connectTimeoutSeconds = connectTimeoutSeconds;
    o.lowSpeedBytesPerSecond = lowSpeedBytesPerSecond;
    o.lowSpeedSeconds = lowSpeedSeconds;
    o.totalTimeoutSeconds = totalTimeoutSeconds;
    return o;
}

Engine::Routine WaitFor(std::shared_ptr<Platform::WebRequest> request) {
    // The shared pointer parameter lives in the coroutine frame, so the raw pointer stays valid
    // for the condition while the routine is suspended.
    Platform::WebRequest* r = request.get();
    if (!r) co_return;
    co_await Engine::Until([r] { return r->IsDone(); });
}

}  // namespace Spades
