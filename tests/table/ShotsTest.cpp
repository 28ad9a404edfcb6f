// Pictures of the table drawn through SDL's offscreen software renderer, for a person to look at: the deal
// in flight, the human choosing a card with the unplayable ones dimmed, a full trick won by a trumping
// spade, the card register open, and the multi-team table with its countdown. The PNGs go to
// <build>/screenshots/ (or $SPADES_TABLE_SHOTS); the tests check by pixel what can be checked.
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>

#include "TableFixture.h"
#include "engine/sdl/Screenshot.h"

namespace TableTest {
namespace {

namespace fs = std::filesystem;

class ShotsTest : public TableFixture {
  protected:
    void SetUp() override {}
    fs::path Out(const std::string& name) {
        const char* dir = std::getenv("SPADES_TABLE_SHOTS");
        fs::path folder = dir ? fs::path(dir) : fs::path(SPADES_BINARY_DIR) / "screenshots";
        fs::create_directories(folder);
        return folder / ("table_" + name + ".png");
    }
    fs::path Shoot(const std::string& name) {
        fs::path path = Out(name);
        std::string error;
        EXPECT_TRUE(Engine::WriteScreenshot(*app_, h_->window->Renderer(), path.string(), &error)) << error;
        return path;
    }
    // Brightness (r + g + b) of a scene point of a written picture (the window is 1080 x 2400, y down).
    static int Brightness(const fs::path& png, Vec2 scenePoint) {
        SDL_Surface* loaded = IMG_Load(png.string().c_str());
        if (!loaded) return -1;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        int x = static_cast<int>(scenePoint.x), y = s->h - 1 - static_cast<int>(scenePoint.y);
        auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
        int b = p[0] + p[1] + p[2];
        SDL_FreeSurface(s);
        return b;
    }
};

TEST_F(ShotsTest, DealInFlight) {
    Open(true);
    if (IsSkipped()) return;
    StopAt stop;
    stop.stopAtPlay = 1;
    PlayUntil(21, stop);
    ShowMatch();
    // Deal the hands again as the driver does: every card from the dealer's point.
    for (int s = 0; s < 4; ++s) {
        std::vector<int> cards;
        for (auto* v : Table().HandCards(s)) cards.push_back(v->CardIndex);
        Table().ClearSeat(s);
        Table().MakeCards(s, cards, true);
    }
    Table().SetSeatOrder(3);
    Table().DealAll(3);
    Run(0.75);
    fs::path shot = Shoot("deal");
    EXPECT_GT(fs::file_size(shot), 10000u);
}

TEST_F(ShotsTest, HumanChoosingWithUnplayableCardsDimmed) {
    Open(true);
    if (IsSkipped()) return;
    StopAt stop;
    // The human is about to follow; the others' cards of this trick are on the table.
    stop.stopWhen = [](MatchFlow& d, Player& seat, int) {
        return seat.PlayerIndex == 3 && d.TricksPlayed() == 2;
    };
    PlayUntil(5, stop);
    ShowMatch();
    Player& me = Seat(0);
    std::vector<int> playable;
    for (auto* p : me.ToggleAvailableSuit(false)) playable.push_back(p->Index);
    scene_->View().ToggleAvailableSuit(0, playable, false, true);
    scene_->SetHintBtnActive(true);
    scene_->ToggleHint(false);
    Run(0.4);
    fs::path shot = Shoot("choosing");
    // A dimmed card is darker than a playable one (both measured on their white face near the top).
    PokerView* dim = nullptr;
    PokerView* lit = nullptr;
    for (PokerView* v : Table().HandCards(0)) (v->Masked() ? dim : lit) = v;
    ASSERT_TRUE(dim && lit);
    int dimB = Brightness(shot, dim->GetNode().LocalToWorld({-100, 0}));
    int litB = Brightness(shot, lit->GetNode().LocalToWorld({-100, 0}));
    EXPECT_LT(dimB, litB * 0.75) << dimB << " vs " << litB;
    // The hint button's advice: the card glows and stands up out of the fan.
    Table().ShowHint(lit->CardIndex);
    Run(0.2);
    Shoot("hint");
    EXPECT_TRUE(lit->HintShown());
}

TEST_F(ShotsTest, FullTrickWonByATrumpingSpade) {
    Open(true);
    if (IsSkipped()) return;
    // First find a trick whose fourth card is the first spade on it, trumping another suit, after spades
    // were broken (so that no announcement takes the place of the glow).
    StopAt find;
    int trumpPlay = -1, trumpCardIndex = -1;
    int count = 0, inTrick = 0, led = 0;
    bool spadeSeen = false;
    find.stopWhen = [&](MatchFlow& d, Player&, int card) {
        ++count;
        if (inTrick == 0) {
            led = card / 13 + 1;
            spadeSeen = false;
        }
        ++inTrick;
        bool trump = inTrick == 4 && card < 13 && led != 1 && !spadeSeen && d.Match().SpadesBroken;
        spadeSeen = spadeSeen || card < 13;
        if (inTrick == 4) inTrick = 0;
        if (trump && trumpPlay < 0) {
            trumpPlay = count;
            trumpCardIndex = card;
        }
        return trump;
    };
    PlayUntil(9, find);
    ASSERT_GT(trumpPlay, 0);
    // Again, stopping one card earlier; the trumping card then flies in through the rules.
    StopAt stop;
    stop.stopAtPlay = trumpPlay - 1;
    PlayUntil(9, stop);
    ShowMatch();
    Run(0.2);
    Player* next = nullptr;
    for (Player* p : match_->Players)
        if (p->TableCard >= 0 && p->Next && p->Next->TableCard < 0) next = p->Next;
    ASSERT_NE(next, nullptr);
    auto* hint =
        next->HandPokers
            ? next->HandPokers->Find([&](const Spades::Data::Poker& c) { return c.Index == trumpCardIndex; })
            : nullptr;
    ASSERT_NE(hint, nullptr);
    float wait = next->PutCard(hint, 0);
    EXPECT_GE(wait, 0.3f - 1e-4f);
    Run(0.5);
    PokerView* trumpCard = Table().TableCard(next->PlayerIndex);
    ASSERT_NE(trumpCard, nullptr);
    EXPECT_TRUE(trumpCard->Highlighted());
    for (int s = 0; s < 4; ++s)
        if (s != next->PlayerIndex && Table().TableCard(s)) {
            EXPECT_TRUE(Table().TableCard(s)->Masked());
        }
    Shoot("trick");
}

TEST_F(ShotsTest, CardRegisterOpen) {
    Open(true);
    if (IsSkipped()) return;
    StopAt stop;
    stop.stopAtPlay = 22;
    PlayUntil(13, stop);
    ShowMatch();
    scene_->SetCardRegisterActive(true, false);
    scene_->ToggleCardRegister();
    Run(0.35);
    fs::path shot = Shoot("register");
    // A played card's cell is fainter than one still to come.
    int played = -1, remaining = match_->RemainingCards.front();
    for (int c = 0; c < 52 && played < 0; ++c)
        if (std::find(match_->RemainingCards.begin(), match_->RemainingCards.end(), c) ==
            match_->RemainingCards.end())
            played = c;
    ASSERT_GE(played, 0);
    Vec2 pc = scene_->RegisterCell(played)->LocalToWorld({0, -36});
    Vec2 rc = scene_->RegisterCell(remaining)->LocalToWorld({0, -36});
    EXPECT_NE(Brightness(shot, pc), Brightness(shot, rc));
}

TEST_F(ShotsTest, BidBubblesAndNilBadges) {
    Open(true);
    if (IsSkipped()) return;
    StopAt stop;
    stop.stopAtPlay = 1;
    PlayUntil(29, stop);
    ShowMatch();
    for (int s = 0; s < 4; ++s) Table().UpdateBidDots(s, "", false, false);
    Table().ShowBidPop(0, "Bid 3", false, scene_->bidPopAnimArgs);
    Table().ShowBidPop(1, "Bid 4", false, scene_->bidPopAnimArgs);
    Table().ShowBidPop(2, "NIL", false, scene_->bidPopAnimArgs);
    Table().ShowBidPop(3, "Bidding…", false, scene_->bidPopAnimArgs);
    Table().SetNilBadge(2, true, false);
    Table().SetNilBadge(3, true, true);
    Run(0.1);
    Shoot("bids");
    EXPECT_TRUE(Table().Seat(3).bust->Active());
    EXPECT_EQ(Table().Seat(3).nil->Image().sprite, "PlaySceneAtlas[nil_bust]");
}

TEST_F(ShotsTest, MultiTeamTableWithItsCountdown) {
    Open(true, true);
    if (IsSkipped()) return;
    StopAt stop;
    stop.stopWhen = [](MatchFlow& d, Player& seat, int) {
        return seat.PlayerIndex == 1 && d.TricksPlayed() == 4;
    };
    PlayUntil(17, stop);
    match_->Multiplayer = true;
    ShowMatch();
    Player& me = Seat(0);
    std::vector<int> playable;
    for (auto* p : me.ToggleAvailableSuit(false)) playable.push_back(p->Index);
    scene_->View().ToggleAvailableSuit(0, playable, false, false);
    scene_->View().ShowCountdown(0, true, "0:12");
    Run(0.2);
    Shoot("multiteam");
    EXPECT_TRUE(Table().Seat(0).countdown->Active());
    EXPECT_EQ(Table().Seat(0).countdownText->Text().text, "0:12");
}

}  // namespace
}  // namespace TableTest
