// The headless autoplay run of the driver writes the same trace as spades-cli's headless driver for the
// same seed: the same deals, bids, cards (with the advice's reasons), tricks and scores.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "PlayTestSupport.h"
#include "play/PlayDriver.h"

using namespace Spades;
using PlayTest::PlayFixture;

namespace {

std::vector<nlohmann::json> Parse(const std::vector<std::string>& lines) {
    std::vector<nlohmann::json> out;
    for (const auto& l : lines) {
        if (l.empty()) continue;
        auto j = nlohmann::json::parse(l, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << l;
        if (j.is_discarded()) continue;
        const std::string event = j.value("event", "");
        // The events of the game itself; match numbers and settings lines are the runs' own.
        if (event == "match_start") continue;
        j.erase("match");
        out.push_back(std::move(j));
    }
    return out;
}

}  // namespace

class TraceTest : public PlayFixture, public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(TraceTest, HeadlessAutoplayTraceEqualsTheToolsTrace) {
    const std::uint64_t seed = GetParam();
    std::vector<std::string> ours;
    Misc::DriverSettings settings;
    settings.autoplay = true;
    settings.seed = seed;
    settings.trace = true;
    settings.traceWrite = [&](const std::string& line) { ours.push_back(line); };
    ASSERT_EQ(Misc::RunHeadlessAutoplay(*app_, Data::GameData::Get(), settings), 0);
    Misc::SetDriverSettings({});

    const auto a = Parse(ours);
    const auto b = Parse(PlayTest::RunCliTrace(seed));
    ASSERT_FALSE(b.empty()) << "spades-cli gave no trace";
    ASSERT_GT(a.size(), 52u * 2);
    EXPECT_EQ(a.back().value("event", ""), "match_over");
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(a[i], b[i]) << "line " << i;
    EXPECT_EQ(a.size(), b.size());
}

INSTANTIATE_TEST_SUITE_P(Seeds, TraceTest, ::testing::Values(1u, 42u, 20261223u));

// A match the tool saved in the middle of the bidding, of a trick, after a round's last trick or on the
// round result goes on at the table exactly as in the tool: the same trace from the resume to the match's
// end.
class ResumedTraceTest : public PlayFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(ResumedTraceTest, ASavedMatchResumesAtTheTableAsInTheTool) {
    const std::filesystem::path tool = dir_ / "tool";
    std::filesystem::create_directories(tool);
    PlayTest::RunCli("play --data-dir " + tool.string() + " --seed 5 --stop-after-tricks 17 --stop-in " +
                     GetParam());
    // The table reads a copy of the saved store.
    Data::GameData::SetStore(nullptr);
    store_.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::filesystem::path from = tool / (std::string("prefs.sqlite") + suffix);
        if (std::filesystem::exists(from))
            std::filesystem::copy_file(from, dir_ / from.filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    Data::GameData::DropInstance();
    OpenStore();
    ASSERT_NE(Data::GameData::Get().GetTeamGame(true)->GetMatch()->State, Data::MatchState::NewMatch);

    const std::vector<std::string> theTool =
        PlayTest::RunCli("play --data-dir " + tool.string() + " --seed 9 --matches 1 --trace");
    std::vector<std::string> theTable;
    Misc::DriverSettings settings;
    settings.autoplay = true;
    settings.seed = 9;
    settings.trace = true;
    settings.traceWrite = [&](const std::string& line) { theTable.push_back(line); };
    ASSERT_EQ(Misc::RunHeadlessAutoplay(*app_, Data::GameData::Get(), settings), 0);
    Misc::SetDriverSettings({});

    ASSERT_GT(theTool.size(), 10u);
    EXPECT_NE(theTool.front().find("\"resumed\":true"), std::string::npos) << theTool.front();
    const std::size_t n = std::min(theTool.size(), theTable.size());
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(theTable[i], theTool[i]) << "line " << i;
    EXPECT_EQ(theTable.size(), theTool.size());
}

INSTANTIATE_TEST_SUITE_P(SavedIn, ResumedTraceTest,
                         ::testing::Values("WaitBid", "PlayTrick", "TrickOverEmpty", "RoundOver"));
