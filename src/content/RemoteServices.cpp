#include "content/RemoteServices.h"

#include "diagnostics/MyLogger.h"
#include "platform/PlatformLog.h"

namespace Spades {

void LogStandIn(const std::string& what, const std::string& detail) {
    const std::string message = what + " is not built yet: " + detail;
    // Before the logger starts (the first start step) the line still reaches the platform log.
    if (MyLogger::Initialized())
        MyLogger::LogWarn("StandIn", message);
    else
        Platform::WritePlatformLog(Platform::PlatformLogKind::Warning, "[StandIn] " + message);
}

void RemoteContentStandIn::TidyTemporaryFiles() {
    LogStandIn("RemoteContent", "no kept bundle downloads to put in place");
}
void RemoteContentStandIn::SaveBundleRecord() {
    if (recordSaid_) return;
    recordSaid_ = true;
    LogStandIn("RemoteContent", "no asset-bundle state record to write (said once)");
}
void RemoteContentStandIn::StartBackgroundSequence() {
    LogStandIn("RemoteContent", "the background download sequence does not run");
}

Engine::Routine VersionCheckStandIn::Run() {
    LogStandIn("VersionCheck", "no version file is read, loading goes on");
    co_return;
}

void ThemeEventsStandIn::Init() {
    LogStandIn("ThemeEvents", "no theme event configuration is read");
}
std::optional<ThemeEventTable> ThemeEventsStandIn::EventTable(const std::string& /*style*/) {
    return std::nullopt;  // asked on every table style: no event table, nothing to report
}
bool ThemeEventsStandIn::NoticeOpen() {
    return false;
}
void ThemeEventsStandIn::ShowNotice() {
    LogStandIn("ThemeEvents", "no theme-event notice to show");
}

}  // namespace Spades
