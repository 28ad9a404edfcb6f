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

}  // namespace Spades
