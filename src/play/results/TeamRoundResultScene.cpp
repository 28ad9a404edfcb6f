/*
 * Shows the two teams' scores at the end of a round, and on request a line-by-line score table
 * above them. Show sets the flags, then OnStart copies the result, fills the rows with the totals
 * before the round and starts Opening, which animates to the new totals and enables the buttons.
 * The next button, the back key and the countdown meet in OnNextClick, which leads through an
 * optional interstitial to Continue. _busy blocks input during the animation, and closed_ lets the
 * screen be left only once. Callbacks and the routine hold node handles, since the screen may
 * vanish before they run.
 */
#include "play/results/TeamRoundResultScene.h"

#include <algorithm>
#include <cmath>

#include "content/audio/AudioConfig.h"
#include "content/audio/MyAudioHelper.h"
#include "content/localization/LocalizationHelper.h"
#include "diagnostics/MyLogger.h"
#include "engine/Easing.h"
#include "engine/Layout.h"
#include "engine/Tween.h"
#include "play/table/PlayScene.h"
#include "rules/DealCode.h"
#include "rules/Player.h"
#include "rules/Team.h"
#include "rules/TeamMatch.h"
#include "save/GameData.h"
#include "screens/MySceneManager.h"
#include "screens/SceneEffects.h"

namespace Spades::Scenes {

using Engine::Ease;
using Engine::Node;
using Engine::NodeHandle;
using Engine::Sequence;
using Engine::Tween;
using Quillmere::Localization::GetFormat;
using Quillmere::Localization::GetText;
using Quillmere::ScenesManager::MySceneManager;
using Quillmere::ScenesManager::ResolveScene;
using Quillmere::ScenesManager::SceneEffects;

namespace {
constexpr const char* kTag = "RoundResult";
// The screen Show opened last. It is kept as a handle and resolved on each use, so no pointer to a
// destroyed screen is held.
NodeHandle g_open;

// Takes a pointer to a member, so callers name the clip, as in &AudioConfig::Stick, and it is read
// from the loaded configuration when played.
void Play(AudioClipPtr AudioConfig::*clip) {
    MyAudioHelper::PlaySound(AudioConfig::Load().*clip);
}

// Accepts null, so the result of Find can be passed in directly. The key is cleared because a key
// is looked up when the text is drawn, and the literal must stand instead.
void SetLiteral(Node* n, const std::string& text) {
    if (!n) return;
    n->Text().key.clear();
    n->Text().text = text;
}

// Highest MatchScore first; equal scores keep their order.
void SortByScore(std::vector<std::unique_ptr<Data::Team>>& teams) {
    std::stable_sort(teams.begin(), teams.end(),
                     [](const auto& a, const auto& b) { return a->MatchScore > b->MatchScore; });
}

// The screen needs the result long after Show returned and reorders its teams, so it works on
// clones. Null teams are dropped here, which SortByScore relies on: its comparison dereferences
// both entries.
std::shared_ptr<Data::TeamRoundResult> Copy(const Data::TeamRoundResult& r) {
    auto c = std::make_shared<Data::TeamRoundResult>();
    c->Round = r.Round;
    c->MatchPoint = r.MatchPoint;
    c->isTutorial = r.isTutorial;
    c->MatchCount = r.MatchCount;
    c->GameDiffculty = r.GameDiffculty;
    for (const auto& t : r.Teams)
        if (t) c->Teams.push_back(t->Clone());
    return c;
}

// Finds a side by its flag and not by its index, since sorting changes the positions. Null when
// that side is missing; the pointer lives as long as the result.
const Data::Team* Side(const Data::TeamRoundResult& r, bool mine) {
    for (const auto& t : r.Teams)
        if (t && t->IsMyTeam == mine) return t.get();
    return nullptr;
}

// Reads the rule from the running match, as the round result does not carry it; without a game or
// match it counts as off.
bool SandbagRule() {
    Data::Game* game = Data::GameData::Get().GetCurrentGame();
    Data::Match* m = game ? game->ExistingMatch() : nullptr;
    return m && m->SandbagEnabled;
}

// The code of the deal of the partnership table's round; empty when there is none.
std::string CurrentDealCode() {
    Data::Game* game = Data::GameData::Get().GetCurrentGame();
    Data::Match* m = game ? game->ExistingMatch() : nullptr;
    if (!m) return {};
    const auto deal = Data::DealOfRound(*m);
    return deal ? Data::DealCode(*deal) : std::string();
}

// Reads back the key FillRow stored in the name. It stays correct after the rows have changed
// places, but whoever changes those keys must change this test too.
bool IsOurRow(const Node& row) {
    Node* name = row.Find("Name");
    return name && name->text && name->text->key == "us";
}
}  // namespace

// A minus sign comes from to_string, so only the plus is added: 62 gives "+62", 0 gives "0", -50
// gives "-50".
std::string SignedValue(int value) {
    return value > 0 ? "+" + std::to_string(value) : std::to_string(value);
}

// ---- ads stand-in ---------------------------------------------------------------------------------------

void AdPlacementStandIn::Say() {
    // The flag keeps the note to a single log line, however often the queries below are asked.
    if (said_) return;
    said_ = true;
    MyLogger::LogInfo(kTag, "Ad placement policy not built yet: no interstitial, banner or consent check");
}
bool AdPlacementStandIn::ConsentCheckDue() {
    Say();
    return false;
}
bool AdPlacementStandIn::InterstitialDue() {
    Say();
    return false;
}
// Answers "not loaded" before returning, and the closing callback is dropped. A caller must
// therefore go on from the first callback when it gets false.
void AdPlacementStandIn::ShowInterstitial(std::function<void(bool)> loaded, std::function<void()>) {
    Say();
    if (loaded) loaded(false);
}

void RegisterRoundResultScenes() {
    using Quillmere::ScenesManager::RegisterSceneType;
    RegisterSceneType<TeamRoundResultScene>("TeamRoundResultScene");
    RegisterSceneType<TeamRoundResultDetailsScene>("TeamRoundResultDetailsScene");
}

// ---- result screen --------------------------------------------------------------------------------------

TeamRoundResultScene* TeamRoundResultScene::Instance() {
    return ResolveScene<TeamRoundResultScene>(g_open);
}

// Host, matchOver, DealCode and practice_ must be set before OnStart, because filling the texts
// and deciding on the countdown read them there.
TeamRoundResultScene* TeamRoundResultScene::Show(const Data::TeamRoundResult& result, bool over,
                                                 RoundResultHost& host, std::function<void()> callback) {
    auto* scene = MySceneManager::GetDefault().Popup<TeamRoundResultScene>(kAddress, SceneEffects::ScaleIn());
    if (!scene) {
        MyLogger::LogWarn(kTag, "The round result layout cannot be made; the match goes on");
        // The continuation has already run when null is returned, so the caller must not run it
        // again.
        if (callback) callback();
        return nullptr;
    }
    scene->SetHost(&host);
    scene->matchOver = over;
    Data::GameData& data = Data::GameData::Get();
    if (data.ShowDealNumber && !result.isTutorial) scene->DealCode = CurrentDealCode();
    scene->practice_ = data.Practicing() && !result.isTutorial;
    if (scene->practice_) {
        // The practice round's button goes back to the match the deal was replayed from.
        RoundResultHost* h = &host;
        // The capture takes the old callback before the assignment replaces it. The lambda is
        // mutable because it moves that callback on to the host, so it is good for one call.
        callback = [h, next = std::move(callback)]() mutable { h->PracticeOver(std::move(next)); };
    }
    g_open = scene->GetNodeHandle();
    scene->OnStart(result, std::move(callback));
    return scene;
}

// Takes the screen away from outside without running its continuation. Returns false when no
// screen is open or the open one is already leaving.
bool TeamRoundResultScene::CloseOpen() {
    TeamRoundResultScene* s = Instance();
    g_open = {};
    if (!s || s->closed_) return false;
    s->closed_ = true;
    s->countdownRunning_ = false;
    // The score table lies above this screen and is a scene of its own, so it has to be closed
    // separately.
    if (auto* d = ResolveScene<TeamRoundResultDetailsScene>(s->detailsScene))
        if (MySceneManager* layer = d->Manager()) layer->Close(d, {}, SceneEffects::ScaleOut());
    if (MySceneManager* layer = s->Manager()) layer->Close(s, {}, SceneEffects::ScaleOut());
    return true;
}

void TeamRoundResultScene::Awake() {
    BaseScene::Awake();
    NodeHandle me = GetNodeHandle();
    if (Node* b = GetNode().Find("Root/Buttons/Next"))
        b->Button().onClick = [me] {
            if (auto* s = ResolveScene<TeamRoundResultScene>(me)) s->OnNextClick();
        };
    if (Node* b = GetNode().Find("Root/Buttons/Details"))
        b->Button().onClick = [me] {
            if (auto* s = ResolveScene<TeamRoundResultScene>(me)) s->OnDetailsClick();
        };
    // The back key does what the next button does (nothing while the rows animate).
    OnEscClick = [me] {
        if (auto* s = ResolveScene<TeamRoundResultScene>(me)) s->OnNextClick();
    };
}

// Expects matchOver and practice_ to be set already. The copy is sorted at once, because Won takes
// the front team as the winner.
void TeamRoundResultScene::OnStart(const Data::TeamRoundResult& result, std::function<void()> callback) {
    _result = Copy(result);
    _callback = std::move(callback);
    // 1. Teams by total, highest first; the countdown on the multi-team table while the match goes on.
    SortByScore(_result->Teams);
    Data::Game* game = Data::GameData::Get().GetCurrentGame();
    Countdown = game && game->MutilPlayer && !matchOver;
    Fill();
    Routines().Start("Opening", Opening(GetNodeHandle()));
}

void TeamRoundResultScene::Fill() {
    // Practice is tested before matchOver, so a practice round that also ends the match still
    // offers the way back.
    Node& self = GetNode();
    // 2. Texts; the details button waits for the animation.
    SetLiteral(self.Find("Root/Buttons/Next/Label"), GetText(practice_   ? "back_to_match"
                                                             : matchOver ? "new_game"
                                                                         : "continue"));
    SetLiteral(self.Find("Root/Title"), practice_
                                            ? GetText("practice_round")
                                            : GetFormat("play_result_title_relaxed", "", _result->Round));
    SetLiteral(self.Find("Root/Desc"), practice_ ? GetText("practice_round_desc")
                                                 : GetFormat("play_result_desc", "", _result->MatchPoint));
    SetCountdownText("");
    if (Node* d = self.Find("Root/Buttons/Details")) {
        // Opening undoes this dimming in its last steps. Disabling the buttons does not stop the
        // back key, which calls OnNextClick directly; _busy covers that case.
        d->Button().interactable = false;
        for (const char* part : {"Label", "Underline"})
            if (Node* n = d->Find(part)) n->opacity = 0.5f;
    }
    if (Node* n = self.Find("Root/Buttons/Next")) n->Button().interactable = false;
    if (Node* code = self.Find("Root/DealCode")) {
        code->SetActive(!DealCode.empty());
        SetLiteral(code, DealCode.empty() ? std::string() : GetFormat("deal_code", "", DealCode));
    }

    // 3. Rows by the totals before the round, higher first; on equal totals the opponents come first.
    const Data::Team* us = Side(*_result, true);
    const Data::Team* them = Side(*_result, false);
    if (!us || !them) {
        MyLogger::LogWarn(kTag, "A round result without both teams");
        return;
    }
    // Example: we go from 120 by +62 to 182, they go from 150 by -50 to 100. They start in Row1
    // because 150 is higher, and 100 < 182 then sets exchange_. Equal new totals leave the rows
    // where they are.
    const bool usFirst = us->MatchScoreDisplay > them->MatchScoreDisplay;
    const Data::Team* firstTeam = usFirst ? us : them;
    const Data::Team* secondTeam = usFirst ? them : us;
    first_ = self.Find("Root/Rows/Row1");
    second_ = self.Find("Root/Rows/Row2");
    if (!first_ || !second_) return;
    // 4. Each row.
    FillRow(*first_, *firstTeam);
    FillRow(*second_, *secondTeam);
    // 5. The rows swap when the first row's new total is below the second's.
    exchange_ = firstTeam->MatchScoreDisplay + firstTeam->TotalRoundScore() <
                secondTeam->MatchScoreDisplay + secondTeam->TotalRoundScore();
}

void TeamRoundResultScene::FillRow(Node& row, const Data::Team& team) {
    // At zero scale the row is invisible until Opening pops it in.
    row.scale = {0, 0};
    row.Image().sprite = team.IsMyTeam ? "RoundResultAtlas[tiao_1]" : "RoundResultAtlas[tiao_2]";
    // The name is the side's text key (looked up when drawn); it also tells which side a row shows.
    if (Node* name = row.Find("Name")) {
        // The reverse of SetLiteral: the literal is emptied and the key set, so the name follows
        // the language.
        name->Text().text.clear();
        name->Text().key = team.IsMyTeam ? "us" : "them";
    }
    for (int i = 0; i < 2; ++i) {
        Node* avatar = row.Find(i == 0 ? "Avatar1" : "Avatar2");
        // A team may have fewer than two players; the avatar then keeps the picture from the
        // layout, as it does when the player has no avatar set.
        const Data::Player* p = i < static_cast<int>(team.Players.size()) ? team.Players[i] : nullptr;
        if (avatar && p && !p->Avatar.empty())
            avatar->Image().sprite = "AvatarsAtlas[avatar_" + p->Avatar + "]";
    }
    const int s = team.TotalRoundScore();
    SetLiteral(row.Find("Score"), SignedValue(s));
    if (Node* score = row.Find("Score")) score->scale = {1, 1};
    // Nil slots: one per player in team order; a busted nil when that player took a trick.
    auto bidNil = [](const Data::Player* p) { return p && p->RoundBid == 0; };
    // NilBroken marks the nil as busted even while RoundTricks is 0. The bid is tested here as
    // well, so the function may be asked about either player, including a missing one.
    auto busted = [](const Data::Player* p) {
        return p && p->RoundBid == 0 && (p->RoundTricks > 0 || p->NilBroken);
    };
    const Data::Player* p0 = !team.Players.empty() ? team.Players[0] : nullptr;
    const Data::Player* p1 = team.Players.size() > 1 ? team.Players[1] : nullptr;
    enum class Badge { None, Nil, Busted, BagPenalty };
    Badge slot1 = bidNil(p0) ? (busted(p0) ? Badge::Busted : Badge::Nil) : Badge::None;
    Badge slot2 = bidNil(p1) ? (busted(p1) ? Badge::Busted : Badge::Nil) : Badge::None;
    if (team.SandbagScore != 0) {
        // The bag penalty takes the second slot; the first tells the team's nil (busted when a nil
        // bidder took a trick).
        slot2 = Badge::BagPenalty;
        // One slot now speaks for both players, and a busted nil outranks a kept one. If one
        // player bid 4 and the other kept a nil, the slots show Nil and BagPenalty; if both bid
        // nil and one failed, they show Busted and BagPenalty.
        if (bidNil(p0) || bidNil(p1))
            slot1 = busted(p0) || busted(p1) ? Badge::Busted : Badge::Nil;
        else
            slot1 = Badge::None;
    }
    // Each slot holds a node for every kind of badge. Setting all three each time leaves at most
    // one visible, whatever the layout had switched on.
    const std::pair<const char*, Badge> slots[] = {{"Nil1", slot1}, {"Nil2", slot2}};
    for (const auto& [name, badge] : slots) {
        Node* slot = row.Find(name);
        if (!slot) continue;
        slot->SetActive(badge != Badge::None);
        if (Node* n = slot->Find("Mark")) n->SetActive(badge == Badge::Nil);
        if (Node* n = slot->Find("Busted")) n->SetActive(badge == Badge::Busted);
        if (Node* n = slot->Find("BagPenalty")) n->SetActive(badge == Badge::BagPenalty);
    }
    // Starts from the total before the round, at the small scale; Opening counts it up and brings
    // it to full size.
    SetLiteral(row.Find("Total"), std::to_string(team.MatchScoreDisplay));
    if (Node* total = row.Find("Total")) total->scale = {Col3StartScale, Col3StartScale};
}

// Searches by the side shown, because first_ and second_ keep their nodes when the rows swap on
// screen.
Node* TeamRoundResultScene::RowOf(bool ourTeam) const {
    for (Node* row : {first_, second_})
        if (row && IsOurRow(*row) == ourTeam) return row;
    return nullptr;
}

// Valid only while the teams are sorted by score. On equal totals the stable sort leaves in front
// the team that the result listed first.
bool TeamRoundResultScene::Won() const {
    return _result && !_result->Teams.empty() && _result->Teams.front()->IsMyTeam;
}

Engine::Routine TeamRoundResultScene::Opening(NodeHandle self) {
    // Looked up again after the waits, because the screen can be closed while the routine sleeps;
    // a pointer kept across co_await could dangle.
    auto scene = [self] { return ResolveScene<TeamRoundResultScene>(self); };
    TeamRoundResultScene* s = scene();
    if (!s || !s->first_ || !s->second_) co_return;
    // 1.
    s->_busy = true;
    co_await Engine::Seconds(0.5);
    // 2. The rows pop in, one after the other.
    const NodeHandle rows[] = {s->first_->Handle(), s->second_->Handle()};
    for (NodeHandle h : rows) {
        if (Node* row = h.Get()) {
            Play(&AudioConfig::RoundResultPopup);
            // The three steps take 0.2 + 0.1 + 0.1 = 0.4 s, so a row has settled before the 0.5 s
            // wait ends and the next one appears. The widening to 1.15 and back gives the bounce.
            Sequence seq;
            seq.SetLink(h);
            seq.Append(Tween::Scale(*row, 1.f, 0.2).SetEase(Ease::Linear));
            seq.Append(Tween::ScaleX(*row, 1.15f, 0.1).SetEase(Ease::Linear));
            seq.Append(Tween::ScaleX(*row, 1.f, 0.1).SetEase(Ease::Linear));
        }
        co_await Engine::Seconds(0.5);
    }
    co_await Engine::Seconds(0.3);
    // 3. Totals count to the new score; the round score shrinks, the total grows.
    if (!(s = scene())) co_return;
    // The rows count one after the other: the wait at the end of each pass is as long as the 0.6 s
    // tweens.
    for (int i = 0; i < 2; ++i) {
        Node* row = rows[i].Get();
        if (!(s = scene()) || !row) co_return;
        // The row itself tells which team it shows; the order of the sorted teams need not match
        // the order of the rows.
        const Data::Team* team = Side(*s->_result, IsOurRow(*row));
        if (team) {
            if (Node* total = row->Find("Total")) {
                NodeHandle th = total->Handle();
                // Rounding lets the count end on the exact total; plain truncation would turn
                // 181.9999 into 181.
                Tween::Value(team->MatchScoreDisplay, team->MatchScore, 0.6, [th](double v) {
                    if (Node* t = th.Get()) t->Text().text = std::to_string(static_cast<int>(std::lround(v)));
                }).SetLink(th);
                Tween::Scale(*total, 1.f, 0.6);
            }
            if (Node* score = row->Find("Score")) Tween::Scale(*score, Col2EndScale, 0.6);
        }
        Play(&AudioConfig::RoundResultAddScore);
        co_await Engine::Seconds(0.6);
    }
    // 4. The rows change places when the order changed.
    if (!(s = scene())) co_return;
    if (s->exchange_) {
        co_await Engine::Seconds(0.5);
        if (!(s = scene())) co_return;
        Node* a = rows[0].Get();
        Node* b = rows[1].Get();
        if (a && b) {
            // Both heights are read before either tween is made, since each row's start is the
            // other row's target.
            const float ya = a->position.y, yb = b->position.y;
            Tween::MoveY(*a, yb, 0.35);
            Tween::MoveY(*b, ya, 0.35);
            Play(&AudioConfig::Stick);
        }
        co_await Engine::Seconds(0.35);
    }
    // 5. The table's score board (and bag counters with the sandbag rule).
    if (!(s = scene())) co_return;
    // The table behind is refreshed only after the rows have shown the new totals. It may be
    // absent, in which case this step is skipped.
    if (PlayScene* table = PlayScene::Instance) {
        table->UpdateBoard(false);
        if (SandbagRule()) table->UpdateBag(false);
    }
    // 6. The match result.
    if (s->matchOver) {
        SortByScore(s->_result->Teams);
        Play(s->Won() ? &AudioConfig::Victory : &AudioConfig::Fail);
        if (Node* pic = s->GetNode().Find("Root/MatchResult")) {
            pic->Image().sprite = s->Won() ? "RoundResultAtlas[won]" : "RoundResultAtlas[lost]";
            pic->SetActive(true);
            // The picture must start from nothing for the elastic growth to show. The wait below
            // lasts as long as this tween, so the buttons come alive only when it has settled.
            pic->scale = {0, 0};
            Tween::Scale(*pic, 1.f, 1.0).SetEase(Ease::OutElastic);
        }
        co_await Engine::Seconds(1.0);
        if (!(s = scene())) co_return;
    }
    // 7. The buttons wake up.
    if (Node* n = s->GetNode().Find("Root/Buttons/Next")) n->Button().interactable = true;
    if (Node* d = s->GetNode().Find("Root/Buttons/Details")) {
        d->Button().interactable = true;
        for (const char* part : {"Label", "Underline"})
            if (Node* n = d->Find(part)) n->opacity = 1.f;
    }
    s->_busy = false;
    // 8. The consent check when the policy asks for it.
    if (s->host_ && s->host_->Ads().ConsentCheckDue()) s->host_->Ads().StartConsentCheck();
    // 9. The multi-team table goes on by itself.
    if (s->Countdown) {
        // Started only now, so the player gets the full kCountdown seconds after the animation,
        // whatever its length.
        s->countdownRunning_ = true;
        s->countdownLeft_ = kCountdown;
        s->SetCountdownText(GetFormat("next_round_time", "", static_cast<int>(std::ceil(kCountdown))));
    }
}

void TeamRoundResultScene::SetCountdownText(const std::string& text) {
    SetLiteral(GetNode().Find("Root/Countdown"), text);
}

// Gives 0 when no countdown runs, which is not the same as a countdown that has run out.
double TeamRoundResultScene::TimeLeft() const {
    return countdownRunning_ ? countdownLeft_ : 0;
}

void TeamRoundResultScene::Update(const Engine::FrameTime& time) {
    BaseScene::Update(time);
    if (!countdownRunning_) return;
    // Unscaled time keeps the countdown in real seconds even if the game's time scale changes.
    countdownLeft_ -= time.unscaledDeltaTime;
    // The tiny tolerance absorbs rounding left over from summing frame times. The flag is cleared
    // before OnTimeOut, so the next frame cannot fire it again.
    if (countdownLeft_ <= 1e-9) {
        countdownRunning_ = false;
        countdownLeft_ = 0;
        OnTimeOut();
        return;
    }
    // Rounds up: 3.2 s left shows 4. Taking off the tolerance keeps 4.0000000001 from showing 5,
    // and 0 is not displayed because the branch above has already returned.
    SetCountdownText(GetFormat("next_round_time", "", static_cast<int>(std::ceil(countdownLeft_ - 1e-9))));
}

void TeamRoundResultScene::OnTimeOut() {
    // Running out of time counts as a click on next, including the interstitial step.
    OnNextClick();
}

void TeamRoundResultScene::OnDetailsClick() {
    if (_busy || closed_ || !_result) return;
    auto* details = MySceneManager::GetDefault().Popup<TeamRoundResultDetailsScene>(
        TeamRoundResultDetailsScene::kAddress, SceneEffects::ScaleIn());
    if (!details) return;
    // Kept so that leaving this screen by any of its ways can close the table too.
    detailsScene = details->GetNodeHandle();
    // The table gets the seconds left and counts them down for display on its own. Its time-out
    // callback stays empty because this screen's countdown does the continuing.
    details->OnStart(*_result, Countdown, Countdown ? TimeLeft() : 0, {});
    // Replay needs the deal number option, a known deal and permission from the game data. A
    // tutorial round has no DealCode, so it gets no offer.
    if (host_ && Data::GameData::Get().ShowDealNumber && !DealCode.empty() &&
        Data::GameData::Get().CanReplayDeal()) {
        NodeHandle me = GetNodeHandle();
        details->OfferReplay([me] {
            auto* s = ResolveScene<TeamRoundResultScene>(me);
            if (!s || s->closed_) return;
            // Host and result are copied out because the final step runs once the screen is
            // closing, when its members may be gone. The shared pointer keeps the result alive
            // until ReplayDeal has read it.
            RoundResultHost* host = s->host_;
            auto result = s->_result;
            // Set before anything closes, so a late click or time-out cannot also continue the
            // match. The stored continuation is not run on this path; the replay takes its place.
            s->closed_ = true;
            s->countdownRunning_ = false;
            if (auto* d = ResolveScene<TeamRoundResultDetailsScene>(s->detailsScene))
                if (MySceneManager* layer = d->Manager()) layer->Close(d, {}, SceneEffects::ScaleOut());
            s->Close([host, result] {
                if (host) host->ReplayDeal(*result);
            });
        });
    }
}

void TeamRoundResultScene::OnNextClick() {
    // 1.
    if (_busy || closed_) return;
    // 2. An interstitial first, once per screen, when the policy would show one now.
    if (!adShowed && host_ && host_->Ads().InterstitialDue()) {
        // Set before the request, since both callbacks come back into OnNextClick. The second pass
        // then skips this block and reaches Continue instead of asking for another interstitial.
        adShowed = true;
        // Stopped so that time cannot run out and continue the match while the interstitial is
        // loading or showing.
        countdownRunning_ = false;
        SetCountdownText("");
        if (Node* l = GetNode().Find("Root/Countdown")) SetLiteral(l, GetText("prepare_game"));
        NodeHandle me = GetNodeHandle();
        // Two ways on: loaded == false continues at once, while true waits for the second callback
        // when the interstitial is closed.
        host_->Ads().ShowInterstitial(
            [me](bool loaded) {
                auto* s = ResolveScene<TeamRoundResultScene>(me);
                if (!s) return;
                s->SetCountdownText("");
                if (!loaded) s->OnNextClick();
            },
            [me] {
                if (auto* s = ResolveScene<TeamRoundResultScene>(me)) s->OnNextClick();
            });
        return;
    }
    Continue();
}

void TeamRoundResultScene::Continue() {
    // 3. The score table goes, the table's hint and register hide, the banner may show.
    closed_ = true;
    countdownRunning_ = false;
    if (auto* d = ResolveScene<TeamRoundResultDetailsScene>(detailsScene))
        if (MySceneManager* layer = d->Manager()) layer->Close(d, {}, SceneEffects::ScaleOut());
    if (PlayScene* table = PlayScene::Instance) {
        table->SetHintBtnActive(false);
        table->SetCardRegisterActive(false, false);
    }
    if (host_) host_->Ads().ShowBannerIfDue();
    SortByScore(_result->Teams);
    // Taken out of the screen so that it lives on after the close. The member is set to null
    // explicitly, as a moved-from std::function is not guaranteed to be empty.
    auto callback = std::move(_callback);
    _callback = nullptr;
    // 4. A first won match asks for a rating; the continuation follows the prompt.
    if (matchOver && Won() && !Data::GameData::Get().RateUs && host_) {
        // A local copy for the lambda, which must not touch this screen after it has closed.
        RoundResultHost* host = host_;
        Close([host, callback] { host->OpenRating(callback); });
        return;
    }
    Close(callback);
}

void TeamRoundResultScene::Close(std::function<void()> then) {
    // Cleared only while it still points here, so closing an older screen does not forget one
    // opened since.
    if (g_open == GetNodeHandle()) g_open = {};
    MySceneManager* layer = Manager();
    if (!layer || !layer->Close(this, std::move(then), SceneEffects::ScaleOut())) {
        if (then) then();
    }
}

// ---- score table ----------------------------------------------------------------------------------------

void TeamRoundResultDetailsScene::ReadProperties(const nlohmann::json& p) {
    BaseScene::ReadProperties(p);
    // A missing key or a value that cannot be parsed leaves the colour at its present value.
    auto color = [&p](const char* key, Engine::Color& out) {
        if (auto it = p.find(key); it != p.end())
            if (auto c = Engine::ParseColor(*it)) out = *c;
    };
    color("NormalColor", NormalColor);
    color("PositiveColor", PositiveColor);
    color("NegativeColor", NegativeColor);
}

void TeamRoundResultDetailsScene::Awake() {
    BaseScene::Awake();
    NodeHandle me = GetNodeHandle();
    // One handler serves both the close button and the back key, so both also stop the table's
    // countdown.
    auto close = [me] {
        if (auto* s = ResolveScene<TeamRoundResultDetailsScene>(me)) s->OnCloseClick();
    };
    if (Node* b = GetNode().Find("Root/Close")) b->Button().onClick = close;
    OnEscClick = close;
}

namespace {
// Bit flags, joined with |. The joined value is a plain int, which is why SetLine takes an int and
// not a Form.
enum Form { kPlain = 0, kSigned = 1, kColoured = 2 };
}

// Fills both cells even when the line is hidden. With kSigned | kColoured, 62 and -50 become "+62"
// in PositiveColor and "-50" in NegativeColor; a zero stays in NormalColor.
void TeamRoundResultDetailsScene::SetLine(const std::string& name, bool shown, int us, int them, int form) {
    Node* line = GetNode().Find("Root/Lines/" + name);
    if (!line) return;
    line->SetActive(shown);
    const std::pair<const char*, int> cells[] = {{"Us", us}, {"Them", them}};
    for (const auto& [cell, value] : cells) {
        Node* n = line->Find(cell);
        if (!n) continue;
        SetLiteral(n, (form & kSigned) ? SignedValue(value) : std::to_string(value));
        Engine::Color c = NormalColor;
        if (form & kColoured) c = value > 0 ? PositiveColor : value < 0 ? NegativeColor : NormalColor;
        n->Text().color = c;
    }
}

void TeamRoundResultDetailsScene::OnStart(const Data::TeamRoundResult& result, bool countdown,
                                          double timeLeft, std::function<void()> timeOutCallback) {
    SetLiteral(GetNode().Find("Root/Title"), GetFormat("play_result_title_relaxed", "", result.Round));
    const Data::Team* us = Side(result, true);
    const Data::Team* them = Side(result, false);
    if (!us || !them) return;
    const bool bags = SandbagRule();
    // A nil score on one side is enough to show the line for both.
    const bool nil = us->NilScore != 0 || them->NilScore != 0;
    const int usHand = us->TotalRoundScore(), themHand = them->TotalRoundScore();
    SetLine("Bids", true, us->RoundBid, them->RoundBid, kPlain);
    SetLine("Tricks", true, us->RoundTricks, them->RoundTricks, kPlain);
    SetLine("Bags", bags, us->RoundBag, them->RoundBag, kPlain);
    SetLine("BidScore", true, us->RoundScore, them->RoundScore, kSigned | kColoured);
    SetLine("NilScore", nil, us->NilScore, them->NilScore, kSigned | kColoured);
    SetLine("BagPenalty", bags, us->SandbagScore, them->SandbagScore, kSigned | kColoured);
    SetLine("TotalBags", bags, us->Sandbag, them->Sandbag, kPlain);
    SetLine("HandScore", true, usHand, themHand, kSigned | kColoured);
    // MatchScore already includes this round, so the earlier total is found by subtraction: 182 -
    // 62 = 120.
    SetLine("LastScore", true, us->MatchScore - usHand, them->MatchScore - themHand, kSigned);
    SetLine("TotalScore", true, us->MatchScore, them->MatchScore, kPlain);
    // Shown lines follow each other from the top.
    if (Node* lines = GetNode().Find("Root/Lines")) {
        float y = 0;
        int i = 0;
        for (const auto& line : lines->Children()) {
            if (!line->Active()) continue;
            line->position.y = -y;
            y += line->RectSize().y;
            if (Node* stripe = line->Find("Stripe")) stripe->SetActive(i % 2 == 0);
            ++i;
        }
    }
    countdown_ = countdown;
    left_ = timeLeft;
    timeOut_ = std::move(timeOutCallback);
    if (Node* c = GetNode().Find("Root/Countdown"))
        SetLiteral(c,
                   countdown ? GetFormat("next_round_time", "", static_cast<int>(std::ceil(timeLeft))) : "");
}

// Names come in the order of the layout's children, which is also their order from top to bottom.
std::vector<std::string> TeamRoundResultDetailsScene::ShownLines() const {
    std::vector<std::string> names;
    if (Node* lines = GetNode().Find("Root/Lines"))
        for (const auto& line : lines->Children())
            if (line->Active()) names.push_back(line->Name());
    return names;
}

// An unknown line gives two empty strings, and a missing cell gives one.
std::pair<std::string, std::string> TeamRoundResultDetailsScene::Line(const std::string& name) const {
    Node* line = GetNode().Find("Root/Lines/" + name);
    if (!line) return {};
    Node* us = line->Find("Us");
    Node* them = line->Find("Them");
    return {us ? us->DisplayText() : "", them ? them->DisplayText() : ""};
}

bool TeamRoundResultDetailsScene::LoadingShown() const {
    Node* l = GetNode().Find("Root/Loading");
    return l && l->Active();
}

// Activates the button and replaces its click handler; without a Replay node in the layout the
// offer is silently dropped.
void TeamRoundResultDetailsScene::OfferReplay(std::function<void()> replay) {
    Node* b = GetNode().Find("Root/Replay");
    if (!b) return;
    b->SetActive(true);
    b->Button().onClick = std::move(replay);
}

void TeamRoundResultDetailsScene::Update(const Engine::FrameTime& time) {
    BaseScene::Update(time);
    if (!countdown_) return;
    left_ -= time.unscaledDeltaTime;
    Node* c = GetNode().Find("Root/Countdown");
    if (left_ <= 1e-9) {
        // Time is up: the result screen continues; until then the table says it is getting ready.
        countdown_ = false;
        SetLiteral(c, "");
        if (Node* l = GetNode().Find("Root/Loading")) l->SetActive(true);
        // May be empty, as it is when the result screen opens the table. The countdown is already
        // off at this point, so the callback runs once.
        if (timeOut_) timeOut_();
        return;
    }
    // Rounded like the result screen's countdown, so equal times show the same number on both.
    SetLiteral(c, GetFormat("next_round_time", "", static_cast<int>(std::ceil(left_ - 1e-9))));
}

void TeamRoundResultDetailsScene::OnDestroyScene() {
    countdown_ = false;
    // Drops the callback together with whatever it captured, so nothing is called back after the
    // scene is gone.
    timeOut_ = nullptr;
}

void TeamRoundResultDetailsScene::OnCloseClick() {
    // Stops only the table's own count, so no time-out fires while it scales out; the result
    // screen's countdown is left alone.
    countdown_ = false;
    if (MySceneManager* layer = Manager()) layer->Close(this, {}, SceneEffects::ScaleOut());
}

}  // namespace Spades::Scenes
