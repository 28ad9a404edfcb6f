// The deal number and the replay of a deal: the code the round result shows for the deal just played,
// the practice round that deals the same cards to the same seats again, and the way back to the match it
// was replayed from, also when the game is stopped in the middle and started again (the document is
// written and read back through the store, as a restart does). The practice round never reaches the
// statistics.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>

#include "MenuFixture.h"
#include "ai/HeadlessMatch.h"
#include "content/localization/LanguageConfig.h"
#include "engine/sdl/Screenshot.h"
#include "platform/Random.h"
#include "rules/DealCode.h"
#include "rules/Match.h"
#include "rules/Team.h"
#include "rules/TeamMatch.h"
#include "save/DocumentJson.h"
#include "save/GameData.h"
#include "save/SavePoints.h"
#include "support/OffscreenWindow.h"

namespace MenuTest {
namespace {

using Spades::Data::DealCode;
using Spades::Data::DealOfRound;
using Spades::Data::DealText;
using Spades::Data::GameData;
using Spades::Data::HeadlessMatch;
using Spades::Data::MatchFlow;
using Spades::Data::MatchState;
using Spades::Data::PlayedDeal;
using Spades::Data::TeamMatch;
using Spades::Data::TeamRoundResult;
using Spades::Scenes::TeamRoundResultDetailsScene;
using Spades::Scenes::TeamRoundResultScene;
using Json = Spades::Data::Document::Json;

// What a round of the match showed: the hands as dealt, the leader, the totals before it, its result.
struct RoundSeen {
    PlayedDeal dealt;
    int round = 0;
    int totalsBefore[2] = {};  // ours, theirs
    std::shared_ptr<TeamRoundResult> result;
};

// Watches the flow: the deal of every round, and a stop after `stopAfterTricks` tricks or at the end of
// the round (the result showing).
class Watch : public Spades::Data::MatchFlowListener {
  public:
    int stopAfterTricks = -1;
    bool stopAtRoundEnd = true;
    std::vector<RoundSeen> rounds;
    int tricks = 0;
    // At every scored round (before its result shows and the save points write): the state the scoring
    // left, the deal of the round, whether a deal was being replayed; and what the test adds.
    struct Scored {
        MatchState state;
        std::optional<PlayedDeal> deal;
        bool practicing;
    };
    std::vector<Scored> scored;
    std::function<void(TeamRoundResult&)> onScored;

    void OnDealt(MatchFlow& flow, const std::vector<int>&) override {
        TeamMatch& m = flow.Match();
        RoundSeen seen;
        for (int s = 0; s < 4; ++s) {
            seen.dealt.hands[s] = m.Players[s]->HandCards;
            std::sort(seen.dealt.hands[s].begin(), seen.dealt.hands[s].end());
        }
        for (int s = 0; s < 4; ++s)
            if (m.Players[s]->PlayerId == m.RoundStarter) seen.dealt.starter = s;
        seen.round = m.Round;
        seen.totalsBefore[0] = m.OurTeam->MatchScore;
        seen.totalsBefore[1] = m.TheirTeam->MatchScore;
        rounds.push_back(seen);
        tricks = 0;
    }
    void OnAfterTrick(MatchFlow& flow) override {
        if (++tricks == stopAfterTricks) flow.RequestStop();
    }
    void OnRoundScored(MatchFlow& flow, TeamRoundResult& result) override {
        scored.push_back({flow.Match().State, DealOfRound(flow.Match()), GameData::Get().Practicing()});
        if (onScored) onScored(result);
    }
    void OnRoundEnded(MatchFlow& flow, TeamRoundResult& result) override { Keep(flow, result); }
    void OnMatchEnded(MatchFlow& flow, TeamRoundResult& result) override { Keep(flow, result); }

  private:
    void Keep(MatchFlow& flow, TeamRoundResult& result) {
        auto copy = std::make_shared<TeamRoundResult>();
        copy->Round = result.Round;
        copy->MatchPoint = result.MatchPoint;
        copy->MatchCount = result.MatchCount;
        for (const auto& t : result.Teams) copy->Teams.push_back(t->Clone());
        if (!rounds.empty()) rounds.back().result = copy;
        if (stopAtRoundEnd) flow.RequestStop();
    }
};

// The statistics as stored: every counter of the document and of its records, without the matches.
Json Statistics(GameData& data) {
    Json j = Spades::Data::Document::Write(data);
    Json s;
    for (const char* key : {"TotalMatch", "TotalRound", "TutorialRound", "Statistics", "RelaxedHardGame"})
        if (j.contains(key)) s[key] = j[key];
    for (const char* record : {"game", "multiTeamGame"}) {
        if (!j.contains(record)) continue;
        Json r = j[record];
        r.erase("match");
        r.erase("Players");
        s[record] = r;
    }
    return s;
}

// The whole document but the play time (which every write adds to) and the interstitial clock (which
// every start sets).
Json Document(GameData& data) {
    Json j = Spades::Data::Document::Write(data);
    j.erase("PlayTime");
    j.erase("lastInterstitialAdTime");
    return j;
}
// What differs from `expected`, as a JSON patch (empty when nothing).
std::string Differences(const Json& expected, const Json& actual) {
    const Json patch = Json::diff(expected, actual);
    return patch.empty() ? std::string() : patch.dump().substr(0, 2000);
}

class ReplayDealTest : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        Platform::SeedAllRandom(20261225);
        GameData& d = Data();
        d.set_playTeamModeTutorial(false);
        d.SwitchToTeamGame();
        d.ShowDealNumber = true;
    }

    TeamMatch& Match() { return *Data().GetTeamGame(true)->GetMatch(); }

    // Plays the partnership record's match on from where it is (a saved match is repaired first, as the
    // table does), with the game's save points, until the watch stops it or the match ends.
    HeadlessMatch::Result Play(Watch& watch) {
        GameData& d = Data();
        auto* record = d.GetTeamGame(true);
        HeadlessMatch run(*record->GetMatch(), record->PlayerList());
        Spades::Data::SavePoints save(&d, [] { GameData::Save(); });
        run.AddListener(&save);
        run.AddListener(&watch);
        if (run.Match().State != MatchState::NewMatch) run.Restore();
        return run.PlayMatch();
    }
    // Plays `rounds` whole rounds of a new match; the last one's result is showing.
    Watch PlayRounds(int rounds) {
        Watch w;
        for (int i = 0; i < rounds; ++i) {
            EXPECT_EQ(Play(w), HeadlessMatch::Result::Stopped);
            if (Match().State == MatchState::MatchOver) break;
        }
        EXPECT_EQ(Match().State, MatchState::RoundOver);
        return w;
    }
    // Stops the game as if it were killed (after its last write) and starts it again from the store.
    void Restart() {
        GameData::DropInstance();
        Data();
    }
};

// ---- the code ---------------------------------------------------------------------------------------------

TEST_F(ReplayDealTest, TheCodeNamesTheDealAndStaysTheSameThroughTheRound) {
    Watch w;
    w.stopAfterTricks = 5;
    ASSERT_EQ(Play(w), HeadlessMatch::Result::Stopped);
    ASSERT_EQ(w.rounds.size(), 1u);
    const PlayedDeal dealt = w.rounds[0].dealt;
    auto midRound = DealOfRound(Match());
    ASSERT_TRUE(midRound);
    EXPECT_EQ(*midRound, dealt);

    w.stopAfterTricks = -1;
    ASSERT_EQ(Play(w), HeadlessMatch::Result::Stopped);
    ASSERT_EQ(Match().State, MatchState::RoundOver);
    auto atEnd = DealOfRound(Match());
    ASSERT_TRUE(atEnd) << "the 13 tricks account for the 52 cards";
    EXPECT_EQ(*atEnd, dealt);
    const std::string code = DealCode(*atEnd);
    EXPECT_EQ(code, DealCode(*midRound));
    ASSERT_EQ(code.size(), Spades::Data::kDealCodeLength);
    for (char c : code)
        EXPECT_NE(std::string("0123456789ABCDEFGHJKMNPQRSTVWXYZ").find(c), std::string::npos) << code;

    // The deal text deals exactly these hands, led by the same seat.
    TeamMatch::SpecifyRound again(DealText(*atEnd));
    ASSERT_TRUE(again.vaildData);
    EXPECT_EQ(again.StarterIndex, dealt.starter);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(again.Cards[s], dealt.hands[s]) << "seat " << s;
}

TEST_F(ReplayDealTest, DifferentDealsGetDifferentCodes) {
    // One card changing hands changes the code; so does the same hands in other seats.
    PlayedDeal base;
    for (int c = 0; c < 52; ++c) base.hands[c % 4].push_back(c);
    PlayedDeal swapped = base;
    std::swap(swapped.hands[0][0], swapped.hands[1][0]);
    PlayedDeal rotated = base;
    std::rotate(rotated.hands.begin(), rotated.hands.begin() + 1, rotated.hands.end());
    PlayedDeal otherLeader = base;
    otherLeader.starter = 2;
    EXPECT_NE(DealCode(base), DealCode(swapped));
    EXPECT_NE(DealCode(base), DealCode(rotated));
    EXPECT_EQ(DealCode(base), DealCode(otherLeader)) << "the code names the cards, not the leader";

    std::set<std::string> codes;
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        std::vector<int> deck(52);
        for (int c = 0; c < 52; ++c) deck[c] = c;
        for (int k = 51; k > 0; --k) std::swap(deck[k], deck[std::uniform_int_distribution<int>(0, k)(rng)]);
        PlayedDeal d;
        for (int c = 0; c < 52; ++c) d.hands[c / 13].push_back(deck[c]);
        codes.insert(DealCode(d));
    }
    EXPECT_EQ(codes.size(), 2000u);
}

TEST_F(ReplayDealTest, NoCodeWithoutAWholeDeal) {
    EXPECT_FALSE(DealOfRound(Match())) << "a new match has dealt nothing";
    Watch w;
    w.stopAfterTricks = 3;
    ASSERT_EQ(Play(w), HeadlessMatch::Result::Stopped);
    TeamMatch& m = Match();
    // A card held twice, and a card gone, are no deal.
    m.Players[1]->HandCards.push_back(m.Players[0]->HandCards.front());
    EXPECT_FALSE(DealOfRound(m));
    m.Players[1]->HandCards.pop_back();
    m.Players[1]->HandCards.pop_back();
    EXPECT_FALSE(DealOfRound(m));
}

// ---- the practice round -----------------------------------------------------------------------------------

TEST_F(ReplayDealTest, ReplayDealsTheSameHandsFromTheTotalsBeforeTheRound) {
    Watch w = PlayRounds(2);
    ASSERT_EQ(w.rounds.size(), 2u);
    const RoundSeen played = w.rounds[1];
    const int round = Match().Round;
    ASSERT_TRUE(Data().CanReplayDeal());

    ASSERT_EQ(Data().BeginReplay(), std::nullopt);
    EXPECT_TRUE(Data().Practicing());
    EXPECT_EQ(Match().State, MatchState::DealCards);
    EXPECT_EQ(Match().Round, round);
    EXPECT_EQ(Match().OurTeam->MatchScore, played.totalsBefore[0]);
    EXPECT_EQ(Match().TheirTeam->MatchScore, played.totalsBefore[1]);

    Watch p;
    p.stopAfterTricks = 1;
    ASSERT_EQ(Play(p), HeadlessMatch::Result::Stopped);
    ASSERT_EQ(p.rounds.size(), 1u);
    EXPECT_EQ(p.rounds[0].dealt, played.dealt) << "the same cards in the same seats, the same leader";
    EXPECT_EQ(p.rounds[0].round, round);
    EXPECT_EQ(p.rounds[0].totalsBefore[0], played.totalsBefore[0]);
    EXPECT_EQ(p.rounds[0].totalsBefore[1], played.totalsBefore[1]);
}

TEST_F(ReplayDealTest, APracticeRoundLeavesTheStatisticsAndTheMatchAsTheyWere) {
    PlayRounds(1);
    const Json statistics = Statistics(Data());
    const Json before = Document(Data());
    ASSERT_EQ(Data().BeginReplay(), std::nullopt);
    // A practice round whose score would end the match does not end it.
    Match().MatchPoint = 1;
    Match().MercyScore = -1;

    TeamMatch* practice = &Match();
    Watch p;
    ASSERT_EQ(Play(p), HeadlessMatch::Result::Stopped);
    ASSERT_EQ(p.scored.size(), 1u);
    EXPECT_EQ(p.scored[0].state, MatchState::RoundOver);
    EXPECT_TRUE(p.scored[0].practicing);
    ASSERT_EQ(p.rounds.size(), 1u);
    ASSERT_TRUE(p.rounds[0].result);
    EXPECT_EQ(Differences(statistics, Statistics(Data())), "");

    // Once its round is over, the match, its seats and the whole document are as before the replay, in
    // the same match object.
    EXPECT_FALSE(Data().Practicing());
    EXPECT_EQ(&Match(), practice);
    EXPECT_EQ(Differences(before, Document(Data())), "");
    EXPECT_FALSE(Data().FinishReplay()) << "nothing left to go back to";

    // The match goes on with its next round, counted again.
    Watch next;
    ASSERT_EQ(Play(next), HeadlessMatch::Result::Stopped);
    EXPECT_EQ(Statistics(Data())["TotalRound"], statistics["TotalRound"].get<int>() + 1);
}

TEST_F(ReplayDealTest, ReplayingTheFinalDealOfAMatchComesBackToANewMatch) {
    // A match to 1 point ends in its first round (the fixed seed's scores differ): its final deal is
    // replayed.
    Data().MatchPoint = 1;
    Data().MercyScore = -1;
    Watch w;
    ASSERT_EQ(Play(w), HeadlessMatch::Result::MatchOver);
    ASSERT_EQ(Match().State, MatchState::MatchOver);
    ASSERT_EQ(Statistics(Data())["TotalMatch"], 1);
    const Json statistics = Statistics(Data());
    const std::string matchId = Match().Id;
    ASSERT_TRUE(Data().CanReplayDeal());
    ASSERT_EQ(Data().BeginReplay(), std::nullopt);
    Watch p;
    ASSERT_NE(Play(p), HeadlessMatch::Result::Failed);
    ASSERT_EQ(p.scored.size(), 1u);
    EXPECT_EQ(p.scored[0].state, MatchState::RoundOver) << "the practice round does not end the match";
    EXPECT_EQ(p.rounds[0].dealt, w.rounds[0].dealt);
    EXPECT_EQ(Differences(statistics, Statistics(Data())), "") << "the match was counted once, at its end";
    EXPECT_FALSE(Data().Practicing());
    EXPECT_EQ(Match().Id, matchId);
    EXPECT_EQ(Match().State, MatchState::MatchOver) << "the finished match, which the table replaces";
}

// Killed at these moments of a practice round and started again, the game goes on sanely.
enum class Kill { RightAfterTheReplayBegan, InTheMiddleOfThePracticeRound, OnThePracticeResult };

class ReplayResumeTest : public ReplayDealTest, public ::testing::WithParamInterface<Kill> {};

TEST_P(ReplayResumeTest, TheGameResumesMidReplayAndLosesNothing) {
    Watch w = PlayRounds(2);
    const RoundSeen played = w.rounds.back();
    const Json statistics = Statistics(Data());
    const Json before = Document(Data());
    ASSERT_EQ(Data().BeginReplay(), std::nullopt);
    ASSERT_TRUE(GameData::Save());

    PlayedDeal practiceDeal;
    if (GetParam() != Kill::RightAfterTheReplayBegan) {
        Watch p;
        p.stopAfterTricks = GetParam() == Kill::InTheMiddleOfThePracticeRound ? 6 : -1;
        ASSERT_EQ(Play(p), HeadlessMatch::Result::Stopped);
        practiceDeal = p.rounds.at(0).dealt;
        EXPECT_EQ(practiceDeal, played.dealt);
    }
    Restart();

    if (GetParam() == Kill::OnThePracticeResult) {
        // The practice round was over: the game comes back to the match it was replayed from.
        EXPECT_FALSE(Data().Practicing());
        EXPECT_EQ(Differences(before, Document(Data())), "");
        return;
    }
    EXPECT_TRUE(Data().Practicing());
    Watch rest;
    ASSERT_EQ(Play(rest), HeadlessMatch::Result::Stopped);
    EXPECT_EQ(Match().State, MatchState::RoundOver);
    ASSERT_EQ(rest.scored.size(), 1u);
    EXPECT_TRUE(rest.scored[0].practicing);
    ASSERT_TRUE(rest.scored[0].deal);
    EXPECT_EQ(*rest.scored[0].deal, played.dealt) << "the resumed practice round held the replayed cards";
    if (GetParam() == Kill::RightAfterTheReplayBegan) {
        ASSERT_EQ(rest.rounds.size(), 1u) << "the practice round is dealt after the restart";
        EXPECT_EQ(rest.rounds[0].dealt, played.dealt);
    }
    EXPECT_EQ(Differences(statistics, Statistics(Data())), "");
    EXPECT_FALSE(Data().Practicing());
    Restart();
    EXPECT_FALSE(Data().Practicing());
    EXPECT_EQ(Differences(before, Document(Data())), "") << "the store holds the match as it was";
}

INSTANTIATE_TEST_SUITE_P(Moments, ReplayResumeTest,
                         ::testing::Values(Kill::RightAfterTheReplayBegan,
                                           Kill::InTheMiddleOfThePracticeRound, Kill::OnThePracticeResult));

TEST_F(ReplayDealTest, ANewMatchOrADamagedKeptMatchEndsThePractice) {
    PlayRounds(1);
    ASSERT_EQ(Data().BeginReplay(), std::nullopt);
    Data().StartNewMatch();
    EXPECT_FALSE(Data().Practicing());
    EXPECT_TRUE(Data().ReplayReturn.empty());
    EXPECT_EQ(Match().State, MatchState::NewMatch);

    // A kept match that cannot be read: said, and the match goes on as the practice left it (dealing
    // shuffled cards from then on).
    PlayRounds(1);
    ASSERT_EQ(Data().BeginReplay(), std::nullopt);
    Data().ReplayReturn = "{\"Players\": 3}";
    const std::string id = Match().Id;
    EXPECT_TRUE(Data().FinishReplay());
    EXPECT_FALSE(Data().Practicing());
    EXPECT_EQ(Match().Id, id);
    EXPECT_FALSE(Match().SpecifyRoundData);

    // Nothing to replay on the tutorial table or before a round is over.
    Data().StartNewMatch();
    EXPECT_FALSE(Data().CanReplayDeal());
    EXPECT_TRUE(Data().BeginReplay().has_value());
    EXPECT_FALSE(Data().Practicing());
}

// ---- the screens ------------------------------------------------------------------------------------------

class RecordingResultHost : public Spades::Scenes::RoundResultHost {
  public:
    void OpenRating(std::function<void()> completion) override { completion(); }
    Spades::Scenes::RoundResultAds& Ads() override { return ads; }
    void ReplayDeal(const TeamRoundResult&) override { ++replays; }
    void PracticeOver(std::function<void()>) override { ++practiceOver; }
    Spades::Scenes::AdPlacementStandIn ads;
    int replays = 0;
    int practiceOver = 0;
};

TEST_F(ReplayDealTest, TheResultShowsTheCodeAndTheScoreTableOffersTheReplay) {
    Quillmere::Localization::LanguageConfig::SelectLanguage("English");
    Watch w = PlayRounds(1);
    const std::string code = DealCode(w.rounds[0].dealt);
    OpenTable();
    RecordingResultHost host;
    int continued = 0;
    auto* s = TeamRoundResultScene::Show(*w.rounds[0].result, false, host, [&] { ++continued; });
    ASSERT_NE(s, nullptr);
    Run(4.5);
    Node* label = s->GetNode().Find("Root/DealCode");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->ActiveInHierarchy());
    EXPECT_EQ(label->DisplayText(), "Deal " + code);
    Tap(s, "Root/Buttons/Details");
    Run(0.5);
    auto* details = dynamic_cast<TeamRoundResultDetailsScene*>(Default().GetTopScene());
    ASSERT_NE(details, nullptr);
    Node* replay = details->GetNode().Find("Root/Replay");
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(replay->ActiveInHierarchy());
    EXPECT_EQ(replay->Find("Label")->DisplayText(), "Replay this deal");
    Tap(replay);
    Run(0.6);
    EXPECT_EQ(host.replays, 1);
    EXPECT_EQ(continued, 0) << "the replay takes the place of the next round";
    EXPECT_EQ(TeamRoundResultScene::Instance(), nullptr);

    // The option off: no code, no replay.
    Data().ShowDealNumber = false;
    s = TeamRoundResultScene::Show(*w.rounds[0].result, false, host, [&] { ++continued; });
    Run(4.5);
    EXPECT_FALSE(s->GetNode().Find("Root/DealCode")->ActiveInHierarchy());
    Tap(s, "Root/Buttons/Details");
    Run(0.5);
    details = dynamic_cast<TeamRoundResultDetailsScene*>(Default().GetTopScene());
    ASSERT_NE(details, nullptr);
    EXPECT_FALSE(details->GetNode().Find("Root/Replay")->ActiveInHierarchy());
}

TEST_F(ReplayDealTest, ThePracticeResultSaysSoAndGoesBackToTheMatch) {
    Quillmere::Localization::LanguageConfig::SelectLanguage("English");
    Watch w = PlayRounds(1);
    ASSERT_EQ(Data().BeginReplay(), std::nullopt);
    OpenTable();
    RecordingResultHost host;
    int continued = 0;
    TeamRoundResultScene* s = nullptr;
    Watch p;
    // The result opens as the table opens it: before the practice round's end is saved.
    p.onScored = [&](TeamRoundResult& r) {
        s = TeamRoundResultScene::Show(r, false, host, [&] { ++continued; });
    };
    ASSERT_EQ(Play(p), HeadlessMatch::Result::Stopped);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->Practice());
    Run(4.5);
    EXPECT_EQ(s->GetNode().Find("Root/Title")->DisplayText(), "Practice Round");
    EXPECT_EQ(s->GetNode().Find("Root/Buttons/Next/Label")->DisplayText(), "Resume Match");
    EXPECT_EQ(s->GetNode().Find("Root/DealCode")->DisplayText(), "Deal " + DealCode(w.rounds[0].dealt))
        << "the replayed deal has the code of the deal it replays";
    Tap(s, "Root/Buttons/Next");
    Run(0.6);
    EXPECT_EQ(host.practiceOver, 1);
    EXPECT_EQ(continued, 0);
}

// The game's own host: the record changes, is written, and the partnership play screen opens on it.
TEST_F(ReplayDealTest, TheTableHostReplaysAndComesBackThroughTheStore) {
    auto& screens = Spades::Scenes::ConfirmScene::Screens();
    std::vector<std::string> opened;
    auto keep = screens.open;
    screens.open = [&](const std::string& address) { opened.push_back(address); };
    Watch w = PlayRounds(1);
    const Json before = Document(Data());
    Spades::Scenes::AdPlacementStandIn ads;
    Spades::TableResultHost host(ads);

    host.ReplayDeal(*w.rounds[0].result);
    EXPECT_EQ(opened, std::vector<std::string>{screens.team});
    Restart();  // what the store holds
    EXPECT_TRUE(Data().Practicing());
    EXPECT_EQ(Match().State, MatchState::DealCards);

    host.PracticeOver([] { ADD_FAILURE() << "the practice match's next round"; });
    EXPECT_EQ(opened.size(), 2u);
    Restart();
    EXPECT_FALSE(Data().Practicing());
    EXPECT_EQ(Differences(before, Document(Data())), "");
    screens.open = keep;
}

// ---- pictures ---------------------------------------------------------------------------------------------

// The result with the deal's code, the score table with the replay button and the practice round's
// result, in English and in Simplified Chinese: <build>/screenshots/menu_replay_*.png.
class ReplayShotsTest : public ReplayDealTest, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        ReplayDealTest::SetUp();
        std::string error;
        window_ = TestFiles::MakeOffscreenWindow(540, 1200, &error);
        if (!window_) GTEST_SKIP() << error;
        Engine::App::Options ao = TestFiles::AppOptionsFor(*window_);
        MakeApp(&ao);
        Quillmere::Localization::LanguageConfig::SelectLanguage(GetParam());
    }
    void TearDown() override {
        ReplayDealTest::TearDown();
        window_.reset();
    }
    void Shoot(const std::string& name) {
        namespace fs = std::filesystem;
        const fs::path dir = fs::path(SPADES_BINARY_DIR) / "screenshots";
        fs::create_directories(dir);
        const std::string lang = std::string(GetParam()) == "English" ? "en" : "zh";
        std::string error;
        EXPECT_TRUE(Engine::WriteScreenshot(*app_, window_->Renderer(),
                                            (dir / ("menu_replay_" + name + "_" + lang + ".png")).string(),
                                            &error))
            << error;
    }
    std::unique_ptr<Engine::SdlWindow> window_;
};

TEST_P(ReplayShotsTest, TheDealCodeTheReplayButtonAndThePracticeResult) {
    Watch w = PlayRounds(2);
    OpenTable();
    RecordingResultHost host;
    auto* s = TeamRoundResultScene::Show(*w.rounds.back().result, false, host, {});
    ASSERT_NE(s, nullptr);
    Run(4.5);
    Shoot("result");
    Tap(s, "Root/Buttons/Details");
    Run(0.5);
    Shoot("score_table");
    Default().Clear();
    Run(0.3);

    ASSERT_EQ(Data().BeginReplay(), std::nullopt);
    OpenTable();
    s = nullptr;
    Watch p;
    p.onScored = [&](TeamRoundResult& r) { s = TeamRoundResultScene::Show(r, false, host, {}); };
    ASSERT_EQ(Play(p), HeadlessMatch::Result::Stopped);
    ASSERT_NE(s, nullptr);
    Run(4.5);
    Shoot("practice_result");
}

INSTANTIATE_TEST_SUITE_P(Languages, ReplayShotsTest, ::testing::Values("English", "简体中文"),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "English" : "Chinese");
                         });

}  // namespace
}  // namespace MenuTest
