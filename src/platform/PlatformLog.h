#pragma once
// The platform log stream: SDL's log, SDL's own messages and the lines the game writes to it.
//
// InstallPlatformLogCapture() replaces SDL's log output function. From then on every message SDL would
// print (from any thread) is delivered
//   - to the logging facade (Platform::Log) with the tag kPlatformLogTag and the level of its kind
//     (Log -> Info, Warning -> Warn, Error -> Error, Assert and Exception -> Exception), and
//   - to the platform log listeners below, which also receive the message's kind and stack trace.
// Without the capture the messages go to SDL's default output (standard error) only. The capture lets
// SDL's warnings and errors of every category through, and every line of the application category.
#include <functional>
#include <string>
#include <string_view>

namespace Platform {

enum class PlatformLogKind { Log, Warning, Error, Assert, Exception };
const char* PlatformLogKindName(PlatformLogKind kind);

inline constexpr const char* kPlatformLogTag = "Platform";

struct PlatformLogMessage {
    PlatformLogKind kind;
    std::string_view text;
    std::string_view stackTrace;  // empty for SDL's own messages
};

using PlatformLogListener = std::function<void(const PlatformLogMessage&)>;
int AddPlatformLogListener(PlatformLogListener listener);
void RemovePlatformLogListener(int token);

// Writes a message to the platform log (through SDL_LogMessage, application category).
void WritePlatformLog(PlatformLogKind kind, std::string_view text, std::string_view stackTrace = {});

// Installs the capture (again installing it is harmless: there is one output function). Passing
// echo = true also prints every message to standard error as SDL's default output would.
void InstallPlatformLogCapture(bool echo = false);
// Gives SDL its default output back.
void RemovePlatformLogCapture();
bool PlatformLogCaptureInstalled();

}  // namespace Platform
