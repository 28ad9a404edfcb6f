// "Why did my partner do that?" on the real partnership table, drawn through SDL's offscreen software
// renderer: in hard mode with the expert partner, the player holds a partner's card on the table down and
// the reason (the expert's sampled average) shows in a box, in English and in Chinese. The PNGs go to
// <build>/screenshots/ for a person to look at; the test checks the sentence shown and that a quick tap
// shows nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "ShotsFixture.h"
#include "ai/Reasons.h"
#include "content/LoaderHelper.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/AudioHelper.h"
#include "content/localization/LanguageConfig.h"
#include "content/localization/LocalizationHelper.h"
#include "engine/sdl/Screenshot.h"
#include "platform/AudioDevice.h"
#include "play/PlayDriver.h"
#include "play/dialogs/BidDialog.h"
#include "play/table/PlayScene.h"
#include "play/table/PlayTable.h"
#include "play/table/PokerView.h"
#include "screens/MySceneManager.h"
#include "screens/TransitionScene.h"
#include "screens/dialogs/MessageBox.h"
#include "support/OffscreenWindow.h"

using namespace Spades;
using Quillmere::ScenesManager::MySceneManager;
using Quillmere::ScenesManager::SceneSystem;
namespace fs = std::filesystem;

namespace {

class ReasonShotsTest : public PlayTest::ShotsFixture {
  protected:
    void Press(Engine::Vec2 p) { app_->PostEvent(Engine::InputEvent::Down(p)); }
    void Release(Engine::Vec2 p) { app_->PostEvent(Engine::InputEvent::Up(p)); }
    void TapAt(Engine::Vec2 p) {
        Press(p);
        Release(p);
        app_->Step(1.0 / 15);
    }
    static Engine::Vec2 Centre(const Engine::Node& n) { return n.LocalToWorld(n.LocalRect().Center()); }
    Data::TeamMatch* Match() const {
        return Misc::GamePlay::Instance ? Misc::GamePlay::Instance->Match() : nullptr;
    }

    // One step of the human's side: the bid dialog's confirm, or the first playable card when the human
    // must lead or play before its partner has a card down. True when the partner's card is on the table
    // and it is the human's turn.
    bool ReadyOrAct() {
        std::vector<Misc::BidDialog*> dialogs;
        app_->Root().GetComponentsInChildren(dialogs);
        if (!dialogs.empty() && dialogs.front()->ConfirmButton() &&
            dialogs.front()->ConfirmButton()->ActiveInHierarchy()) {
            TapAt(Centre(*dialogs.front()->ConfirmButton()));
            return false;
        }
        Data::TeamMatch* m = Match();
        if (m == nullptr || m->State != Data::MatchState::PlayTrick) return false;
        Data::Player* me = m->GetMe();
        if (me == nullptr || me->State != Data::PlayerState::PlayTrick) return false;
        if (me->Partner != nullptr && me->Partner->TableCard >= 0) return true;
        std::vector<Misc::PokerView*> cards;
        Scenes::PlayScene::Instance->GetNode().GetComponentsInChildren(cards);
        for (auto* v : cards) {
            bool playable = false;
            me->HandPokers->EachPoker(
                [&](Data::Poker* p) { playable |= p->Index == v->CardIndex && p->Clickable; });
            if (!playable) continue;
            const Engine::Rect r = v->GetNode().LocalRect();
            TapAt(v->GetNode().LocalToWorld({r.x + r.w * 0.12f, r.y + r.h * 0.5f}));
            break;
        }
        return false;
    }

    void HoldPartnersCard(const std::string& language, const std::string& stem) {
        Quillmere::Localization::LanguageConfig::SelectLanguage(language);
        Data::GameData::DropInstance();
        Data().HardMode = true;
        Data().GetTeamGame(true)->NewMatch();  // as the menu does when hard mode is switched on
        Data::GameData::SetExpertPartnerSetting(true);
        Misc::DriverSettings settings;
        settings.seed = 12;
        Misc::SetDriverSettings(settings);
        scenes_ = std::make_unique<SceneSystem>(*app_);
        RegisterScreens();
        MySceneManager::GetDefault().Navigation<Scenes::PlayScene_Team>(Scenes::PlayScene_Team::kAddress);
        ASSERT_TRUE(Run([&] { return ReadyOrAct(); }, 600));
        app_->RunFor(0.6);  // the partner's card has landed

        Data::Player& partner = *Match()->GetMe()->Partner;
        const Data::SeatReason* why = partner.ReasonFor(partner.TableCard);
        ASSERT_NE(why, nullptr);
        const char* key = Ai::ReasonKey(*why);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(std::string(key).rfind("why_expert", 0), 0u) << "the expert partner decided: " << key;
        const std::string sentence = Ai::FormatReason(Quillmere::Localization::GetText(key), *why);
        Misc::PokerView* onTable = Scenes::PlayScene::Instance->Table().TableCard(partner.PlayerIndex);
        ASSERT_NE(onTable, nullptr);
        const Engine::Vec2 at = Centre(onTable->GetNode());

        // A quick tap is no long press.
        TapAt(at);
        app_->RunFor(0.7);
        EXPECT_FALSE(Misc::MessageBox::Contains(sentence));

        Press(at);
        app_->RunFor(0.8);
        EXPECT_TRUE(Misc::MessageBox::Contains(sentence)) << sentence;
        Release(at);
        app_->RunFor(0.5);  // grown in
        Shoot("why_" + stem);
        // The opponents of a hard match are the expert too.
        int expertCards = 0;
        for (Data::Player* seat : Match()->Players)
            if (!seat->IsMe)
                for (const auto& [card, reason] : seat->CardReasons)
                    expertCards +=
                        reason.key != nullptr && std::string(reason.key).rfind("why_expert", 0) == 0;
        int computerCards = 0;
        for (Data::Player* seat : Match()->Players)
            if (!seat->IsMe) computerCards += static_cast<int>(seat->CardReasons.size());
        EXPECT_EQ(expertCards, computerCards);
        scenes_.reset();
        app_->Step(0.01);
        Data::GameData::SetExpertPartnerSetting(false);
    }
};

TEST_F(ReasonShotsTest, HoldingAPartnersCardShowsWhyInEnglishAndChinese) {
    HoldPartnersCard("English", "en");
    HoldPartnersCard("简体中文", "zh");
}

}  // namespace
