// spades-cli duel and bot --stdio: the duplicate duel prints its figures for both players, the expert
// answers views as an outside bot, and a tiny bot written here as a shell script plays whole matches
// through the protocol (and a bot that breaks the rules stops the duel with a clear message).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "../support/TestFiles.h"

namespace {

using nlohmann::json;

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs spades-cli with `args`, stdin from `input`.
CliResult Cli(const std::string& args, const std::string& input = {}) {
    const auto dir = TestFiles::FreshFolder("cli", "duel");
    TestFiles::WriteFile(dir / "in.txt", input);
    const std::string command = std::string(SPADES_BINARY_DIR) + "/spades-cli " + args + " <" +
                                (dir / "in.txt").string() + " 2>" + (dir / "err.txt").string();
    CliResult run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(dir / "err.txt");
    std::stringstream ss;
    ss << err.rdbuf();
    run.err = ss.str();
    std::filesystem::remove_all(dir);
    return run;
}

// The output lines that begin with `prefix`, without the timings (which vary from run to run).
std::string LinesOf(const std::string& out, const std::string& prefix, bool withTimes = true) {
    std::istringstream in(out);
    std::string line, text;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0 && (withTimes || line.find("decision time") == std::string::npos))
            text += line + "\n";
    return text;
}

TEST(Duel, PrintsTheFiguresOfBothPlayers) {
    const CliResult run =
        Cli("duel --a expert --b rules --pairs 2 --sandbag --seed 4 --expert-card-budget 4000");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Duel: A expert vs B rules, 2 deal pairs (4 matches), 250 points, sandbag on"),
              std::string::npos)
        << run.out;
    for (const char* side : {"A expert: ", "B rules: "}) {
        for (const char* figure : {"matches won", "95 % interval", "rounds set", "bags per round",
                                   "nil bids made", "decision time bid p50", "card p50"})
            EXPECT_NE(LinesOf(run.out, side).find(figure), std::string::npos) << side << figure;
    }
    // Both sides played the same matches: won adds up to 4.
    int wonA = -1, wonB = -1;
    std::sscanf(run.out.c_str() + run.out.find("A expert: matches won"), "A expert: matches won %d", &wonA);
    std::sscanf(run.out.c_str() + run.out.find("B rules: matches won"), "B rules: matches won %d", &wonB);
    EXPECT_EQ(wonA + wonB, 4);
    // The same seed plays the same duel.
    const CliResult again =
        Cli("duel --a expert --b rules --pairs 2 --sandbag --seed 4 --expert-card-budget 4000");
    EXPECT_EQ(LinesOf(again.out, "", false), LinesOf(run.out, "", false));
}

TEST(Duel, RefusesAnUnknownPlayer) {
    const CliResult run = Cli("duel --a wizard --b rules");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--a must be rules, expert or bot:COMMAND"), std::string::npos) << run.err;
}

TEST(Bot, TheExpertAnswersViewsLineByLine) {
    const std::string bid =
        R"({"type":"bid","seat":1,"hand":[12,11,10,9,25,24,38,37,51,50,1,2,3],"bids":[3,-1,-1,-1],)"
        R"("tricks":[0,0,0,0],"blind_nil":[false,false,false,false],"scores":[0,0],"bags":[0,0]})";
    // Seat 0 led the 5 of hearts; seat 1 holds the ace and 2 of hearts and must follow.
    const std::string play =
        R"({"type":"play","seat":1,"hand":[25,13,0,1,26,27,28,39,40,41,42,43,44],"leader":0,"trick":[16],)"
        R"("played":[[16],[],[],[]],"bids":[3,4,3,3],"tricks":[0,0,0,0],"blind_nil":[false,false,false,false],)"
        R"("scores":[0,0],"bags":[0,0],"voids":[[],[],[],[]],"spades_broken":false})";
    const CliResult run = Cli("bot --stdio", bid + "\n" + play + "\nnot json\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    std::vector<json> answers;
    while (std::getline(lines, line)) answers.push_back(json::parse(line));
    ASSERT_EQ(answers.size(), 3u) << run.out;
    ASSERT_TRUE(answers[0].contains("bid"));
    EXPECT_GE(answers[0]["bid"].get<int>(), 4);
    EXPECT_EQ(answers[0]["why"], "why_expert_bid");
    ASSERT_TRUE(answers[1].contains("card"));
    const int card = answers[1]["card"].get<int>();
    EXPECT_TRUE(card == 25 || card == 13) << "must follow hearts, got " << card;
    EXPECT_TRUE(answers[2].contains("error"));
}

// A tiny bot: bids 2, then always plays the first legal card it is offered.
const char* kTinyBot =
    "while read -r line; do\n"
    "  case \"$line\" in\n"
    "    *'\"type\":\"bid\"'*) echo '{\"bid\":2}' ;;\n"
    "    *) echo \"{\\\"card\\\":$(printf '%s' \"$line\" | sed 's/.*\"legal\":\\[\\([0-9]*\\).*/\\1/')}\" "
    ";;\n"
    "  esac\n"
    "done\n";

TEST(Duel, AnOutsideBotPlaysThroughTheProtocol) {
    const auto dir = TestFiles::FreshFolder("cli", "bot");
    TestFiles::WriteFile(dir / "tiny.sh", kTinyBot);
    const CliResult run =
        Cli("duel --a rules --b 'bot:sh " + (dir / "tiny.sh").string() + "' --pairs 1 --sandbag --seed 2");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("B bot:sh "), std::string::npos);
    EXPECT_NE(run.out.find("(2 matches)"), std::string::npos) << run.out;

    // A bot that always plays the ace of spades breaks the rules: the duel stops and says so.
    TestFiles::WriteFile(
        dir / "bad.sh",
        "while read -r line; do case \"$line\" in *'\"type\":\"bid\"'*) echo '{\"bid\":3}';; "
        "*) echo '{\"card\":12}';; esac; done\n");
    const CliResult bad =
        Cli("duel --a rules --b 'bot:sh " + (dir / "bad.sh").string() + "' --pairs 1 --seed 2");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("cannot play now"), std::string::npos) << bad.err;
    std::filesystem::remove_all(dir);
}

}  // namespace
