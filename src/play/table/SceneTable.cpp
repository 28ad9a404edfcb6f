/*
 * Links the rules of the game with the play scene: calls about seats, cards and boards become
 * table animations, texts, dialogs and sounds, and pointer events on cards go back to input_. Many
 * methods only forward to scene_ or its table, while the record handlers near the end translate
 * players and cards into seat and card indices. The current match lives in scene_.match, which
 * Bind fills from records that carry one. A frame callback follows the pressed hand card and the
 * held table card between press and release. Callbacks given to flights hold the screen's handle
 * and look the scene and match up again, since either may be gone when they run.
 */
#include "play/table/SceneTable.h"

#include <algorithm>
#include <memory>

#include <fmt/args.h>
#include <fmt/format.h>

#include "content/LoaderHelper.h"
#include "content/StyleConfigs.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/MyAudioHelper.h"
#include "content/localization/LocalizationHelper.h"
#include "engine/App.h"
#include "platform/Log.h"
#include "play/Tutorial.h"
#include "play/dialogs/BidSequence.h"
#include "play/results/TeamRoundResultScene.h"
#include "play/table/PlayScene.h"
#include "rules/HandPokers.h"
#include "rules/Match.h"
#include "rules/MatchSettings.h"
#include "rules/Player.h"
#include "rules/Team.h"
#include "rules/TeamMatch.h"
#include "screens/MySceneManager.h"
#include "screens/SceneEffects.h"
#include "screens/dialogs/ConfirmScene.h"
#include "screens/dialogs/MessageBox.h"

namespace Spades::Misc {

using Engine::Node;
using Engine::Vec2;
using Scenes::PlayScene;

namespace {

// The clip is chosen by a pointer to member, so fixed clips such as Bubble and clips found by name
// in PlaySound take the same way.
void PlayClip(Spades::AudioClipPtr Spades::AudioConfig::*clip) {
    Spades::MyAudioHelper::PlaySound(Spades::AudioConfig::Load().*clip);
}

// Lists the card indices in the order in which the hand visits them, which OnCardsOrdered uses as
// the display order. A seat without a hand gives an empty list.
std::vector<int> VisitOrder(const Data::Player& seat) {
    std::vector<int> order;
    if (seat.HandPokers) seat.HandPokers->EachPoker([&](Data::Poker* p) { order.push_back(p->Index); });
    return order;
}

float CanvasHeight() {
    return Node::RootSize().y;
}

}  // namespace

// Two separate presses are followed here: pressedCard_ for a hand card being dragged and
// heldTableCard_ for a card on the table held down for its reason. A value of -1 means none.
// Without a running app nothing is registered and neither is followed.
SceneTable::SceneTable(PlayScene& scene) : scene_(scene) {
    if (Engine::App* app = Engine::App::Current()) {
        // While a card is held the driver hears about the pointer every frame.
        frame_ = app->AddFrameCallback([this](const Engine::FrameTime& time) {
            if (heldTableCard_ >= 0) {
                Engine::App* a = Engine::App::Current();
                if (!a || !a->Pointer().IsPressed()) {
                    // The pointer's own state is checked too, so a press that ended without a
                    // release event on the card cannot ripen into a long press.
                    heldTableCard_ = -1;
                } else if ((heldFor_ += time.unscaledDeltaTime) >= kLongPress) {
                    // The index is copied and the field cleared before the call, so one press
                    // reports at most once however long it lasts. The time added up is unscaled
                    // and does not change with the game's speed.
                    const int card = heldTableCard_;
                    heldTableCard_ = -1;
                    if (input_) input_->OnTableCardLongPress(card);
                }
            }
            // This return has to stay below the table-card part, which must also run when no hand
            // card is pressed.
            if (pressedCard_ < 0) return;
            Engine::App* a = Engine::App::Current();
            // The press ended without reaching the card (it left the hand meanwhile): nothing is held.
            PokerView* held = scene_.Table().FindCard(pressedCard_);
            // A node without a button no longer takes the pointer, so it counts as let go. On this
            // way out input_ gets no OnCardRelease; the drag reports just stop.
            if (!a || !a->Pointer().IsPressed() || !held || !held->GetNode().button) {
                pressedCard_ = -1;
                return;
            }
            // The drag is reported from here, also while the pointer rests, and not from the
            // card's onDrag, which BindHumanCard leaves unset.
            if (input_) input_->OnCardDrag(pressedCard_, a->Pointer().Position());
        });
        events_ = app->AddEventListener([this](const Engine::InputEvent& e) {
            // A Focus event with a false value means that the app has lost the focus.
            if (e.type == Engine::InputEventType::Focus && !e.value && input_) input_->OnFocusLost();
        });
    }
}

SceneTable::~SceneTable() {
    // Both callbacks capture this object, so they must be taken off before it goes. The app is
    // looked up again because it may have ended first.
    if (Engine::App* app = Engine::App::Current()) {
        if (frame_) app->RemoveFrameCallback(frame_);
        if (events_) app->RemoveEventListener(events_);
    }
}

// Null until a match has been bound, so callers have to check.
Data::Match* SceneTable::CurrentMatch() const {
    return scene_.match;
}

// Read from the settings on each call and not stored, so a change of mode takes effect at once.
bool SceneTable::Tutorial() const {
    return Data::MatchSettings::Current().PlayTeamModeTutorial();
}

// Outside the tutorial the text is tricks over bid, such as "3 / 4". In the tutorial the human's
// line sets the tricks against the bids of both partners: bids of 3 and 2 with 4 tricks read "4 /
// 5" after the label. The partner then shows only a word, and the opponents keep the plain form.
std::string SceneTable::BidDotsText(const Data::Player& seat) const {
    if (Tutorial()) {
        if (seat.IsMe) {
            int bids = seat.RoundBid + (seat.Partner ? seat.Partner->RoundBid : 0);
            return fmt::format("{} {} / {}", Quillmere::Localization::GetText("tutorial_tricks"),
                               seat.RoundTricks, bids);
        }
        if (seat.IsPartner) return Quillmere::Localization::GetText("partner");
    }
    return fmt::format("{} / {}", seat.RoundTricks, seat.RoundBid);
}

// ---- screen and buttons --------------------------------------------------------------------------------

bool SceneTable::IsTopScene() const {
    return PlayScene::IsTopScene();
}

bool SceneTable::NetworkDialogOpen() const {
    return Scenes::ConfirmScene::NetWorkErrorScene() != nullptr;
}

void SceneTable::ToggleMenuButton(bool clickable) {
    scene_.ToggleMenuButton(clickable);
}
void SceneTable::ToggleNewGameButton(bool clickable) {
    scene_.ToggleNewGameButton(clickable);
}
void SceneTable::SetHintBtnActive(bool active) {
    scene_.SetHintBtnActive(active);
}
void SceneTable::ToggleHint(bool mask) {
    scene_.ToggleHint(mask);
}
void SceneTable::SetCardRegisterActive(bool btnActive, bool registerActive) {
    scene_.SetCardRegisterActive(btnActive, registerActive);
}
void SceneTable::UpdateCardRegister(int card) {
    scene_.UpdateCardRegister(card, PlayScene::kPlayedAlpha);
}
void SceneTable::SetBagCountersVisible(bool visible) {
    scene_.SetBagCountersVisible(visible);
}
Engine::Routine SceneTable::WaitPlayerEffect() {
    return scene_.WaitPlayerEffect();
}
void SceneTable::RemoveRoundStartEffect() {
    if (Node* root = scene_.Root())
        if (Node* burst = root->Find("RoundStart")) {
            // The tweens are stopped before the burst is hidden, so none keeps changing it. The
            // node is not destroyed and can be found again in a later round.
            Engine::Tweens::KillAll(*burst);
            burst->SetActive(false);
        }
}

// ---- deal -----------------------------------------------------------------------------------------------

void SceneTable::SetSeatOrder(int dealerBeneath) {
    // Seat 0 is a real dealer, so "no dealer" comes in as a negative number and is turned into an
    // empty optional.
    scene_.Table().SetSeatOrder(dealerBeneath >= 0 ? std::optional<int>(dealerBeneath) : std::nullopt);
}

double SceneTable::DoTakeCardAnim(int seat, int no, int dealerSeat, double delay) {
    return scene_.Table().DealFlight(seat, no, dealerSeat, delay);
}

namespace {
// The pictures a round shows for the first time once its cards are played (the spades-broken notice, the
// round banner's word, the result screen), decoded on helper threads while the hand is played rather
// than in the frames that first show them (the result's opening frame took 30 ms and more at 1080x2400).
// Pictures the renderer holds already, or that went ahead before, are not decoded again. They are decoded one
// after another: side by side, their decoding took about 10 MB more at once in the deal's frames.
void DecodeRoundPicturesAhead() {
    Engine::App* app = Engine::App::Current();
    // Decoding ahead is only a head start that nothing waits for, so without an app or a renderer
    // it is simply left out.
    if (app == nullptr || app->GetRenderer() == nullptr) return;
    auto& loader = Quillmere::Helpers::LoaderHelper::Instance();
    std::vector<std::string> sprites = loader.LayoutSprites(MessageBox::kSpadeBrokenLayout);
    for (std::string& sprite : loader.LayoutSprites(Scenes::TeamRoundResultScene::kAddress))
        sprites.push_back(std::move(sprite));
    // The banner's word is not taken from either layout listed above, so it is added by name.
    sprites.push_back(PlayScene::kRoundBannerWord);
    loader.DecodePicturesAhead(sprites, app->GetRenderer(), /*inTurn=*/true);
}
}  // namespace

double SceneTable::TurnCards(int count) {
    // The count only guards against an empty hand and is not passed on. With nothing to turn, the
    // decoding is not started either and the time is 0.
    if (count <= 0) return 0;
    DecodeRoundPicturesAhead();
    return scene_.Table().TurnCards(0, true);
}

void SceneTable::SetHumanCardsFaceUp(bool faceUp) {
    scene_.Table().SetHandFaceUp(0, faceUp);
}

void SceneTable::ToggleAvailableSuit(int seat, const std::vector<int>& playable, bool forceUnavailable,
                                     bool anim) {
    scene_.Table().MarkPlayable(seat, playable, forceUnavailable, anim);
}

void SceneTable::LayoutHand(int seat, bool anim) {
    scene_.Table().LayoutHand(seat, {}, anim);
}

// ---- bidding --------------------------------------------------------------------------------------------

void SceneTable::ShowBidPop(int seat, const std::string& text, bool playSound, bool anim) {
    scene_.Table().ShowBidPop(seat, text, anim, scene_.bidPopAnimArgs);
    if (playSound) PlayClip(&Spades::AudioConfig::Bubble);
}

double SceneTable::DoBidFlyAnim(int seat) {
    Engine::NodeHandle screen = scene_.GetNodeHandle();
    // Seat and match are read when the callback runs, not when the flight starts, so the dots show
    // the bid as it stands then. They become visible only once the match is past WaitBid, and they
    // do not pop here.
    return scene_.Table().DoBidFlyAnim(seat, [screen, seat] {
        Node* n = screen.Get();
        auto* s = n ? n->GetComponent<PlayScene>() : nullptr;
        if (!s || !s->match) return;
        Data::Player* p = s->match->GetPlayer(seat);
        if (!p) return;
        s->Table().UpdateBidDots(seat, s->Bridge().BidDotsText(*p),
                                 s->match->State > Data::MatchState::WaitBid, false);
    });
}

void SceneTable::UpdateBidDots(int seat, const std::string& text, bool visible, bool pop) {
    scene_.Table().UpdateBidDots(seat, text, visible, pop);
}

void SceneTable::SetNilBadge(int seat, bool visible, bool bust) {
    scene_.Table().SetNilBadge(seat, visible, bust);
}

Engine::Routine SceneTable::ShowBidDialog(Data::Match& match, Data::Player& human, int recommendBid,
                                          int maxBid, BidDialogCallbacks callbacks) {
    // The qualifier is needed: inside the class the plain name would find this method and hide the
    // free function that builds the dialog.
    return Misc::ShowBidDialog(scene_, match, human, recommendBid, maxBid, std::move(callbacks));
}

// ---- the human's cards ----------------------------------------------------------------------------------

void SceneTable::ShowHint(int card) {
    scene_.Table().ShowHint(card);
}
void SceneTable::CancelHint(int card) {
    scene_.Table().CancelHint(card);
}
// Takes the glow off at once, without the fade, and turns the shadow back on in the same step. A
// card that is not on the table is ignored.
void SceneTable::ClearHintGlow(int card) {
    if (PokerView* v = scene_.Table().FindCard(card)) {
        v->SetHint(false, 0);
        v->SetShadow(true);
    }
}
void SceneTable::Shake(int card) {
    scene_.Table().Shake(card);
}

void SceneTable::MoveCardTo(int card, Vec2 point) {
    if (PokerView* v = scene_.Table().FindCard(card)) {
        // A layout or return tween still running would pull the card away from the given point in
        // the next frame.
        Engine::Tweens::KillAll(v->GetNode());
        v->GetNode().SetWorldPosition(point);
    }
}

// A card that is not found gives a default point, so this should be asked only for cards known to
// be on the table.
Vec2 SceneTable::CardPosition(int card) const {
    PokerView* v = scene_.Table().FindCard(card);
    return v ? v->GetNode().WorldPosition() : Vec2{};
}

// Without the slot of seat 0 the middle of the screen stands in: a root height of 1920 gives 960.
float SceneTable::TableSlotY() const {
    Node* slot = scene_.Table().Seat(0).slot.Get();
    return slot ? slot->WorldPosition().y : CanvasHeight() / 2;
}

double SceneTable::ReturnToHand(int card) {
    return scene_.Table().ReturnToHand(card);
}
void SceneTable::RaiseHumanHand(bool raised) {
    scene_.Table().RaiseHumanHand(raised);
}
void SceneTable::SetSlotPulse(bool on) {
    scene_.Table().SetSlotPulse(on);
}

// The name is compared with the fields of the audio configuration and the first match plays. An
// unknown name plays nothing and leaves a warning in the log.
void SceneTable::PlaySound(const std::string& name) {
    for (const auto& field : Spades::AudioConfig::Fields())
        if (name == field.name) {
            PlayClip(field.clip);
            return;
        }
    Platform::Log(Platform::LogLevel::Warn, "PlayScene", "no sound named " + name);
}

void SceneTable::BindHumanCard(PokerView& card) {
    card.onPress = [this](PokerView& v, const Engine::PointerEvent& e) {
        // The card is recorded before input_ hears of the press, so the frame callback reports
        // drags from the next frame on.
        pressedCard_ = v.CardIndex;
        if (input_) input_->OnCardPress(v.CardIndex, e.position);
    };
    card.onRelease = [this](PokerView& v, const Engine::PointerEvent& e) {
        // Only the release of the recorded card ends the press, so a release from another card
        // cannot cut off a newer one. It is cleared before input_ is told, which keeps drag
        // reports from following the release.
        if (pressedCard_ == v.CardIndex) pressedCard_ = -1;
        if (input_) input_->OnCardRelease(v.CardIndex, e.position);
    };
}

void SceneTable::BindTableCard(PokerView& card) {
    // The card may not have been a pointer target while it was in the hand, so its button is bound
    // before the callbacks are set.
    card.TakePointer();
    card.onPress = [this](PokerView& v, const Engine::PointerEvent&) {
        heldTableCard_ = v.CardIndex;
        // The timer starts from zero for each press; otherwise the time of an earlier short press
        // would count towards this one.
        heldFor_ = 0;
    };
    card.onRelease = [this](PokerView& v, const Engine::PointerEvent&) {
        // Letting go before kLongPress drops the hold, and nothing is reported.
        if (heldTableCard_ == v.CardIndex) heldTableCard_ = -1;
    };
}

void SceneTable::ShowReason(int /*seat*/, int /*card*/, const std::string& text) {
    // One reason at a time, in a wide box over the partner's hand, clear of the cards on the table.
    for (const std::string& shown : reasonsShown_) MessageBox::Destroy(shown);
    reasonsShown_.clear();
    // The box is at most 980 wide and 60 narrower than the screen: a root width of 1080 gives 980,
    // one of 900 gives 840.
    const float width = std::min(980.f, Node::RootSize().x - 60.f);
    MessageBox::ShowTips(text, {}, {width, 300.f}, {0.f, kReasonY}, kReasonSeconds);
    // Message boxes are removed by their text, so the text is what has to be remembered for the
    // next call.
    reasonsShown_.push_back(text);
}

// ---- messages, countdown, round end ---------------------------------------------------------------------

void SceneTable::ShowTip(const std::string& key, const std::vector<std::string>& args, double seconds) {
    // The key's text formatted with the arguments, above the human's hand.
    fmt::dynamic_format_arg_store<fmt::format_context> store;
    // The number of arguments is known only at run time, so they go into fmt's dynamic store.
    // Their order in the list is their number in the text: the first fills {0}, the second {1}.
    for (const std::string& a : args) store.push_back(a);
    std::string text = Quillmere::Localization::FormatText(Quillmere::Localization::GetText(key), store);
    MessageBox::ShowTips(text, {}, {}, {}, seconds);
}
bool SceneTable::TipShowing() const {
    return MessageBox::HaveTipsShowing();
}
void SceneTable::ClearMessages() {
    MessageBox::DestroyAll();
}

void SceneTable::RemoveTip(const std::string& key) {
    // The box is found by its displayed text, so the key is looked up as in ShowTip. This fits
    // tips whose text takes no arguments.
    MessageBox::Destroy(Quillmere::Localization::GetText(key));
}

Engine::Routine SceneTable::ShowTutorialWelcome() {
    using Quillmere::Localization::GetText;
    const std::string next = GetText("next");
    // The flag is shared because the dialog keeps the answer callback, which may outlive this
    // routine.
    auto answered = std::make_shared<bool>(false);
    auto onAnswer = [answered](const std::string&) { *answered = true; };
    Scenes::ConfirmScene* dialog = Scenes::ConfirmScene::Show(
        GetText("tutorial_welcome"), GetText("tutorial_achieve_scores"), next, "", onAnswer, false);
    // When no dialog opens there is no answer to wait for, and the tutorial goes on at once.
    if (dialog == nullptr) co_return;
    Engine::NodeHandle handle = dialog->GetNodeHandle();
    const bool* seen = answered.get();
    // The wait also ends when the dialog's node disappears; otherwise a dialog closed from
    // elsewhere would hold the tutorial for good. The raw pointer to the flag stays valid because
    // this routine keeps its own share while it waits.
    co_await Engine::Until([seen, handle] { return *seen || handle.Get() == nullptr; });
    // The node may be the very thing that went away, so it is looked up again and closed only if
    // it is still there.
    if (Node* n = handle.Get())
        if (auto* scene = n->GetComponent<Scenes::ConfirmScene>())
            Quillmere::ScenesManager::MySceneManager::GetDefault().Close(
                scene, {}, Quillmere::ScenesManager::SceneEffects::ScaleFadeOut());
}

double SceneTable::TeamBidMeetTutorial(const Data::TeamMatch& match) {
    return Misc::Tutorial::TeamBidMeetTutorial(match);
}

Engine::Routine SceneTable::PlayedCardsTutorial(const Data::TeamMatch& /*match*/) {
    Node* root = scene_.Root();
    Node* button = scene_.Root() ? scene_.Root()->Find("RegisterBtnArea/RegisterButton") : nullptr;
    // Without the root or the register button there is nothing to explain, so the step ends at
    // once. The nodes are handed on as handles because the routine runs over several frames, in
    // which they may be destroyed.
    if (root == nullptr || button == nullptr) co_return;
    co_await Misc::Tutorial::PlayedCardsTutorial(root->Handle(), button->Handle());
}

void SceneTable::ShowPartnerNil(int nilScore) {
    using Quillmere::Localization::GetText;
    const std::string ok = GetText("ok");
    auto* dialog = Scenes::ConfirmScene::Show(
        GetText("tutorial_going_nil_1_title"),
        Quillmere::Localization::Format(GetText("tutorial_going_nil_1_desc"), nilScore, nilScore), ok, "",
        [](const std::string&) {});
    if (dialog != nullptr) dialog->SetIcon("Textures/NotAtlasShared/NIL_icon.png", "");
}

void SceneTable::OnCardPut(Data::Match& match, Data::Poker& card) {
    // Both conditions count: a Tutorial object has to exist and the settings have to be in
    // tutorial mode. In an ordinary match the card passes without notice.
    if (Misc::Tutorial* t = Misc::Tutorial::_instance; t != nullptr && Tutorial()) t->PutCard(match, card);
}

void SceneTable::OnTrickWon(Data::Player& seat, bool /*nilFailed*/) {
    // Guarded like OnCardPut, so only a running tutorial learns who won the trick.
    if (Misc::Tutorial* t = Misc::Tutorial::_instance; t != nullptr && Tutorial()) t->WinTrick(seat);
}

void SceneTable::ShowCountdown(int seat, bool visible, const std::string& text) {
    scene_.Table().ShowCountdown(seat, visible, text);
}

double SceneTable::ShowRoundBanner(bool tutorial) {
    return scene_.ShowRoundBanner(tutorial);
}

void SceneTable::ShowRoundResult(const Data::TeamRoundResult& result, bool matchOver,
                                 std::function<void()> onContinue) {
    Scenes::TeamRoundResultScene::Show(result, matchOver, scene_.Services().results, std::move(onContinue));
}

void SceneTable::CloseRoundResult() {
    Scenes::TeamRoundResultScene::CloseOpen();
}

void SceneTable::UpdateBoard(bool clear) {
    scene_.UpdateBoard(clear);
}
void SceneTable::UpdateBag(bool clear) {
    scene_.UpdateBag(clear);
}

// ---- records -> table -----------------------------------------------------------------------------------

void SceneTable::Bind(Data::Match* match) {
    // A null match is ignored, so a seat that has none yet does not wipe out the match already
    // known.
    if (match) scene_.match = match;
}

// Sets the whole display of the seat from its record. When a match is resumed after the bidding,
// dots and nil badge show at once; before that they stay hidden. The name is set without a
// picture, which OnSitDown adds.
void SceneTable::OnSeatAssigned(Data::Player& seat) {
    Bind(seat._match);
    PlayTable& t = scene_.Table();
    t.SetSeatInfo(seat.PlayerIndex, seat.Nickname, {});
    Data::Match* m = seat._match;
    const bool pastBid = m && m->State > Data::MatchState::WaitBid;
    t.UpdateBidDots(seat.PlayerIndex, BidDotsText(seat), pastBid, false);
    t.SetNilBadge(seat.PlayerIndex, pastBid && seat.IsNil(), seat.NilBroken);
    t.HideBidPop(seat.PlayerIndex);
    t.ShowCountdown(seat.PlayerIndex, false);
}

void SceneTable::OnSitDown(Data::Player& seat) {
    // The avatar's picture from the avatar configuration; an id it does not know shows no picture.
    const std::optional<Spades::AvatarConfig> avatars = Spades::AvatarConfig::Load();
    // An empty avatar id is not looked up, and a missing configuration also gives no picture. The
    // nickname is set in every case.
    std::string sprite =
        seat.Avatar.empty() || !avatars ? std::string{} : avatars->GetSpriteAddress(seat.Avatar);
    scene_.Table().SetSeatInfo(seat.PlayerIndex, seat.Nickname, sprite);
}

void SceneTable::OnSeatNewRound(Data::Player& seat) {
    scene_.Table().ClearSeat(seat.PlayerIndex);
}

void SceneTable::OnClearSeats(Data::Match& match) {
    Bind(&match);
    PlayTable& t = scene_.Table();
    // The seats are cleared by index and not through the players, so this works whether or not the
    // match has its players yet.
    for (int i = 0; i < 4; ++i) {
        t.UpdateBidDots(i, "", false, false);
        t.SetNilBadge(i, false, false);
        t.HideBidPop(i);
        t.ClearSeat(i);
    }
}

// Brings the shown hand in line with the seat's record. Views that already show the right cards
// are only moved, while a deal or a different set of cards makes new ones.
void SceneTable::OnCardsOrdered(Data::Player& seat, bool dealing) {
    Bind(seat._match);
    PlayTable& t = scene_.Table();
    const int index = seat.PlayerIndex;
    std::vector<int> order = VisitOrder(seat);
    std::vector<PokerView*> shown = t.HandCards(index);
    // The hands are compared as sets: shown cards 9, 2, 5 and a hand of 2, 5, 9 both sort to 2, 5,
    // 9 and count as the same. A copy is sorted because the original order is still needed for
    // SortCards.
    bool same = shown.size() == order.size();
    if (same) {
        std::vector<int> a = order, b;
        for (PokerView* v : shown) b.push_back(v->CardIndex);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        same = a == b;
    }
    if (same && !dealing) {
        t.SortCards(index, order);
    } else {
        // New views know only their card index, so the rule's card is looked up for each one, and
        // the human's cards also get their press and release handlers.
        std::vector<PokerView*> made = t.MakeCards(index, order, dealing);
        for (PokerView* v : made) {
            if (seat.HandPokers)
                v->Record =
                    seat.HandPokers->Find([&](const Data::Poker& p) { return p.Index == v->CardIndex; });
            if (seat.IsMe) BindHumanCard(*v);
        }
    }
    // Resuming mid-trick: the seat's table card shows on its slot.
    if (!dealing && seat.TableCard >= 0 && seat.TableCard <= 51) {
        // The card is placed only if the slot does not show it yet, so sorting the hand again
        // during a trick does not lay a second one.
        PokerView* onTable = t.TableCard(index);
        if (!onTable || onTable->CardIndex != seat.TableCard) {
            PokerView* v = t.PlaceTableCard(index, seat.TableCard);
            if (v) v->Record = seat.TablePoker.get();
        }
    }
    t.LayoutHand(index, {}, false);
}

void SceneTable::SetTurnMarker(int seat, bool on) {
    scene_.Table().SetTurn(seat, on);
}

void SceneTable::OnCountdownStopped(Data::Player& seat, bool clearDesk) {
    // The countdown may stop without leaving the table, and its display then stays as it is.
    if (clearDesk) scene_.Table().ShowCountdown(seat.PlayerIndex, false);
}

void SceneTable::OnSpadesBroken(Data::Match& /*match*/, Data::Poker& /*card*/, float delay) {
    // The announcement adds its own 0.15 s to the delay.
    MessageBox::ShowSpadeBroken(delay);
}

void SceneTable::OnHumanCardPlayed(Data::Match& /*match*/, Data::Poker& /*card*/) {
    scene_.ToggleHint(true);
}

float SceneTable::PlayCardFlight(Data::Player& seat, Data::Poker& card, float delay, bool isBig) {
    Data::Match* m = seat._match;
    const bool lead = m && m->TrickStarter == seat.PlayerId;
    // The glow marks a spade that takes the lead of the trick from a later seat. A spade that
    // opens the trick gets none, and neither does one that waits for the spades-broken
    // announcement. A heart led and then beaten by a spade makes that spade glow.
    const bool highlight =
        isBig && Data::Poker::IsSpade(card.Index) && !lead && seat._waitForSpadesBrokenTime <= 0;
    const int index = seat.PlayerIndex;
    const int cardIndex = card.Index;
    const bool multi = m && m->Multiplayer;
    Engine::NodeHandle screen = scene_.GetNodeHandle();
    // The callback captures only indices and the screen's handle, not the seat or card references,
    // which may no longer hold when it runs. It lowers the hand only for seat 0, and hides the
    // countdown only in multiplayer.
    double length = scene_.Table().PutCardFlight(
        index, cardIndex, delay, isBig, highlight, [screen, index, cardIndex, multi] {
            Node* n = screen.Get();
            auto* s = n ? n->GetComponent<PlayScene>() : nullptr;
            if (!s) return;
            if (index == 0) s->Table().RaiseHumanHand(false);
            s->UpdateCardRegister(cardIndex, PlayScene::kPlayedAlpha);
            if (multi) s->Table().ShowCountdown(index, false);
        });
    // This relies on PutCardFlight having made the card the seat's table card by the time it
    // returns. The human's own card is not rebound; those of the other seats become targets for
    // the long press.
    if (PokerView* v = scene_.Table().TableCard(index)) {
        v->Record = &card;
        if (!seat.IsMe) BindTableCard(*v);
    }
    return static_cast<float>(length);
}

void SceneTable::OnBiggestRecalculated(Data::Match& /*match*/, Data::Poker* biggest) {
    // The seat whose card stays bright comes from the card's owner, so a missing card or owner
    // changes nothing.
    if (biggest && biggest->Owner) scene_.Table().DimTableCardsExcept(biggest->Owner->PlayerIndex, 0);
}

float SceneTable::CollectCardFlight(Data::Player& seat, Data::Player* winner, int order) {
    // Without a winner the card flies to its own seat.
    const int winnerIndex = winner ? winner->PlayerIndex : seat.PlayerIndex;
    Engine::NodeHandle screen = scene_.GetNodeHandle();
    std::function<void()> arrive;
    // The trick's cards arrive one by one, but dots, bag and board must react once per trick, so
    // only the first card carries the callback.
    if (order == 0) {
        arrive = [screen, winnerIndex] {
            Node* n = screen.Get();
            auto* s = n ? n->GetComponent<PlayScene>() : nullptr;
            if (!s || !s->match) return;
            // The winner is looked up by index again, because the pointer given at the start may
            // be stale when the card arrives.
            Data::Player* w = s->match->GetPlayer(winnerIndex);
            if (!w) return;
            PlayTable& t = s->Table();
            t.PulseAvatar(winnerIndex);
            // In the tutorial a partner's trick counts on the human's dots.
            Data::Player* dotsSeat = w;
            if (s->Bridge().Tutorial() && w->IsPartner) dotsSeat = s->match->GetMe();
            if (dotsSeat)
                t.UpdateBidDots(dotsSeat->PlayerIndex, s->Bridge().BidDotsText(*dotsSeat), true, true);
            if (s->match->SandbagEnabled) s->UpdateBag(false);
            // A bid of 0 that has already taken a trick turns the badge to its bust form as the
            // cards arrive.
            if (w->NilBroken && w->RoundBid == 0) t.SetNilBadge(winnerIndex, true, true);
            // The winner's team board shows the trick: tricks over bid, the bid met, or the score.
            if (w->team) w->team->UpdateBoard();
        };
    }
    return static_cast<float>(
        scene_.Table().CollectFlight(seat.PlayerIndex, winnerIndex, order, std::move(arrive)));
}

float SceneTable::OnBoardChanged(Data::Team& team, const Data::BoardLines& lines, bool pulse) {
    return scene_.ShowBoardLines(team.IsMyTeam, lines, pulse);
}

float SceneTable::OnBoardNewRound(Data::Team& team, const Data::BoardLines& lines, bool grow) {
    return scene_.BoardNewRound(team.IsMyTeam, lines, grow, Tutorial() && !team.IsMyTeam);
}

void SceneTable::OnBoardsAssigned(Data::Match& match) {
    // Only the match is noted here; the boards become visible later through OnBoardsShown.
    Bind(&match);
}

void SceneTable::OnBoardsShown(Data::Match& match) {
    Bind(&match);
    scene_.ShowBoardsArea(true);
}

}  // namespace Spades::Misc
