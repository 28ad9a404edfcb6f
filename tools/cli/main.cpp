// spades-cli: headless tools of the game. The subcommands register themselves (CommandRegistry.h).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <map>

#include "CommandRegistry.h"

namespace SpadesCli {

std::vector<std::unique_ptr<Command>>& Commands() {
    static std::vector<std::unique_ptr<Command>> commands;
    return commands;
}

int UsageError(const std::string& message) {
    std::string line = message;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::cerr << "spades-cli: " << line << std::endl;
    return kExitUsage;
}

}  // namespace SpadesCli

int main(int argc, char** argv) {
    using namespace SpadesCli;
    CLI::App app{"spades-cli: headless tools of the Spades game"};
    app.require_subcommand(1, 1);
    std::map<CLI::App*, Command*> bySub;
    auto& commands = Commands();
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
