/*
 * Checks how finished rounds and matches become the figures on the statistics page, and how the
 * older per-record statistics files are migrated and read. The StatisticsTest cases build a
 * finished match by hand, pass it to GameData through the two calls of a match end, and compare
 * either the record's counters or the formatted rows. The StatisticsDataTest cases work on files
 * in the fixture's folder instead. Both groups rely on SaveFixture, which gives each test a fresh
 * folder and drops the GameData singleton, so counts start from nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SaveTestSupport.h"
#include "save/GameData.h"
#include "save/StatisticsData.h"
#include "save/StatisticsRows.h"

using Spades::Data::GameData;
using Spades::Data::StatisticsData;
using Spades::Data::StatisticsRows;
using Spades::Data::TeamGame;
using Spades::Data::TeamMatch;

namespace {

class StatisticsTest : public SaveTest::SaveFixture {
  protected:
    // A finished partnership match: the human's team at `us`, the other at `them`, after `rounds` rounds.
    std::unique_ptr<TeamMatch> Finished(int us, int them, int rounds, const std::string& mode) {
        auto m = std::make_unique<TeamMatch>();
        m->Mode = mode;
        m->Round = rounds;
        m->Teams.push_back(std::make_unique<Spades::Data::Team>());
        m->Teams.push_back(std::make_unique<Spades::Data::Team>());
        m->Teams[0]->IsMyTeam = true;
        m->Teams[0]->MatchScore = us;
        m->Teams[1]->MatchScore = them;
        // OurTeam and TheirTeam point into Teams, which owns the objects. Returning the match
        // moves only the outer pointer, so both stay valid as long as the match lives.
        m->OurTeam = m->Teams[0].get();
        m->TheirTeam = m->Teams[1].get();
        // Leaves exactly one round with a missed bid: 9 rounds give 8 met, which the rows show as
        // 8/9 = 88.89%.
        m->TeamBidsMet = rounds - 1;
        m->NilRounds = 1;
        m->NilSuccess = 1;
        m->Shutouts = 1;
        return m;
    }
    // What the match end does: the result (TeamMatch::RoundOver), then the driver's tallies.
    void EndMatch(GameData& d, TeamMatch& m) {
        // The comparison is strict, so equal scores are recorded as a loss. Callers may pass a
        // temporary match, because it lives until the whole call expression ends.
        d.RecordMatchResult(m, m.OurTeam->MatchScore > m.TheirTeam->MatchScore);
        d.RecordMatchEnd(m);
    }
    // Indexes the rows by name, so a test does not depend on their order. Looking up a name that
    // has no row yields an empty text, which then fails the comparison with the expected figure.
    static std::map<std::string, std::string> RowMap(const TeamGame& g) {
        std::map<std::string, std::string> rows;
        for (auto& r : StatisticsRows(g)) rows[r.Name] = r.Text;
        return rows;
    }
    // The tutorial has to be skipped before anything is recorded, because during it a round end
    // moves TutorialRound instead of TotalRound.
    GameData& Started() {
        GameData& d = GameData::Get();
        d.SkipTeamGameTutorial();
        return d;
    }
};

// With no matches and no rounds the averages and percentages have a zero divisor and must still
// read 0.00. The Hard rows are checked by position, which fixes their number and their first and
// last place.
TEST_F(StatisticsTest, NoMatchPlayedShowsZeros) {
    GameData& d = Started();
    auto rows = RowMap(*d.GetTeamGameForStatistics("Normal"));
    EXPECT_EQ(rows["Games won"], "0 (0.00%)");
    EXPECT_EQ(rows["Games played"], "0");
    EXPECT_EQ(rows["Average score"], "0.00");
    EXPECT_EQ(rows["Average rounds per game"], "0.00");
    EXPECT_EQ(rows["Team bids met"], "0 (0.00%)");
    auto hard = StatisticsRows(*d.GetHardTeamGameForStatistics());
    ASSERT_EQ(hard.size(), 10u);
    EXPECT_EQ(hard[0].Name, "Games won");
    EXPECT_EQ(hard[9].Name, "Average rounds per game");
}

TEST_F(StatisticsTest, OneMatchWonWith312PointsInNineRounds) {
    GameData& d = Started();
    auto m = Finished(312, 120, 9, "Normal");
    EndMatch(d, *m);
    auto rows = RowMap(*d.GetTeamGameForStatistics("Normal"));
    EXPECT_EQ(rows["Games won"], "1 (100.00%)");
    EXPECT_EQ(rows["Games played"], "1");
    EXPECT_EQ(rows["Best score"], "312");
    EXPECT_EQ(rows["Rounds completed"], "9");
    EXPECT_EQ(rows["Average score"], "312.00");
    EXPECT_EQ(rows["Current winning streak"], "1");
    EXPECT_EQ(rows["Best winning streak"], "1");
    EXPECT_EQ(rows["Most rounds per game"], "9");
    EXPECT_EQ(rows["Average rounds per game"], "9.00");
    EXPECT_EQ(rows["Team bids met"], "8 (88.89%)");
    EXPECT_EQ(d.TotalMatch, 1);
    auto* g = d.teamGame();
    EXPECT_EQ(g->NilRounds, 1);
    EXPECT_EQ(g->NilSuccess, 1);
    EXPECT_EQ(g->Shutouts, 1);
}

// The two scores add up to 260 - 210 = 50, so the average over two matches is 25.00. The loss ends
// the current streak but leaves the longest one at 1.
TEST_F(StatisticsTest, WinningThenLosingKeepsTheBestStreak) {
    GameData& d = Started();
    EndMatch(d, *Finished(260, 100, 5, "Normal"));
    EndMatch(d, *Finished(-210, 250, 7, "Normal"));
    auto* g = d.teamGame();
    EXPECT_EQ(g->CurrentWinningStreak, 0);
    EXPECT_EQ(g->LongestWinningStreak, 1);
    EXPECT_EQ(g->HighScore, 260);
    EXPECT_EQ(g->TotalScore, 50);
    EXPECT_EQ(g->MostRoundsPerGame, 7);
    EXPECT_EQ(RowMap(*g)["Games won"], "1 (50.00%)");
    EXPECT_EQ(RowMap(*g)["Average score"], "25.00");
}

TEST_F(StatisticsTest, HardModeCountsApartAndAMultiTeamMatchCountsByItsMode) {
    GameData& d = Started();
    EndMatch(d, *Finished(300, 100, 4, "Hard"));
    EXPECT_EQ(d.GetHardTeamGameForStatistics()->Won, 1);
    EXPECT_EQ(d.GetTeamGame(true)->Won, 0);
    auto multi = Finished(100, 300, 6, "Normal");
    // The match is flagged Multiplayer but its Mode is Normal. The loss must land in the Normal
    // record and leave the multi-team record at zero matches.
    multi->Multiplayer = true;
    EndMatch(d, *multi);
    EXPECT_EQ(d.GetTeamGame(true)->Lost, 1);
    EXPECT_EQ(d.GetMultiTeamGame()->MatchCount(), 0);
    // An empty mode takes the Mode of the current record's match.
    d.SwitchToTeamGame();
    d.teamGame()->GetMatch()->Mode = "Hard";
    EXPECT_EQ(d.GetTeamGameForStatistics(""), d.RelaxedHardGame.get());
}

TEST_F(StatisticsTest, ResetClearsBothSectionsOnly) {
    GameData& d = Started();
    EndMatch(d, *Finished(300, 100, 4, "Hard"));
    EndMatch(d, *Finished(300, 100, 4, "Normal"));
    // Set by hand, since EndMatch never calls RecordRoundEnd. Together with TotalMatch and the
    // multi-team record it shows what a reset must leave alone.
    d.TotalRound = 8;
    d.GetMultiTeamGame()->Won = 2;
    d.ResetStatistics();
    EXPECT_EQ(d.RelaxedHardGame->Won, 0);
    EXPECT_EQ(d.teamGame()->Won, 0);
    EXPECT_EQ(d.teamGame()->TeamBidsMet, 0);
    EXPECT_EQ(d.teamGame()->Rounds, 0);
    EXPECT_EQ(d.TotalMatch, 2);
    EXPECT_EQ(d.TotalRound, 8);
    EXPECT_EQ(d.GetMultiTeamGame()->Won, 2);
    EXPECT_EQ(d.teamGame()->Players.size(), 4u);
}

TEST_F(StatisticsTest, TutorialMatchesCountNoStatistics) {
    GameData& d = GameData::Get();  // the tutorial is due
    auto m = Finished(100, 50, 1, "Normal");
    m->IsTutorialMatch = true;
    EndMatch(d, *m);
    EXPECT_EQ(d.GetTeamGame(true)->MatchCount(), 0);
    EXPECT_EQ(d.TotalMatch, 0);
}

// A skipped tutorial leaves TutorialRound at 9999, and the round goes to TotalRound. After Reset
// the tutorial is due again, so the same call takes TutorialRound to 2 and TotalRound stays 0.
TEST_F(StatisticsTest, RoundEndCountsTheRoundOrTheTutorialRound) {
    GameData& d = Started();
    auto m = Finished(0, 0, 1, "Normal");
    d.RecordRoundEnd(*m);
    EXPECT_EQ(d.TotalRound, 1);
    EXPECT_EQ(d.TutorialRound, 9999);
    GameData::Reset();
    GameData& fresh = GameData::Get();
    fresh.RecordRoundEnd(*m);  // in the tutorial the tutorial round counts
    EXPECT_EQ(fresh.TutorialRound, 2);
    EXPECT_EQ(fresh.TotalRound, 0);
}

// ---------------------------------------------------------------- the legacy store

class StatisticsDataTest : public SaveTest::SaveFixture {};

TEST_F(StatisticsDataTest, RowKeyPattern) {
    EXPECT_EQ(StatisticsData::FindRowKey(R"({"a":1,"RowKey":"k-1","x":"y"})"), "k-1");
    EXPECT_EQ(StatisticsData::FindRowKey(R"({"RowKey":""ab"})"), "\"ab");  // at least one character
    // A value cannot span a line break, so the first RowKey fails to match and the search goes on
    // to the second.
    EXPECT_EQ(StatisticsData::FindRowKey("{\"RowKey\":\"a\nb\",\"RowKey\":\"c\"}"), "c");
    EXPECT_EQ(StatisticsData::FindRowKey(R"({"RowKey": "spaced"})"), std::nullopt);
    EXPECT_EQ(StatisticsData::FindRowKey(R"({"rowkey":"x"})"), std::nullopt);
}

TEST_F(StatisticsDataTest, MigrationWritesFilesAndReadAllReadsThemBack) {
    StatisticsData s;
    // Only two of the four records may survive: the second has no RowKey, and the last has a key
    // with path separators, which must not become part of a file name.
    s.Queue = {R"({"RowKey":"one","v":1})", R"({"v":2})", R"({"RowKey":"two","v":3})",
               R"({"RowKey":"../../escape","v":4})"};
    s.RestoreFromPreVersionIfNeeded();
    EXPECT_TRUE(s.Queue.empty());
    EXPECT_EQ(s.Keys(), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "StatisticsData_one"));
    EXPECT_FALSE(std::filesystem::exists(dir_.parent_path().parent_path() / "escape"));

    // A second object with an empty queue stands for a later start: the same call now loads the
    // files the first object wrote, in the same key order.
    StatisticsData again;
    again.RestoreFromPreVersionIfNeeded();  // empty queue: read the files
    EXPECT_EQ(again.Keys(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(again.Value("two"), R"({"RowKey":"two","v":3})");

    // A record file that is gone is skipped; a missing key file loads nothing and reports nothing.
    std::filesystem::remove(dir_ / "StatisticsData_one");
    StatisticsData partial;
    partial.ReadAll();
    EXPECT_EQ(partial.Keys(), (std::vector<std::string>{"two"}));
    std::filesystem::remove(dir_ / StatisticsData::kKeysFile);
    StatisticsData none;
    none.ReadAll();
    EXPECT_TRUE(none.Keys().empty());
}

TEST_F(StatisticsDataTest, KeyFileLinesAreTrimmedAndEmptyLinesDropped) {
    // Covers leading and trailing blanks, a carriage return and empty lines at once; the surviving
    // keys must be exactly a and b, or the record files would not be found.
    std::ofstream(dir_ / StatisticsData::kKeysFile) << "  a \r\n\n\nb\n";
    std::ofstream(dir_ / "StatisticsData_a") << "A";
    std::ofstream(dir_ / "StatisticsData_b") << "B";
    StatisticsData s;
    s.ReadAll();
    EXPECT_EQ(s.Keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s.Value("a"), "A");
}

}  // namespace
