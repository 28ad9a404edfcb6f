#pragma once
// The subcommands of spades-cli. Each lives in its own .cpp file and registers itself with a static
//   static SpadesCli::CommandRegistration<MyCommand> registration;
// main() only builds the command line from the registry and dispatches to the chosen command.
//
// Exit codes: 0 success; 2 bad arguments or bad input (one line on stderr); 1 an internal failure or a
// save that did not reach the store; 3 the saved game's store cannot be opened (busy, full disk, I/O
// error, read-only, a link); 4 another process of the game owns the data folder.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace SpadesCli {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStore = 3;
constexpr int kExitInUse = 4;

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
// Prints "spades-cli: <message>" as one line on stderr and returns code.
int Fail(int code, const std::string& message);

// A seed as given on the command line: a whole number 0 .. 2^64-1 in decimal, nothing else.
std::optional<uint64_t> ParseSeed(const std::string& text);

// While alive, the game's Warn, Error and Exception log lines go to stderr as
// "spades-cli: <Level> <tag>: <message>".
class LogLinesToStderr {
  public:
    LogLinesToStderr();
    ~LogLinesToStderr();
    LogLinesToStderr(const LogLinesToStderr&) = delete;
    LogLinesToStderr& operator=(const LogLinesToStderr&) = delete;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace SpadesCli
