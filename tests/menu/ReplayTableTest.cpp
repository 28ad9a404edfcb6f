// The replay of a deal on the game's own table, composed as `spades` is: a round played by taps, the score
// table's "Replay this deal", the practice table dealing the same cards, a restart in place in the middle
// of the practice round, its result, and the way back to the match.
#include <chrono>

#include "app/GameFixture.h"
#include "content/localization/LanguageConfig.h"
#include "play/GamePlay.h"
#include "play/dialogs/BidDialog.h"
#include "play/results/TeamRoundResultScene.h"
#include "play/table/PlayScene.h"
#include "play/table/PokerView.h"
#include "rules/DealCode.h"
#include "rules/HandPokers.h"
#include "save/GameData.h"
#include "support/TablePlay.h"

namespace MenuTest {
namespace {

using Spades::Data::MatchState;
using Spades::Data::PlayerState;
using Spades::Scenes::PlayScene;
using Spades::Scenes::TeamRoundResultDetailsScene;
using Spades::Scenes::TeamRoundResultScene;

class ReplayTableTest : public AppTest::GameFixture {
  protected:
    Spades::Data::TeamMatch* Match() { return TestHarness::TableMatch(); }
    Spades::Misc::BidDialog* Bid() { return TestHarness::OpenBidDialog(*engine_); }
    bool HumansTurn() { return TestHarness::HumansTurn(); }
    // The human's first playable card, tapped where it shows (nothing when none is playable).
    void PlayACard() { TestHarness::TapFirstPlayableCard(*h_); }
    // Bids and plays by taps until `done` holds (or a round result shows, when `done` is empty).
    bool PlayUntil(std::function<bool()> done = {}) {
        return engine_->RunUntil(
            [&] {
                Spades::Misc::BidDialog* bid = Bid();
                if (bid && bid->ConfirmButton() && bid->ConfirmButton()->ActiveInHierarchy())
                    h_->Tap(bid->ConfirmButton());
                if (done && done()) return true;
                if (HumansTurn()) PlayACard();
                return !done && TeamRoundResultScene::Instance() != nullptr;
            },
            600);
    }
    // Taps a part of a screen once it takes taps.
    void TapWhenReady(Quillmere::ScenesManager::BaseScene* scene, const std::string& path) {
        ASSERT_NE(scene, nullptr) << path;
        Engine::Node* n = scene->GetNode().Find(path);
        ASSERT_NE(n, nullptr) << path;
        ASSERT_TRUE(engine_->RunUntil([&] { return n->button && n->button->interactable; }, 10)) << path;
        Run(0.3);
        h_->Tap(n);
    }
    std::optional<Spades::Data::PlayedDeal> Deal() {
        return Match() ? Spades::Data::DealOfRound(*Match()) : std::nullopt;
    }
};

TEST_F(ReplayTableTest, TheScoreTableReplaysTheDealAndTheTableComesBackToTheMatch) {
    using namespace std::chrono_literals;
    Quillmere::Localization::LanguageConfig::SelectLanguage("English");
    auto& data = Spades::Data::GameData::Get();
    data.set_playTeamModeTutorial(false);
    data.ShowDealNumber = true;
    Spades::App& game = StartStandard();

    // A round played by taps; its result shows the deal's code.
    ASSERT_TRUE(PlayUntil());
    const auto played = Deal();
    ASSERT_TRUE(played);
    const std::string matchId = Match()->Id;
    const int round = Match()->Round;
    const int totalRound = data.TotalRound;
    TeamRoundResultScene* result = TeamRoundResultScene::Instance();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->DealCode, Spades::Data::DealCode(*played));
    TapWhenReady(result, "Root/Buttons/Details");
    ASSERT_TRUE(engine_->RunUntil([&] { return result->detailsScene.Get() != nullptr; }, 5));
    auto* details = result->detailsScene.Get()->GetComponent<TeamRoundResultDetailsScene>();
    TapWhenReady(details, "Root/Replay");

    // A new table deals the same cards to the same seats, from the same round.
    const int firstTable = PlayScene::Instance ? PlayScene::Instance->InstanceId() : -1;
    ASSERT_TRUE(engine_->RunUntil(
        [&] {
            return PlayScene::Instance && PlayScene::Instance->InstanceId() != firstTable && Match() &&
                   Match()->State >= MatchState::WaitBid;
        },
        20));
    EXPECT_TRUE(Spades::Data::GameData::Get().Practicing());
    EXPECT_EQ(Match()->Round, round);
    ASSERT_TRUE(Deal());
    EXPECT_EQ(*Deal(), *played);

    // Restarted in place in the middle of the practice round, the practice goes on with its cards.
    ASSERT_TRUE(PlayUntil([&] { return Match() && Match()->CurrentRoundTricks.size() >= 4; }));
    const int practiceTable = PlayScene::Instance->InstanceId();
    game.FocusChanged(true);
    game.FocusChanged(false);  // saves the document
    Advance(31min);
    game.FocusChanged(true);  // restarts: the document is read again
    ASSERT_EQ(game.Restarts(), 1);
    ASSERT_TRUE(engine_->RunUntil(
        [&] { return PlayScene::Instance && PlayScene::Instance->InstanceId() != practiceTable && Match(); },
        10));
    EXPECT_TRUE(Spades::Data::GameData::Get().Practicing());
    ASSERT_TRUE(Deal());
    EXPECT_EQ(*Deal(), *played);

    // The practice round's result says so and goes back to the match, which deals its next round.
    ASSERT_TRUE(PlayUntil());
    result = TeamRoundResultScene::Instance();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->Practice());
    EXPECT_EQ(result->GetNode().Find("Root/Title")->DisplayText(), "Practice Round");
    EXPECT_EQ(result->DealCode, Spades::Data::DealCode(*played));
    const int resultTable = PlayScene::Instance->InstanceId();
    TapWhenReady(result, "Root/Buttons/Next");
    ASSERT_TRUE(engine_->RunUntil(
        [&] {
            return PlayScene::Instance && PlayScene::Instance->InstanceId() != resultTable && Match() &&
                   Match()->State >= MatchState::WaitBid;
        },
        20));
    auto& after = Spades::Data::GameData::Get();
    EXPECT_FALSE(after.Practicing());
    EXPECT_EQ(Match()->Id, matchId);
    EXPECT_EQ(Match()->Round, round + 1);
    EXPECT_EQ(after.TotalRound, totalRound) << "the practice round is not counted";
    ASSERT_TRUE(Deal());
    EXPECT_NE(*Deal(), *played) << "the match's next round is a new deal";
}

}  // namespace
}  // namespace MenuTest
