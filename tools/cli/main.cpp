// spades-cli: headless tools of the game. The subcommands register themselves (CommandRegistry.h).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <map>

#include "CommandRegistry.h"
#include "platform/Log.h"

namespace SpadesCli {

// Created at the first call, because commands register from static objects whose order across
// source files is not fixed.
std::vector<std::unique_ptr<Command>>& Commands() {
    static std::vector<std::unique_ptr<Command>> commands;
    return commands;
}

int Fail(int code, const std::string& message) {
    std::string line = message;
    // Messages may span lines, as parser texts can; this keeps each error on one line.
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::cerr << "spades-cli: " << line << std::endl;
    return code;
}

int UsageError(const std::string& message) {
    return Fail(kExitUsage, message);
}

std::optional<uint64_t> ParseSeed(const std::string& text) {
    // The largest 64-bit value has 20 digits, so longer texts are refused, as are signs and
    // spaces.
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently. After
        // 1844674407370955161 a final 5 still fits, but a final 6 lowers the limit to
        // 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

struct LogLinesToStderr::Impl {
    Platform::ScopedLogListener listener{
        [](const Platform::LogRecord& r) {
            if (r.level == Platform::LogLevel::Info) return;
            const char* level = r.level == Platform::LogLevel::Warn    ? "Warn"
                                : r.level == Platform::LogLevel::Error ? "Error"
                                                                       : "Exception";
            std::string message(r.message);
            std::replace(message.begin(), message.end(), '\n', ' ');
            std::cerr << "spades-cli: " << level << " " << r.tag << ": " << message << std::endl;
        },
        Platform::LogLevel::Warn};
};
LogLinesToStderr::LogLinesToStderr() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as unique_ptr needs to delete it. Destroying the object
// ends the listening.
LogLinesToStderr::~LogLinesToStderr() = default;

}  // namespace SpadesCli

int main(int argc, char** argv) {
    using namespace SpadesCli;
    CLI::App app{"spades-cli: headless tools of the Spades game"};
    app.require_subcommand(1, 1);
    std::map<CLI::App*, Command*> bySub;
    auto& commands = Commands();
    // Registration order may vary with the build, so sorting by name keeps the help text stable.
    std::sort(commands.begin(), commands.end(),
              [](const auto& a, const auto& b) { return std::string(a->Name()) < std::string(b->Name()); });
    for (auto& command : commands) {
        CLI::App* sub = app.add_subcommand(command->Name(), command->Description());
        command->Setup(*sub);
        bySub[sub] = command.get();
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return UsageError(e.what());
    }
    for (auto& [sub, command] : bySub) {
        if (sub->parsed()) return command->Run();
    }
    return UsageError("no subcommand given");
}
