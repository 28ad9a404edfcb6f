// The game as `spades` puts it together, in a fresh data folder: the first table is the teaching round,
// dealt from its deal file with the file's bids, and the welcome dialog waits for "next".
#include <gtest/gtest.h>

#include <algorithm>

#include "GameFixture.h"
#include "app/TableLinks.h"
#include "play/GamePlay.h"
#include "play/PlayDriver.h"
#include "play/Tutorial.h"
#include "play/table/PlayScene.h"
#include "rules/HandPokers.h"
#include "rules/TeamMatch.h"
#include "screens/MySceneManager.h"
#include "screens/TransitionScene.h"
#include "screens/dialogs/ConfirmScene.h"

namespace AppTest {
namespace {

class TeachingRoundTest : public GameFixture {
  protected:
    void TearDown() override {
        GameFixture::TearDown();
        Spades::Misc::SetDriverSettings({});
    }
};

TEST_F(TeachingRoundTest, AFreshInstallationOpensTheTeachingRoundFromItsDealFile) {
    // The game composed as the game binary composes it.
    Spades::Misc::SetDriverSettings({});
    StartStandard();
    Spades::Scenes::ConfirmScene* welcome = nullptr;
    for (int i = 0; i < 600 && !welcome; ++i) {
        Run(0.1);
        welcome = dynamic_cast<Spades::Scenes::ConfirmScene*>(MySceneManager::GetDefault().GetTopScene());
    }
    ASSERT_NE(welcome, nullptr);
    EXPECT_NE(Spades::Misc::Tutorial::_instance, nullptr);
    ASSERT_NE(Spades::Misc::GamePlay::Instance, nullptr);
    Spades::Data::TeamMatch* m = Spades::Misc::GamePlay::Instance->Match();
    ASSERT_NE(m, nullptr);
    std::vector<int> hand;
    m->GetMe()->HandPokers->EachPoker([&](Spades::Data::Poker* p) { hand.push_back(p->Index); });
    std::sort(hand.begin(), hand.end());
    EXPECT_EQ(hand, (std::vector<int>{3, 10, 11, 12, 15, 18, 24, 25, 39, 40, 43, 50, 51}));
    std::vector<int> bids;
    for (Spades::Data::Player* p : m->Players) bids.push_back(p->RoundBid);
    EXPECT_EQ(bids, (std::vector<int>{4, 2, 2, 2}));
}

}  // namespace
}  // namespace AppTest
