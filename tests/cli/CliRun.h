/*
 * Stdout comes back through a popen pipe, while stderr goes to a temporary file that is read and
 * deleted once the process has ended, so the two streams never mix.
 */
#pragma once
// Runs the built spades-cli with a command line (passed to the shell) and collects its exit code, stdout
// and stderr.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace CliTest {

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline CliRun RunCli(const std::string& args) {
    static int counter = 0;
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    // The process id and the counter keep apart test programs running side by side and repeated
    // calls within one of them.
    const std::string errFile =
        (dir / ("spades_cli_err_" + std::to_string(::getpid()) + "_" + std::to_string(++counter))).string();
    const std::string command = std::string(SPADES_BINARY_DIR) + "/spades-cli " + args + " 2>" + errFile;
    CliRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 65536> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    // -1 marks a shell that did not exit normally; a failed popen leaves the same value.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    std::stringstream ss;
    ss << err.rdbuf();
    run.err = ss.str();
    std::filesystem::remove(errFile);
    return run;
}

}  // namespace CliTest
