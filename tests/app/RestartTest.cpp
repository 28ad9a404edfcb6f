// The restart in place after a long absence, at the moments a table is busiest: the human's bid pending,
// the human's turn in a trick, and the round result open. The dropped document must not be touched by
// anything of the closed table (the CI runs this under AddressSanitizer), and the game goes on from the
// stored document on a new table.
#include <gmock/gmock.h>

#include "GameFixture.h"
#include "play/GamePlay.h"
#include "play/dialogs/BidDialog.h"
#include "play/results/TeamRoundResultScene.h"
#include "play/table/PlayScene.h"
#include "play/table/PokerView.h"
#include "rules/HandPokers.h"
#include "support/TablePlay.h"

namespace AppTest {
namespace {

using Spades::Data::MatchState;
using Spades::Data::PlayerState;
using Spades::Scenes::PlayScene;

enum class Moment { Bidding, Trick, RoundResult };

class RestartTest : public GameFixture {
  protected:
    Spades::Data::TeamMatch* Match() { return TestHarness::TableMatch(); }
    Spades::Misc::BidDialog* Bid() { return TestHarness::OpenBidDialog(*engine_); }
    bool HumansTurn() { return TestHarness::HumansTurn(); }
    // The human's first playable card, tapped where it shows (nothing when none is playable).
    void PlayACard() { TestHarness::TapFirstPlayableCard(*h_); }
    // Plays by taps until the moment has come.
    bool ReachMoment(Moment moment) {
        return engine_->RunUntil(
            [&] {
                Spades::Misc::BidDialog* bid = Bid();
                if (moment == Moment::Bidding) return bid != nullptr && bid->ConfirmButton() != nullptr;
                if (bid && bid->ConfirmButton() && bid->ConfirmButton()->ActiveInHierarchy())
                    h_->Tap(bid->ConfirmButton());
                Spades::Data::TeamMatch* m = Match();
                if (moment == Moment::Trick && HumansTurn()) {
                    // Mid-trick: a card of another seat is on the table.
                    for (Spades::Data::Player* p : m->Players)
                        if (!p->IsMe && p->TableCard >= 0) return true;
                }
                if (HumansTurn()) PlayACard();
                return Spades::Scenes::TeamRoundResultScene::Instance() != nullptr;
            },
            600);
    }
};

TEST_F(RestartTest, RestartingAtABusyTableTouchesNothingOfTheDroppedDocument) {
    using namespace std::chrono_literals;
    for (Moment moment : {Moment::Bidding, Moment::Trick, Moment::RoundResult}) {
        SCOPED_TRACE(static_cast<int>(moment));
        auto& data = Spades::Data::GameData::Get();
        data.set_playTeamModeTutorial(false);
        Spades::App& game = Start();
        ASSERT_TRUE(ReachMoment(moment));
        Run(0.3);  // mid-animation: the table's routines and tweens are running
        const int before = PlayScene::Instance->InstanceId();
        const int round = Match()->Round;

        game.FocusChanged(true);
        game.FocusChanged(false);  // saves the document
        Advance(31min);
        game.FocusChanged(true);  // restarts: the table closes, the document is dropped
        ASSERT_EQ(game.Restarts(), 1);
        EXPECT_EQ(Spades::Data::GameData::Instance(), nullptr);
        // The closed table's frames run while the new loading screen reads the document again.
        ASSERT_TRUE(engine_->RunUntil(
            [&] { return PlayScene::Instance && PlayScene::Instance->InstanceId() != before && Match(); },
            5));
        EXPECT_GE(Match()->Round, round) << "the stored match goes on";
        Run(2.0);
        EXPECT_NE(Match(), nullptr);
    }
}

}  // namespace
}  // namespace AppTest
