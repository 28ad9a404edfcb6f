// A match saved in each state that can occur, taken up again after a restart and played to its end.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <algorithm>
#include <set>

#include "SaveTestSupport.h"
#include "ai/HeadlessMatch.h"
#include "platform/Random.h"
#include "rules/MatchSettings.h"
#include "save/DocumentJson.h"
#include "save/GameData.h"
#include "save/Resume.h"
#include "save/SavePoints.h"

using namespace Spades::Data;
using Json = Document::Json;

namespace {

enum class StopAt { WaitBid, PlayTrickTwoCards, TrickOver, TrickOverEmpty, RoundOver, MatchOver, AfterTrick };

// The result becomes part of a gtest test name, so a new value needs a case here made of letters
// and digits; without one it would yield ?, which gtest does not accept in a name.
const char* Name(StopAt s) {
    switch (s) {
        case StopAt::WaitBid:
            return "WaitBid";
        case StopAt::PlayTrickTwoCards:
            return "PlayTrickTwoCards";
        case StopAt::TrickOver:
            return "TrickOver";
        case StopAt::TrickOverEmpty:
            return "TrickOverEmpty";
        case StopAt::RoundOver:
            return "RoundOver";
        case StopAt::MatchOver:
            return "MatchOver";
        case StopAt::AfterTrick:
            return "AfterTrick";
    }
    return "?";
}

// The driver's save points; at the chosen moment (in the second round, or at match end) the document is
// written as losing focus would, and the run stops: what happens in memory after that is lost, as when
// the application is killed.
class Interrupting : public SavePoints {
  public:
    Interrupting(GameData& data, StopAt at) : SavePoints(data), at_(at) {}
    bool interrupted = false;

    // The bid, play and trick-cleared handlers do not call the base; they save by themselves
    // through Interrupt. The other three let SavePoints act first and then only Stop, so the store
    // holds what was written by then.
    void OnBid(MatchFlow& d, Player&, int) override {
        if (at_ == StopAt::WaitBid && Due(d) && Bids(d) == 2) Interrupt(d);
    }
    void OnPlay(MatchFlow& d, Player&, int, int) override {
        // Two cards on the table while the round's list holds three tricks: the third is cut off
        // halfway, with two finished ones behind it.
        if (at_ == StopAt::PlayTrickTwoCards && Due(d) && OnTable(d) == 2 &&
            d.Match().CurrentRoundTricks.size() == 3)
            Interrupt(d);
    }
    void OnTrickCleared(MatchFlow& d, int trick, Player&) override {
        // A hand starts with 13 cards, 52 over four seats, so clearing trick 5 leaves eight in
        // each hand, and clearing trick 13 leaves none.
        if (at_ == StopAt::TrickOver && Due(d) && trick == 5) Interrupt(d);
        if (at_ == StopAt::TrickOverEmpty && Due(d) && trick == 13) Interrupt(d);
    }
    void OnAfterTrick(MatchFlow& d) override {
        SavePoints::OnAfterTrick(d);
        if (at_ == StopAt::AfterTrick && Due(d) && d.Match().CurrentRoundTricks.size() == 7) Stop(d);
    }
    void OnRoundEnded(MatchFlow& d, TeamRoundResult& r) override {
        SavePoints::OnRoundEnded(d, r);
        if (at_ == StopAt::RoundOver && Due(d)) Stop(d);
    }
    void OnMatchEnded(MatchFlow& d, TeamRoundResult& r) override {
        SavePoints::OnMatchEnded(d, r);
        if (at_ == StopAt::MatchOver) Stop(d);
    }

  private:
    // Round 2 means that one round has already been scored when the run is cut off, so counting it
    // again after the restart would show. The flag keeps later callbacks from stopping or saving a
    // second time.
    bool Due(MatchFlow& d) const { return !interrupted && d.Match().Round == 2; }
    static int Bids(MatchFlow& d) {
        auto& p = d.Match().Players;
        return static_cast<int>(std::count_if(p.begin(), p.end(), [](Player* s) { return s->HaveBid; }));
    }
    static int OnTable(MatchFlow& d) {
        auto& p = d.Match().Players;
        return static_cast<int>(
            std::count_if(p.begin(), p.end(), [](Player* s) { return s->TableCard >= 0; }));
    }
    // The document is written before the stop is asked for, so the store holds the match as it
    // stands inside the callback.
    void Interrupt(MatchFlow& d) {
        GameData::Save();
        Stop(d);
    }
    void Stop(MatchFlow& d) {
        interrupted = true;
        d.RequestStop();
    }
    StopAt at_;
};

// Each parameter pairs a stop point with a random seed. Play serves both halves of a test: the run
// that is cut off and the one that goes on from the loaded document.
class ResumeTest : public SaveTest::SaveFixture,
                   public ::testing::WithParamInterface<std::tuple<StopAt, int>> {
  protected:
    HeadlessMatch::Result Play(GameData& d, MatchFlowListener& listener) {
        TeamGame* g = d.GetTeamGame(true);
        TeamMatch& m = *g->GetMatch();
        HeadlessMatch driver(m, g->PlayerList());
        driver.AddListener(&listener);
        // A match that has begun needs its table put together from the loaded data before play; a
        // new match has nothing to restore and starts with PlayMatch itself.
        if (m.State != MatchState::NewMatch) driver.Restore();
        return driver.PlayMatch();
    }
};

// Collects the cards in the hands and in the round's tricks. A card on the table is found through
// the steps of its trick, so TableCard is not added. The set merges duplicates: with 52 cards in
// all, one held twice would mean another is missing and give 51.
std::set<int> AllCards(const TeamMatch& m) {
    std::set<int> cards;
    for (const Player* p : m.Players) cards.insert(p->HandCards.begin(), p->HandCards.end());
    for (const auto& t : m.CurrentRoundTricks)
        for (const auto& s : t->PlayerSteps) cards.insert(s.Card);
    return cards;
}

// Runs in two halves. The first plays until the listener stops it and leaves its text in the
// store; the second loads that text through Restart, checks the loaded match against it and plays
// to the end. The statistics are compared last.
TEST_P(ResumeTest, SavedMatchResumesAndFinishesWithItsStatisticsCountedOnce) {
    const auto [stopAt, seed] = GetParam();
    SCOPED_TRACE(Name(stopAt));
    Platform::SeedAllRandom(static_cast<uint64_t>(seed));
    {
        GameData& d = GameData::Get();
        d.SkipTeamGameTutorial();
        // Of the seeds 3, 8 and 21 only 8 is even, so that run alone has Sandbag on.
        d.Sandbag = seed % 2 == 0;
        d.GetTeamGame(true)->GetMatch();
        Interrupting listener(d, stopAt);
        auto result = Play(d, listener);
        ASSERT_TRUE(listener.interrupted) << "the match never reached the stop point";
        ASSERT_NE(result, HeadlessMatch::Result::Failed);
    }
    const std::string saved = store_->GetString(GameData::kPrefsKey);
    const Json doc = Json::parse(saved);
    const auto savedState = static_cast<MatchState>(doc["game"]["match"]["State"].get<int>());
    // The tricks are not stored under this key, so those that AllCards finds after the load have
    // been rebuilt.
    EXPECT_EQ(doc["game"]["match"].count("CurrentRoundTricks"), 0u);

    GameData& d = Restart();
    TeamGame* g = d.teamGame();
    ASSERT_NE(g, nullptr);
    TeamMatch* m = g->ExistingMatch();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->State, savedState) << "the load replaced the saved match";
    EXPECT_EQ(CheckRestoredMatch(*m), std::nullopt);
    ASSERT_EQ(m->Players.size(), 4u);
    // Seats 0 and 2 are partners against 1 and 3. The links between seats and teams are pointers,
    // compared by identity, and have to be made anew on loading.
    EXPECT_TRUE(m->Players[0]->IsMe);
    EXPECT_EQ(m->Players[0]->team, m->OurTeam);
    EXPECT_EQ(m->Players[2]->team, m->OurTeam);
    EXPECT_EQ(m->Players[1]->team, m->TheirTeam);
    EXPECT_EQ(m->OurTeam->Opponents, m->TheirTeam);
    // The remaining-card map is rebuilt from the saved remaining cards.
    std::map<int, std::vector<int>> expected = {{1, {}}, {2, {}}, {3, {}}, {4, {}}};
    // The quotient by 13 gives the suit from 1 to 4 and the remainder the place within it from 1
    // to 13: card 30 becomes 30 / 13 + 1 = 3 and 30 % 13 + 1 = 5. All four suits are in the map
    // from the start, because a used-up suit must still be present with an empty list.
    for (int c : doc["game"]["match"]["RemainingCards"]) expected[c / 13 + 1].push_back(c % 13 + 1);
    EXPECT_EQ(m->RemainingCardsGroupBySuit(), expected);
    // Writing the loaded document again gives the same text.
    Json again = Json::parse(d.ToString());
    Json before = doc;
    // These two keys may change between the stored text and the loaded document, so they leave
    // both sides before the comparison; whatever else differs is a failure.
    again.erase("lastInterstitialAdTime");
    before.erase("lastInterstitialAdTime");
    again.erase("PlayTime");
    before.erase("PlayTime");
    EXPECT_EQ(again, before);

    const int roundsBefore = d.TotalRound;
    const int savedRound = m->Round;
    if (savedState == MatchState::WaitBid || savedState == MatchState::PlayTrick ||
        savedState == MatchState::TrickOver) {
        EXPECT_EQ(AllCards(*m).size(), 52u);
    }

    if (stopAt == StopAt::PlayTrickTwoCards) {
        // The two cards lie on their slots after the resume steps; the winning card is the rules' winner.
        std::vector<int> onTable;
        for (Player* p : m->Players)
            if (p->TableCard >= 0) onTable.push_back(p->TableCard);
        ASSERT_EQ(onTable.size(), 2u);
        // Play would restore and play on in one go; here the driver is used directly so that the
        // table can be looked at in between.
        HeadlessMatch driver(*m, g->PlayerList());
        driver.Restore();
        Poker* biggest = m->_biggestTrickPoker;
        ASSERT_NE(biggest, nullptr);
        const Trick* trick = m->CurrentTrick();
        ASSERT_NE(trick, nullptr);
        ASSERT_EQ(trick->PlayerSteps.size(), 2u);
        Poker first(trick->PlayerSteps[0].Card, nullptr, 0), second(trick->PlayerSteps[1].Card, nullptr, 0);
        // BigThan is asked of the later card against the earlier, so a second card that cannot
        // beat the lead leaves the first as winner.
        EXPECT_EQ(biggest->Index, second.BigThan(first) ? second.Index : first.Index);
        for (Player* p : m->Players) {
            if (p->TableCard >= 0) {
                EXPECT_NE(p->TablePoker, nullptr);
            }
        }
        SavePoints points(d);
        driver.AddListener(&points);
        ASSERT_EQ(driver.PlayMatch(), HeadlessMatch::Result::MatchOver);
    } else {
        SavePoints points(d);
        ASSERT_EQ(Play(d, points), HeadlessMatch::Result::MatchOver);
    }

    if (savedState == MatchState::MatchOver) {
        // A finished match is not shown again: a whole new match was played.
        EXPECT_EQ(g->MatchCount(), 2);
        // The match finished before the restart counts once and the new one once; a second count
        // of the old one would give 3.
        EXPECT_EQ(d.TotalMatch, 2);
    } else {
        EXPECT_EQ(g->MatchCount(), 1);
        EXPECT_EQ(d.TotalMatch, 1);
        EXPECT_GE(m->Round, savedRound);
    }
    // Every round scored exactly once.
    EXPECT_EQ(d.TotalRound, g->Rounds);
    EXPECT_GE(d.TotalRound, roundsBefore);
}

INSTANTIATE_TEST_SUITE_P(EveryState, ResumeTest,
                         ::testing::Combine(::testing::Values(StopAt::WaitBid, StopAt::PlayTrickTwoCards,
                                                              StopAt::TrickOver, StopAt::TrickOverEmpty,
                                                              StopAt::RoundOver, StopAt::MatchOver,
                                                              StopAt::AfterTrick),
                                            ::testing::Values(3, 8, 21)),
                         [](const auto& info) {
                             return std::string(Name(std::get<0>(info.param))) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

class LoadCheckTest : public SaveTest::SaveFixture {};

// A stored match whose cards do not add up is not resumed into a broken table: a new match starts.
TEST_F(LoadCheckTest, ADamagedSavedMatchIsReplacedByANewMatch) {
    Platform::SeedAllRandom(5);
    {
        GameData& d = GameData::Get();
        d.SkipTeamGameTutorial();
        d.GetTeamGame(true)->GetMatch();
        Interrupting listener(d, StopAt::AfterTrick);
        TeamGame* g = d.GetTeamGame(true);
        HeadlessMatch driver(*g->GetMatch(), g->PlayerList());
        driver.AddListener(&listener);
        driver.PlayMatch();
    }
    Json doc = Json::parse(store_->GetString(GameData::kPrefsKey));
    struct Damage {
        const char* what;
        std::function<void(Json&)> apply;
    };
    // Each entry does one thing wrong, so a failure points at one kind of damage. Cards run from 0
    // to 51, so 77 and 80 are past the deck, and there must be four seats with one human. The
    // INT_MIN and INT_MAX entries fit the type but leave no room to count on or, as the winning
    // score, could never be reached.
    const std::vector<Damage> damages = {
        {"card twice",
         [](Json& j) { j["game"]["Players"][1]["HandCards"][0] = j["game"]["Players"][0]["HandCards"][0]; }},
        {"card out of range", [](Json& j) { j["game"]["Players"][2]["HandCards"][0] = 77; }},
        {"state out of range", [](Json& j) { j["game"]["match"]["State"] = 12; }},
        {"seat state out of range", [](Json& j) { j["game"]["Players"][3]["State"] = -4; }},
        {"team of one", [](Json& j) { j["game"]["match"]["Teams"][0]["Ids"].erase(1); }},
        {"remaining cards", [](Json& j) { j["game"]["match"]["RemainingCards"].erase(0); }},
        {"seat missing", [](Json& j) { j["game"]["Players"].erase(3); }},
        {"no seats", [](Json& j) { j["game"]["Players"] = Json::array(); }},
        {"seats not a list", [](Json& j) { j["game"]["Players"] = 5; }},
        {"seats missing", [](Json& j) { j["game"].erase("Players"); }},
        {"three seats", [](Json& j) { j["game"]["Players"].erase(1); }},
        {"five seats", [](Json& j) { j["game"]["Players"].push_back(j["game"]["Players"][1]); }},
        {"two humans", [](Json& j) { j["game"]["Players"][2]["IsMe"] = true; }},
        {"table card past the deck", [](Json& j) { j["game"]["Players"][3]["TableCard"] = 80; }},
        {"score at the edge", [](Json& j) { j["game"]["match"]["Teams"][1]["MatchScore"] = INT_MIN; }},
        {"seat score at the edge", [](Json& j) { j["game"]["Players"][1]["MatchScore"] = INT_MAX; }},
        {"winning score never reached", [](Json& j) { j["game"]["match"]["MatchPoint"] = INT_MAX; }},
        {"round at the edge", [](Json& j) { j["game"]["match"]["Round"] = INT_MAX; }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        Json broken = doc;
        damage.apply(broken);
        store_->SetString(GameData::kPrefsKey, broken.dump());
        ASSERT_TRUE(store_->Flush());
        // Capturing starts before Restart, because the lines are written while the document loads,
        // and a new capture per case keeps out the lines of the one before.
        SaveTest::LogCapture log;
        GameData& d = Restart();
        // Damage may be met in two places: single values and seats are mended, or the match as a
        // whole is turned down by RestoreMatch. The table does not say which, so either line will
        // do.
        EXPECT_TRUE(log.HasPrefix("RestoreMatch|The saved match cannot be continued") ||
                    log.HasPrefix("GameData|Saved data mended: "));
        EXPECT_TRUE(log.HasPrefix("GameData|The saved data as it was stored is kept in"));
        TeamMatch* m = d.teamGame()->ExistingMatch();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->State, MatchState::NewMatch);
        // The match that is given up must not count as a win.
        EXPECT_EQ(d.teamGame()->Won, 0);
        SavePoints points(d);
        HeadlessMatch driver(*m, d.teamGame()->PlayerList());
        driver.AddListener(&points);
        ASSERT_EQ(d.teamGame()->Players.size(), 4u);
        EXPECT_EQ(driver.PlayMatch(), HeadlessMatch::Result::MatchOver);
        EXPECT_EQ(d.teamGame()->MatchCount(), 1);
        store_->SetString(GameData::kPrefsKey, doc.dump());
        ASSERT_TRUE(store_->Flush());
    }
}

// Counters at the edges of int: each is set back to 0 with a line saying so (the others are kept), and
// the statistics never overflow or show a negative count afterwards.
TEST_F(LoadCheckTest, CountersOutsideTheirRangeAreMendedOneByOne) {
    GameData::Get().GetTeamGame(true);
    GameData::Get().SkipTeamGameTutorial();
    ASSERT_TRUE(GameData::Save());
    Json doc = Json::parse(store_->GetString(GameData::kPrefsKey));
    // 7 is within range and has to survive, which shows that one bad counter does not clear its
    // neighbours.
    doc["game"]["Won"] = 7;
    doc["game"]["Lost"] = INT_MIN;
    doc["game"]["TotalScore"] = INT_MAX;
    doc["game"]["Rounds"] = -3;
    doc["TotalMatch"] = INT_MAX;
    doc["MercyScore"] = 12;
    doc["MatchPoint"] = INT_MAX;
    doc["Nickname"] = std::string(5 << 20, 'n');
    store_->SetString(GameData::kPrefsKey, doc.dump());
    ASSERT_TRUE(store_->Flush());

    SaveTest::LogCapture log;
    GameData& d = Restart();
    // TotalScore may be negative, so its range reaches below zero, while the counts start at 0.
    for (const char* line : {"GameData|Saved data mended: game: Lost -2147483648 is outside 0..100000000",
                             "GameData|Saved data mended: game: TotalScore 2147483647 is outside "
                             "-100000000..100000000",
                             "GameData|Saved data mended: game: Rounds -3 is outside 0..100000000"})
        EXPECT_TRUE(log.Has(line)) << line;
    EXPECT_TRUE(log.HasPrefix("GameData|The saved data as it was stored is kept in"));
    EXPECT_EQ(d.teamGame()->Won, 7);
    EXPECT_EQ(d.teamGame()->Lost, 0);
    EXPECT_EQ(d.TotalMatch, 0);
    // Not everything goes back to 0: the winning score returns to 250, MercyScore to INT_MIN, and
    // the name comes back with 32 characters.
    EXPECT_EQ(d.MatchPoint, 250);
    EXPECT_EQ(d.MercyScore, INT_MIN);
    EXPECT_EQ(d.Nickname.size(), 32u);

    TeamGame* g = d.teamGame();
    SavePoints points(d);
    HeadlessMatch driver(*g->GetMatch(), g->PlayerList());
    driver.AddListener(&points);
    ASSERT_EQ(driver.PlayMatch(), HeadlessMatch::Result::MatchOver);
    // The seven wins kept, Lost mended to 0 and the one match played now make 8. TotalMatch was
    // itself mended to 0 and so stands at 1.
    EXPECT_EQ(g->MatchCount(), 8);
    EXPECT_EQ(d.TotalMatch, 1);
    EXPECT_LT(store_->GetString(GameData::kPrefsKey).size(), 64u * 1024);  // the long name is not saved
}

// The document the fuzzer found: seat 3's table card is 80 and seat 0 holds ten cards beside a card on
// the table, in a match saved before the deal. The seats are rebuilt, the original text is kept and a
// new match plays to its end.
TEST_F(LoadCheckTest, ATableCardPastTheDeckRebuildsTheSeats) {
    std::ifstream in(
        std::string(SPADES_SOURCE_DIR) + "/fuzz/corpus/document_fuzzer/table-card-out-of-range.json",
        std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that cannot be opened also gives an empty text, which would leave nothing to mend;
    // the test stops here instead.
    ASSERT_FALSE(text.str().empty());
    store_->SetString(GameData::kPrefsKey, text.str());
    ASSERT_TRUE(store_->Flush());

    SaveTest::LogCapture log;
    GameData& d = Restart();
    EXPECT_TRUE(log.Has("GameData|Saved data mended: game seats: TableCard 80 is outside -1..51"));
    EXPECT_TRUE(log.Has("GameData|Saved data mended: game seats: four new seats and a new match"));
    EXPECT_TRUE(log.HasPrefix("GameData|The saved data as it was stored is kept in"));
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        // rfind with position 0 can match only at the start, so this asks whether the name begins
        // with the prefix. One matching copy is enough, since the folder may hold more than one.
        if (entry.path().filename().string().rfind("_________.dat.unreadable-", 0) != 0) continue;
        std::ifstream copy(entry.path(), std::ios::binary);
        std::stringstream copied;
        copied << copy.rdbuf();
        kept = kept || copied.str() == text.str();
    }
    EXPECT_TRUE(kept) << "the original text is kept byte for byte";

    TeamGame* g = d.teamGame();
    ASSERT_EQ(g->Players.size(), 4u);
    EXPECT_EQ(g->Players[0]->PlayerId, d.PlayerId);
    EXPECT_EQ(g->ExistingMatch()->State, MatchState::NewMatch);
    for (const auto& p : g->Players) EXPECT_EQ(p->TableCard, -1);
    SavePoints points(d);
    HeadlessMatch driver(*g->GetMatch(), g->PlayerList());
    driver.AddListener(&points);
    EXPECT_EQ(driver.PlayMatch(), HeadlessMatch::Result::MatchOver);
}

// Found by the document fuzzer: a seat's card of the current trick is in the trick record but not on
// the table, so the seat would play a second card to the trick and end the round a card short.
TEST_F(LoadCheckTest, ACardOfTheCurrentTrickOffTheTableStartsANewMatch) {
    std::ifstream in(
        std::string(SPADES_SOURCE_DIR) + "/fuzz/corpus/document_fuzzer/trick-card-off-the-table.json",
        std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty());
    store_->SetString(GameData::kPrefsKey, text.str());
    ASSERT_TRUE(store_->Flush());
    SaveTest::LogCapture log;
    GameData& d = Restart();
    // The reason in brackets is part of what is compared, so the test fails if the match is turned
    // down by a different check.
    EXPECT_TRUE(
        log.HasPrefix("RestoreMatch|The saved match cannot be continued (a card of the current trick is "
                      "not on the table)"));
    EXPECT_TRUE(log.HasPrefix("GameData|The saved data as it was stored is kept in"));
    TeamGame* g = d.teamGame();
    SavePoints points(d);
    // GetMatch gives the match that took the place of the rejected one, and playing it to the end
    // shows that no seat runs out of cards early.
    HeadlessMatch driver(*g->GetMatch(), g->PlayerList());
    driver.AddListener(&points);
    EXPECT_EQ(driver.PlayMatch(), HeadlessMatch::Result::MatchOver);
}

}  // namespace
