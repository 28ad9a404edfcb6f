/*
 * Teaches the game through short tips and one pointed-out button, recording each in GameData as
 * completed. PutCard and WinTrick watch the cards, decide which tip is due and pass its name to
 * StartTutorial, which runs the matching routine on runner_. The highest-card tip has to be
 * completed before WinTrick offers the other two. TeamBidMeetTutorial and PlayedCardsTutorial
 * stand outside that chain and run when called directly. TutorialHand is independent of all this:
 * it slides its node between two points until stopped.
 */
#include "play/Tutorial.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "content/localization/LocalizationHelper.h"
#include "engine/Layout.h"
#include "engine/Tween.h"
#include "rules/Match.h"
#include "rules/Player.h"
#include "rules/Poker.h"
#include "rules/Team.h"
#include "rules/TeamMatch.h"
#include "rules/Trick.h"
#include "save/GameData.h"
#include "screens/dialogs/MessageBox.h"

namespace Spades::Misc {

using Engine::Node;
using Engine::NodeHandle;
using Engine::Tween;
using Engine::Vec2;
using Quillmere::Localization::GetText;

Tutorial* Tutorial::_instance = nullptr;

namespace {
// The teaching tips are longer than the table's short messages: a wider, taller box holds three lines.
constexpr Vec2 kTipSize{940, 200};
}  // namespace

Tutorial::Tutorial() {
    _instance = this;
}

// The runner stops first because suspended tip routines hold this object as a raw pointer. The
// instance is cleared only while it is still this one, so a newer Tutorial stays registered when
// an older one is destroyed.
Tutorial::~Tutorial() {
    runner_.StopAll();
    if (_instance == this) _instance = nullptr;
}

Data::GameData& Tutorial::Data() {
    return Data::GameData::Get();
}

void Tutorial::StartPlay(const std::function<void()>& callback) {
    Data::GameData& d = Data();
    // With the completed list emptied, the chain begins again at the highest-card tip.
    if (!d.CompletedTutorials.empty()) d.CompletedTutorials.clear();
    if (callback) callback();
}

// The callback runs only if the name was already started or completed; a fresh start does not call
// it. The name is recorded before its routine starts, so a second call during the tip cannot start
// it twice.
void Tutorial::StartTutorial(const std::string& name, const std::function<void()>& args) {
    const bool started =
        std::find(_runningTutorials.begin(), _runningTutorials.end(), name) != _runningTutorials.end();
    if (started || Data().IsTutorialCompleted(name)) {
        if (args) args();
        return;
    }
    _runningTutorials.push_back(name);
    if (name == kHighestCardWin)
        runner_.Start(name, HighestCardWin(this));
    else if (name == kLeadNext)
        runner_.Start(name, LeadNext(this));
    else if (name == kSpade)
        runner_.Start(name, Spade(this));
}

void Tutorial::PutCard(const Data::Match& match, const Data::Poker& /*poker*/) {
    if (Data().IsTutorialCompleted(kHighestCardWin) || match.Round != 1) return;
    const Data::Trick* trick = match.CurrentTrick();
    // Four steps mean every seat has played, so there is a full trick to explain.
    if (trick != nullptr && trick->PlayerSteps.size() == 4) StartTutorial(kHighestCardWin);
}

void Tutorial::WinTrick(const Data::Player& winner) {
    const Data::GameData& d = Data();
    // Completion comes only after the first tip's delay and display time, so a trick won before
    // then starts nothing here.
    if (!d.IsTutorialCompleted(kHighestCardWin)) return;
    const Data::Match* match = winner._match;
    if (!d.IsTutorialCompleted(kLeadNext) && match != nullptr && match->Round == 1 && winner.IsMe) {
        StartTutorial(kLeadNext);
        // Returning keeps it to one tip per trick: if the human's first such win in round 1 is
        // with a spade, leading is taught and the spade tip is left for a later trick.
        return;
    }
    // The winner's card of this trick (its table object: the card index is already cleared by now).
    const int card = winner.TablePoker ? winner.TablePoker->Index : winner.TableCard;
    if (!d.IsTutorialCompleted(kSpade) && Data::Poker::IsSpade(card)) StartTutorial(kSpade);
}

// An empty name asks whether any tutorial was started. The tip routines leave their names in the
// list, so a name still counts after its tip has ended.
bool Tutorial::IsRunning(const std::string& name) const {
    if (!Data().playTeamModeTutorial()) return false;
    if (name.empty()) return !_runningTutorials.empty();
    return std::find(_runningTutorials.begin(), _runningTutorials.end(), name) != _runningTutorials.end();
}

// ---- teaching tips ----------------------------------------------------------------------------------------

Engine::Routine Tutorial::HighestCardWin(Tutorial* self) {
    co_await Engine::Seconds(kTipDelay);
    MessageBox::ShowTips(GetText("tutorial_highest_card_win"), {}, kTipSize, {}, kTipTime);
    co_await Engine::Seconds(kTipTime);
    // Recorded only after the full display time; a routine stopped earlier leaves the tip
    // uncompleted.
    self->Data().CompleteTutorial(kHighestCardWin);
}

Engine::Routine Tutorial::LeadNext(Tutorial* self) {
    co_await Engine::Seconds(kTipDelay);
    MessageBox::ShowTips(GetText("tutorial_lead_trick"), {}, kTipSize, {}, kTipTime);
    co_await Engine::Seconds(kTipTime);
    self->Data().CompleteTutorial(kLeadNext);
}

Engine::Routine Tutorial::Spade(Tutorial* self) {
    // Waits for other tips to go first, so this one does not compete with the lead-trick tip.
    co_await Engine::While([] { return MessageBox::HaveTipsShowing(); });
    co_await Engine::Seconds(kSpadeDelay);
    MessageBox::ShowTips_TM(GetText("tutorial_spade"), {}, kTipSize, {}, kTipTime);
    co_await Engine::Seconds(kTipTime);
    self->Data().CompleteTutorial(kSpade);
}

// ---- later tips -------------------------------------------------------------------------------------------

float Tutorial::TeamBidMeetTutorial(const Data::TeamMatch& match) {
    int score = 0;
    // The parts are added with their signs: 70, -100 and 3 give -27. Without a team the tip shows
    // 0.
    if (const Data::Team* us = match.OurTeam) score = us->RoundScore + us->NilScore + us->SandbagScore;
    MessageBox::ShowTips(Quillmere::Localization::Format(GetText("tutorial_team_bid_meet"), score), {}, {},
                         {}, kTipTime);
    // Recorded as soon as the tip is shown, since this method does not wait; the caller gets the
    // length instead.
    Data().CompleteTutorial(kTeamBidMeet);
    return static_cast<float>(kTipTime);
}

Engine::Routine Tutorial::PlayedCardsTutorial(NodeHandle canvasHandle, NodeHandle buttonHandle) {
    co_await Engine::Seconds(0.2);
    const std::string text = GetText("tutorial_played_cards");
    // The text doubles as the box's key, here and in the final Destroy. None of these early
    // returns records completion.
    if (MessageBox::Contains(text)) co_return;
    // Resolved after the wait, because either node may have been destroyed during it.
    Node* canvas = canvasHandle.Get();
    Node* button = buttonHandle.Get();
    if (canvas == nullptr || button == nullptr) co_return;

    MessageBox* box = MessageBox::ShowDialog(text);
    if (box == nullptr) co_return;
    Node& bubble = box->GetNode();
    // The bubble's point: half the button's width to the right of its pivot and half its height below.
    const Vec2 size = button->RectSize();
    bubble.SetWorldPosition(button->WorldPosition() + Vec2{size.x / 2, -size.y / 2});
    // Tweens left on the bubble would fight the pop below over its scale, so they go before the
    // scale is set to zero.
    Engine::Tweens::KillAll(bubble);
    bubble.SetActive(true);
    bubble.scale = {0, 0};
    Tween::Scale(bubble, 1.f, kPopTime).SetEase(Engine::Ease::OutBack);

    // Everything is stacked relative to the canvas: with a base of 10 the mask gets 60, the button
    // 61 and the bubble 62, so the button and bubble stay bright above the dimmed screen.
    const int base = canvas->canvas ? canvas->canvas->sortingOrder : 0;
    Node& mask = canvas->CreateChild(kPlayedCardsMask);
    mask.Stretch();
    mask.Image().sprite = "PlaySceneAtlas[white]";
    mask.Image().color = {0, 0, 0, 1};
    mask.opacity = 0;
    mask.Canvas().sortingOrder = base + 50;
    Tween::Fade(mask, kMaskOpacity, kPopTime);
    // Must be read before Canvas() is called on the button, which gives it a canvas if it had
    // none; the cleanup needs to know which case it was.
    const bool buttonHadCanvas = static_cast<bool>(button->canvas);
    const int buttonOrder = buttonHadCanvas ? button->canvas->sortingOrder : 0;
    button->Canvas().sortingOrder = base + 51;
    bubble.Canvas().sortingOrder = base + 52;

    // A tap anywhere closes it: the mask takes every tap of the canvas.
    // The flag is shared with the mask's button: the routine may be stopped while the mask stays.
    auto tapped = std::make_shared<bool>(false);
    mask.Button().onClick = [tapped] { *tapped = true; };
    // The raw pointer stays valid during the wait because the routine's own tapped keeps the flag
    // alive.
    const bool* seen = tapped.get();
    co_await Engine::Until([seen] { return *seen; });

    NodeHandle maskHandle = mask.Handle();
    NodeHandle bubbleHandle = bubble.Handle();
    if (Node* b = bubbleHandle.Get()) {
        Engine::Tweens::KillAll(*b);
        Tween::Scale(*b, 0.f, kPopTime);
    }
    if (Node* m = maskHandle.Get()) {
        m->Button().onClick = nullptr;
        Tween::Fade(*m, 0.f, kPopTime);
    }
    co_await Engine::Seconds(kPopTime);
    // Handles are looked up again after the fade, since the nodes may have gone in the meantime.
    if (Node* m = maskHandle.Get()) m->Destroy();
    if (Node* b = buttonHandle.Get()) {
        // A canvas added only for the highlight is removed again, while one the button already had
        // just gets its old order back.
        if (buttonHadCanvas)
            b->Canvas().sortingOrder = buttonOrder;
        else
            b->canvas.reset();
    }
    MessageBox::Destroy(text);
    Data().CompleteTutorial(kPlayedCards);
    co_await Engine::NextFrame();
}

// ---- pointing hand ----------------------------------------------------------------------------------------

namespace {
float Distance(Vec2 a, Vec2 b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

// Runs in up to two passes: a hand away from point1 first travels there, then the callback calls
// Play again, which finds it in place and starts the endless loop.
void TutorialHand::Play(Vec2 point1, Vec2 point2, double duration) {
    Node& hand = GetNode();
    Engine::Tweens::KillAll(hand);
    Engine::Sequence loop;
    const float dx = hand.position.x - point1.x;
    const float dy = hand.position.y - point1.y;
    // Compares squared distance, so anything closer than 0.00001 units counts as already there.
    if (dx * dx + dy * dy >= 1e-10f) {
        const float span = Distance(point2, point1);
        // Keeps the approach at the loop's speed: with points 200 apart, a duration of 1 s and the
        // hand 100 away, it takes 0.5 s. Equal points would divide by zero, so they give 0.
        const double approach = span > 0 ? duration * Distance(hand.position, point1) / span : 0.0;
        Engine::Sequence first;
        first.SetLink(hand.Handle());
        first.Append(Tween::Move(hand, point1, approach).SetEase(Engine::Ease::Linear));
        NodeHandle h = hand.Handle();
        // Captures a handle and looks the component up again, because the node may be gone when
        // the approach ends.
        first.AppendCallback([h, point1, point2, duration] {
            if (Node* n = h.Get())
                if (auto* t = n->GetComponent<TutorialHand>()) t->Play(point1, point2, duration);
        });
        return;
    }
    // Removes the tiny remaining offset so that the loop starts exactly on point1.
    hand.position = point1;
    loop.SetLink(hand.Handle());
    loop.Append(Tween::Move(hand, point2, duration).SetEase(Engine::Ease::Linear));
    loop.Append(Tween::Move(hand, point1, duration).SetEase(Engine::Ease::Linear));
    loop.SetLoops(-1);
}

void TutorialHand::Stop() {
    Engine::Tweens::KillAll(GetNode());
}

void RegisterTutorialComponents() {
    // Checking first lets this function be called repeatedly and keeps a factory that is already
    // registered.
    if (!Engine::HasComponentFactory("Tutorial"))
        Engine::RegisterComponent("Tutorial",
                                  [](Node& node, const nlohmann::json&) { node.AddComponent<Tutorial>(); });
    if (!Engine::HasComponentFactory("TutorialHand"))
        Engine::RegisterComponent(
            "TutorialHand", [](Node& node, const nlohmann::json&) { node.AddComponent<TutorialHand>(); });
}

}  // namespace Spades::Misc
