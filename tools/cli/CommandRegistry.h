#pragma once
// The subcommands of spades-cli. Each lives in its own .cpp file and registers itself with a static
//   static SpadesCli::CommandRegistration<MyCommand> registration;
// main() only builds the command line from the registry and dispatches to the chosen command.
//
// Exit codes: 0 success; 2 bad arguments or bad input (one line on stderr); 1 an internal failure.
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace SpadesCli {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

class Command {
  public:
    virtual ~Command() = default;
    virtual const char* Name() const = 0;
    virtual const char* Description() const = 0;
    // Declares the subcommand's options on its CLI11 subcommand.
    virtual void Setup(CLI::App& sub) = 0;
    // Runs after a successful parse; returns the exit code.
    virtual int Run() = 0;
};

std::vector<std::unique_ptr<Command>>& Commands();

template <class T>
struct CommandRegistration {
    CommandRegistration() { Commands().push_back(std::make_unique<T>()); }
};

// Prints "spades-cli: <message>" as one line on stderr and returns kExitUsage.
int UsageError(const std::string& message);

}  // namespace SpadesCli
