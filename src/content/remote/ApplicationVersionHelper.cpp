/*
 * Decides from a small version file whether the player goes on, may update or must update, and
 * keeps that file current. StartInitialized notes the installed version and has the file read;
 * CheckApplicationVersion turns the verdict of Check into a call-back or a dialog.
 * DownloadVersionFile needs two requests, the first answering with the address for the second, and
 * then has the new file read in. The three version strings are the shared state, so a check
 * compares whatever they hold at that moment.
 */
#include "content/remote/ApplicationVersionHelper.h"

#include <memory>

#include "content/PlatformHelper.h"
#include "content/ServerConfig.h"
#include "content/localization/LocalizationHelper.h"
#include "content/remote/AssetbundleHelper.h"
#include "content/remote/RemoteDialogs.h"
#include "platform/DataFolder.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/WebRequest.h"
#include "save/FileHelper.h"

namespace Spades {

namespace {
constexpr const char* kTag = "ApplicationVersionHelper";

// Splits at the dots into numbers, with -1 for a part that is empty or not all digits: "1.2.x"
// gives 1, 2, -1, and "" gives a single -1.
std::vector<int> VersionParts(const std::string& text) {
    std::vector<int> parts;
    size_t start = 0;
    // The <= lets a dot at the end yield its empty last part: "1.2." gives 1, 2, -1.
    while (start <= text.size()) {
        size_t dot = text.find('.', start);
        if (dot == std::string::npos) dot = text.size();
        std::string part = Quillmere::Helpers::Trim(text.substr(start, dot - start));
        int value = -1;
        // At most nine digits are accepted, so std::stoi cannot overflow an int.
        if (!part.empty() && part.size() < 10 && part.find_first_not_of("0123456789") == std::string::npos)
            value = std::stoi(part);
        parts.push_back(value);
        start = dot + 1;
    }
    return parts;
}
}  // namespace

ApplicationVersionHelper::ApplicationVersionHelper(Platform::WebRequestService& web, RemoteLimits limits)
    : web_(web), limits_(limits) {}

int ApplicationVersionHelper::CompareVersions(const std::string& a, const std::string& b) {
    auto pa = VersionParts(a), pb = VersionParts(b);
    for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        if (i >= pa.size()) return -1;  // a missing component is lower than a present one
        if (i >= pb.size()) return 1;
        if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
    }
    return 0;
}

Engine::Routine ApplicationVersionHelper::StartInitialized() {
    string_application_version = Platform::ApplicationVersion();
    co_await UpdateVersion();
}

Engine::Routine ApplicationVersionHelper::UpdateVersion() {
    co_await Engine::NextFrame();
    ReadVersionText(Quillmere::Helpers::FileHelper::ReadText(Platform::DataPath(kVersionFile)));
}

void ApplicationVersionHelper::ReadVersionText(const std::string& text) {
    if (string_application_version.empty()) string_application_version = Platform::ApplicationVersion();
    // Both start as the installed version, so text without a fitting row makes Check answer
    // Continue.
    string_store_version = string_application_version;
    string_support_version = string_application_version;
    // Only lines that begin with "GooglePlay," count; the last one with three fields wins.
    const std::string platform = Quillmere::Helpers::PlatformHelper::GetPlatformString();
    for (const auto& fields : Quillmere::Helpers::SplitPlainCsv(text)) {
        if (fields.size() < 3 || fields[0] != platform) continue;
        string_store_version = Quillmere::Helpers::Trim(fields[1]);
        string_support_version = Quillmere::Helpers::Trim(fields[2]);
    }
}

// With store 1.3 and support 1.2, an installed 1.3 continues, 1.2.5 gets the optional dialog and
// 1.1 the forced one. The store version is tested first, so an installed version at or above it
// passes whatever the support version says.
ApplicationVersionHelper::Verdict ApplicationVersionHelper::Check() const {
    const std::string& installed = string_application_version;
    if (CompareVersions(string_store_version, installed) <= 0) return Verdict::Continue;
    if (CompareVersions(string_support_version, installed) > 0) return Verdict::ForcedUpdate;
    return Verdict::OptionalUpdate;
}

void ApplicationVersionHelper::CheckApplicationVersion(std::function<void()> onContinue,
                                                       ConfirmDialogs& dialogs) {
    const Verdict verdict = Check();
    if (verdict == Verdict::Continue) {
        if (onContinue) onContinue();
        return;
    }
    using Quillmere::Localization::GetText;
    ConfirmDialogs::Request request;
    request.layout = ConfirmDialogs::Layout::Text;
    request.title = GetText("application_version_title", "normal_regions");
    request.desc = GetText("application_version_message", "normal_regions");
    request.yes = GetText("btn_update", "normal_regions");
    // The dialog reports the pressed button by its label, so the translated text is kept for the
    // comparison in the call-backs.
    const std::string update = request.yes;
    Platform::LogInfo(kTag, "installed " + string_application_version + ", store " + string_store_version +
                                ", supported from " + string_support_version);
    if (verdict == Verdict::ForcedUpdate) {
        request.closeOnClick = false;  // the dialog stays; loading never goes on
        dialogs.Open(request, [update](const std::string& label) {
            if (label == update) Quillmere::Helpers::PlatformHelper::JoinMarket();
        });
        return;
    }
    request.no = GetText("close", "normal_regions");
    request.closeOnClick = true;
    // Copies of the dialog's call-back share this one function object; onContinue may be empty,
    // hence the test before the call.
    auto go = std::make_shared<std::function<void()>>(std::move(onContinue));
    dialogs.Open(request, [update, go](const std::string& label) {
        if (label == update)
            Quillmere::Helpers::PlatformHelper::JoinMarket();
        else if (*go)
            (*go)();
    });
}

std::string ApplicationVersionHelper::VersionFileAddress() const {
    std::string base = ServerConfig::Get().MoreGamesServer;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/plinket/more_games/" + Platform::PackageIdentifier() + ".txt";
}

// Runs until a file is fetched, a request is aborted or the server address is empty. error_type
// and progress describe the previous attempt and go out in the headers of the next one. The string
// is taken by value because the routine lives on across its waits and must own it.
Engine::Routine ApplicationVersionHelper::DownloadVersionFile(std::string error_type, float progress,
                                                              int retry_number) {
    for (;; ++retry_number) {
        // Looked up again in each round, so an address that becomes empty also ends the retries.
        if (ServerConfig::Get().MoreGamesServer.empty()) co_return;
        std::string url = VersionFileAddress();
        web_.ClearCookies(url);
        auto options = limits_.Options(limits_.maxAnswerBytes);
        // The member is still empty when StartInitialized has not run yet, so the platform is
        // asked instead.
        options.headers = IdentificationHeaders(
            string_application_version.empty() ? Platform::ApplicationVersion() : string_application_version,
            progress, error_type);
        auto request = web_.Get(url, options);
        co_await WaitFor(request);
        Platform::LogInfo(kTag, "下载地址：" + url);
        // An abort ends the routine without another attempt, unlike the failures below.
        if (request->GetResult() == Platform::WebRequest::Result::Aborted) co_return;
        if (!request->Succeeded() || request->Body().empty()) {
            Platform::LogWarn(kTag, "connect error");
            co_await Engine::Seconds(GetWaitForSeconds(retry_number));
            error_type = "connect error";
            progress = 0;
            continue;
        }
        // The answer is not the file itself but JSON that carries its address; without one the
        // round counts as failed under its own error tag.
        std::string real = ParseDownloadUrl(request->Text());
        if (real.empty()) {
            Platform::LogWarn(kTag, "shield user");
            co_await Engine::Seconds(GetWaitForSeconds(retry_number));
            error_type = "shield user";
            progress = 0;
            continue;
        }
        Platform::LogInfo(kTag, "真实下载地址：" + real);
        web_.ClearCookies(real);
        auto download = web_.Get(real, limits_.Options(limits_.maxFileBytes));
        co_await WaitFor(download);
        if (download->GetResult() == Platform::WebRequest::Result::Aborted) co_return;
        if (download->Succeeded()) {
            SaveDataFile(kVersionFile, download->Body());
            // UpdateVersion reads from the data folder, so after a failed save it finds the file
            // that was there before.
            co_await UpdateVersion();
            co_return;
        }
        Platform::LogWarn(kTag, download->Error());
        co_await Engine::Seconds(GetWaitForSeconds(retry_number));
        error_type = download->Error();
        progress = download->DownloadProgress();
    }
}

}  // namespace Spades
