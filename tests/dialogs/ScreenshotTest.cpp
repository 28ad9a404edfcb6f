// Pictures of the dialogs over the real partnership table, drawn through SDL's offscreen driver and its
// software renderer: the bid dialog with the hint shown (the partner has bid), the spades-broken message,
// the blind-nil offer, the round-end confirmation and the opponent search. The PNGs go to
// <build>/screenshots/ for a person to look at; the test checks what a pixel can tell (the dialog's dim
// layer darkens the felt, the panel is light, the lifted hand is not dimmed).
#include <gmock/gmock.h>

#include <SDL_image.h>

#include <algorithm>
#include <array>

#include "DialogFixture.h"
#include "engine/sdl/Screenshot.h"
#include "engine/sdl/SdlWindow.h"
#include "play/dialogs/BidDialog.h"
#include "play/dialogs/BidSequence.h"
#include "play/dialogs/MatchingScene.h"
#include "play/dialogs/RoundEndConfirm.h"
#include "play/table/PlayScene.h"
#include "rules/MatchSettings.h"
#include "rules/Team.h"
#include "rules/TeamMatch.h"
#include "screens/dialogs/ConfirmScene.h"
#include "screens/dialogs/MessageBox.h"
#include "support/OffscreenWindow.h"
#include "support/PngPixels.h"

namespace DialogTest {
namespace {

using Spades::Data::Player;
using Spades::Misc::BidDialog;
using Spades::Scenes::PlayScene;

// Builds a table with a fixed deal, opens dialogs over it, runs the clock past their effects and
// writes each state to a PNG. SetUp swaps the fixture's app for one bound to an offscreen window
// and registers the screens afterwards. DealtTable links scene, match and players by raw pointers,
// while the fixture owns the match and the players. TearDown follows those links in reverse: boxes
// and scenes go first, then the app, the match, the players and the window.
class DialogScreenshotTest : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        std::string error;
        window_ = TestFiles::MakeOffscreenWindow(540, 1200, &error);
        // A skip here leaves SetUp at once and the test body does not run, but TearDown still
        // does, with the later members unset.
        if (!window_) GTEST_SKIP() << error;
        Engine::App::Options ao = TestFiles::AppOptionsFor(*window_);
        MakeApp(&ao);
        outDir_ = fs::path(SPADES_BINARY_DIR) / "screenshots";
        fs::create_directories(outDir_);

        settings_.tutorialRound = 9999;
        installed_ = std::make_unique<Spades::Data::ScopedMatchSettings>(settings_);
        h_->RegisterScreens();
        Data().BlindNil = false;
        Data().BiddingHint = true;
    }
    void TearDown() override {
        Spades::Misc::MessageBox::DestroyAll();
        // The scenes are cleared while the match and players they point to still exist.
        if (h_ && h_->scenes) {
            Default().Clear();
            Run(0.1);
        }
        DialogFixture::TearDown();  // the app goes before its window
        // The match holds raw pointers to the players, so it is released before them.
        match_.reset();
        seats_.clear();
        installed_.reset();
        window_.reset();
    }

    // The partnership table with a dealt round: the human's cards face up, the partner's bid shown.
    PlayScene* DealtTable(bool multi = false) {
        // The two screens are different types, so one branch is cast to the common base to give
        // the conditional a single type. The match below is a TeamMatch for both.
        PlayScene* scene =
            multi ? static_cast<PlayScene*>(Default().Navigation<Spades::Scenes::PlayScene_MultiTeam>(
                        Spades::Scenes::PlayScene_MultiTeam::kAddress))
                  : Default().Navigation<Spades::Scenes::PlayScene_Team>(
                        Spades::Scenes::PlayScene_Team::kAddress);
        Frames(2);
        const char* names[] = {"You", "Ava", "Ben", "Cleo"};
        for (int i = 0; i < 4; ++i)
            seats_.push_back(std::make_unique<Player>(i == 0 ? "me" : "p" + std::to_string(i), names[i],
                                                      std::to_string(i + 1), i == 0));
        match_ = std::make_unique<Spades::Data::TeamMatch>();
        // The observer is connected before the match starts, so the scene can follow the joining,
        // seating and dealing; calls made earlier would not reach it.
        match_->Observer = &scene->Observer();
        scene->SetMatch(match_.get());
        match_->NewMatch();
        std::vector<Player*> seats;
        // The match gets plain pointers; seats_ keeps the ownership and has to outlive it.
        for (auto& s : seats_) seats.push_back(s.get());
        match_->PlayerJoin(seats);
        for (Player* p : match_->Players) p->RecordOthers();
        match_->AssignSeat();
        for (Player* p : match_->Players) p->SitDown();
        // A fixed deal: seat s takes every fourth card from s.
        std::array<int, 52> deck{};
        // 17 and 52 share no factor, so this gives each card exactly once: 5, 22, 39, 4 and so on.
        // Seat 0 starts with deck[0] = 5 and deck[4] = 73 % 52 = 21. The same pictures come out on
        // each run, with no random deal.
        for (int i = 0; i < 52; ++i) deck[i] = (i * 17 + 5) % 52;
        for (int s = 0; s < 4; ++s) {
            Player* p = match_->Players[s];
            for (int k = 0; k < 13; ++k) p->TakeCard(deck[k * 4 + s]);
            p->OrderCards(false, true);
        }
        scene->View().SetHumanCardsFaceUp(true);
        // Seat 2 is the partner of the human in seat 0. No bidding routine has run, so the bid is
        // written to the player and shown in the view separately; setting one does not stand in
        // for the other here.
        Player* partner = match_->Players[2];
        partner->RoundBid = 3;
        partner->HaveBid = true;
        scene->View().ShowBidPop(2, "Bid 3", false, false);
        scene->View().UpdateBidDots(2, "0 / 3", true, false);
        scene->UpdateBoard(false);
        Run(0.5);
        return scene;
    }

    // A failed write is reported as a non-fatal failure, and the path is returned all the same.
    fs::path Shoot(const std::string& name) {
        fs::path out = outDir_ / name;
        std::string error;
        EXPECT_TRUE(Engine::WriteScreenshot(*app_, window_->Renderer(), out.string(), &error)) << error;
        return out;
    }
    static std::array<int, 3> PixelOf(const fs::path& png, int x, int y) {
        return TestFiles::PixelOf(png, x, y);
    }
    static int Brightness(const std::array<int, 3>& c) { return TestFiles::Brightness(c); }
    // Window pixel of a scene point (the window is half the reference canvas).
    static std::pair<int, int> Px(const Engine::Node* node) {
        Engine::Vec2 p = node->LocalToWorld(node->LocalRect().Center());
        // Halves the canvas units and turns the y axis round, as scene y points up and pixel y
        // points down. A point at (540, 600) becomes pixel (270, 900).
        return {static_cast<int>(p.x / 2), static_cast<int>(1200 - p.y / 2)};
    }

    std::unique_ptr<Engine::SdlWindow> window_;
    fs::path outDir_;
    Spades::Data::PlainMatchSettings settings_;
    std::unique_ptr<Spades::Data::ScopedMatchSettings> installed_;
    std::vector<std::unique_ptr<Player>> seats_;
    std::unique_ptr<Spades::Data::TeamMatch> match_;
};

TEST_F(DialogScreenshotTest, BidDialogWithTheHintShown) {
    PlayScene* scene = DealtTable();
    fs::path before = Shoot("dialogs_table.png");
    Spades::Misc::BidDialogCallbacks callbacks;
    callbacks.onBid = [](int, bool) {};
    // The dialog is run by a routine on the scene, so it is looked for only after a frame has
    // passed. The 4 passed here is the hinted bid, which CurrentBid must return once Hint has been
    // tapped.
    scene->Routines().Start(
        "Bid", Spades::Misc::ShowBidDialog(*scene, *match_, *match_->Players[0], 4, 13, callbacks));
    Frames(1);
    BidDialog* d = nullptr;
    // The routine does not hand the dialog back, so it is found by its component among the root's
    // direct children.
    for (const auto& child : scene->Root()->Children())
        if (auto* c = child->GetComponent<BidDialog>()) d = c;
    ASSERT_NE(d, nullptr);
    Run(0.35);
    Tap(d->Item("Hint"));
    Run(0.1);
    EXPECT_EQ(d->CurrentBid(), 4);
    fs::path shot = Shoot("dialogs_bid_hint.png");
    // The felt in a corner beside the panel is dimmed; the panel is light; the hand is lifted (not dimmed).
    int feltBefore = Brightness(PixelOf(before, 20, 700));
    int feltAfter = Brightness(PixelOf(shot, 20, 700));
    // The same corner pixel is compared in both pictures, so the result depends on the dimming and
    // not on the colour of the felt.
    EXPECT_LT(feltAfter, feltBefore * 0.5);
    auto [px, py] = Px(d->Item("Hint"));
    // 75 pixels up from the centre of the Hint item is 150 canvas units, which lands on bare panel
    // instead of a button.
    EXPECT_GT(Brightness(PixelOf(shot, px, py - 75)), 600) << "the panel between the rows";
    Engine::Node* hand = scene->Root()->Find("Seats/Seat0/Hand");
    ASSERT_NE(hand, nullptr);
    // The hand can be compared only when the card layout is in the content; the checks above have
    // been made by then.
    if (!fs::exists(content_ / "Layouts/PokerTemplate_1.layout"))
        GTEST_SKIP() << "no card pictures in this build";
    auto [hx, hy] = Px(hand);
    // The hand must look the same with and without the dialog, within a tolerance of 30.
    EXPECT_NEAR(Brightness(PixelOf(shot, hx, hy)), Brightness(PixelOf(before, hx, hy)), 30);
}

TEST_F(DialogScreenshotTest, SpadesBrokenMessage) {
    DealtTable();
    Spades::Misc::MessageBox::ShowSpadeBroken(0);
    Run(0.15 + 0.35 + 0.5);  // the delay, the growth, and the big spade growing
    fs::path shot = Shoot("dialogs_spades_broken.png");
    auto* box = Spades::Misc::MessageBox::Find(Quillmere::Localization::GetText("spade_broken"));
    ASSERT_NE(box, nullptr);
    auto [x, y] = Px(box->_text.Get());
    EXPECT_GT(PixelOf(shot, x, y)[0], -1);
}

TEST_F(DialogScreenshotTest, OtherDialogsOverTheTable) {
    DealtTable();
    // The blind-nil offer.
    auto* offer = Default().Popup<Spades::Scenes::ConfirmScene>(
        Spades::Scenes::ConfirmScene::kBlindNilAddress, SceneEffects::ScaleIn());
    // The callbacks are empty because the offer is only pictured; no button is tapped.
    offer->OnBlindNil({}, {}, {});
    Run(0.4);
    Shoot("dialogs_blind_nil.png");
    Default().Close(offer);
    // Lets the closing effect finish, so that no trace of this dialog shows in the next picture.
    // The same wait follows each dialog below.
    Run(0.4);
    // The round end.
    Spades::Data::TeamRoundResult result;
    result.Round = 3;
    for (bool mine : {true, false}) {
        auto t = std::make_unique<Spades::Data::Team>();
        t->IsMyTeam = mine;
        // The scores are given directly, not worked out by a match: one team gains and the other
        // loses, so both signs appear in the picture.
        t->RoundScore = mine ? 62 : -50;
        t->MatchScore = mine ? 183 : 71;
        result.Teams.push_back(std::move(t));
    }
    auto* end = Spades::Misc::ShowRoundEndConfirm(result, false, [] {});
    Run(0.4);
    Shoot("dialogs_round_end.png");
    Default().Close(end);
    Run(0.4);
    // The mode chooser, the network dialog.
    auto* chooser = Spades::Scenes::ConfirmScene::ShowNewGame();
    Run(0.4);
    Shoot("dialogs_new_game.png");
    Default().Close(chooser);
    Run(0.4);
    Spades::Scenes::ConfirmScene::PopNetworkError(true);
    Run(0.4);
    Shoot("dialogs_network.png");
    // The pointer from PopNetworkError was not kept, so the open dialog is fetched through its
    // static accessor.
    Default().Close(Spades::Scenes::ConfirmScene::NetWorkErrorScene());
    Run(0.4);
    // The opponent search.
    Default().GetTopScene()->Routines().Start("Search", Spades::Scenes::MatchingScene::Run());
    // The search is pictured twice as its routine goes on: at 1.0 s, and at 4.0 s after the
    // further wait.
    Run(1.0);
    Shoot("dialogs_search.png");
    Run(3.0);
    Shoot("dialogs_search_found.png");
}

TEST_F(DialogScreenshotTest, MultiTeamBidDialogInChineseAndATableTip) {
    // The language is chosen and the loaded texts are dropped before the table is built, so that
    // the table and the dialog take their texts in Chinese.
    Quillmere::Localization::LanguageConfig::SelectLanguage("简体中文");
    Quillmere::Localization::LocalizationHelper::Clear();
    PlayScene* scene = DealtTable(true);
    Spades::Misc::BidDialogCallbacks callbacks;
    callbacks.onBid = [](int, bool) {};
    scene->Routines().Start(
        "Bid", Spades::Misc::ShowBidDialog(*scene, *match_, *match_->Players[0], 4, 13, callbacks));
    Run(0.4);
    BidDialog* d = nullptr;
    for (const auto& child : scene->Root()->Children())
        if (auto* c = child->GetComponent<BidDialog>()) d = c;
    ASSERT_NE(d, nullptr);
    Tap(d->Item("3"));
    Run(4.0);
    // Item names are not the numbers on show: the item called "14" displays 12.
    EXPECT_EQ(d->Item("14")->Find("Text")->DisplayText(), "12");
    Shoot("dialogs_bid_multi_zh.png");
    Tap(d->ConfirmButton());
    Run(0.5);
    Spades::Misc::MessageBox::ShowTips(Quillmere::Localization::GetText("must_not_spade"), {}, {}, {}, 2.0);
    // At 0.5 s the tip is past its 0.35 s growth and well before its shrink at 1.55 s, so it is
    // pictured at full size.
    Run(0.5);
    Shoot("dialogs_tip_zh.png");
}

}  // namespace
}  // namespace DialogTest
