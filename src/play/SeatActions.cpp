// The seats' routines at the table: bidding, a turn, playing a card, the playable cards, the bid
// pictures, the countdown of the multi-team table, and the human's taps, drags and hint.
#include <algorithm>
#include <cmath>

#include "ai/CardAdvice.h"
#include "ai/SeatDecisions.h"
#include "content/localization/LocalizationHelper.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "play/GamePlay.h"
#include "rules/GamePlayConfig.h"
#include "rules/HandPokers.h"
#include "rules/MatchSettings.h"
#include "save/GameData.h"

namespace Spades::Misc {

using Data::MatchState;
using Data::Player;
using Data::PlayerState;
using Data::Poker;

namespace {
std::string Text(const std::string& key) {
    return Quillmere::Localization::GetText(key);
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Bidding
// ---------------------------------------------------------------------------------------------------------

Engine::Routine GamePlay::MakeBid(Player& seat) {
    // The human answers through a dialog, and this routine then waits for the seat's state to
    // change; computer seats and autoplay bid directly through the flow. Either way it ends after
    // the kBidWait pause.
    Data::TeamMatch& m = *_match;
    int maxBid = 13;
    bool specify = false;
    const int advice = seat.HintBidV2(maxBid, specify);

    if (seat.IsMe && !options_.autoplay) {
        BidDialogCallbacks callbacks;
        // The dialog holds these callbacks, so each one checks this token before touching the
        // driver, which may be gone by the time an answer comes.
        std::weak_ptr<bool> alive = alive_;
        Player* s = &seat;
        callbacks.onBid = [this, alive, s](int bid, bool blindNil) {
            if (!alive.expired()) HumanBid(*s, bid, blindNil);
        };
        callbacks.onBlindNilAnswered = [this, alive, s] {
            if (alive.expired()) return;
            // Declining or accepting the offer is not yet a bid: the seat stays in WaitBid, so the
            // wait below goes on until a real bid arrives.
            s->HaveDealBlindNil = true;
            runner_.Start("TurnCards", TurnCards());
        };
        callbacks.onRedeal = [this, alive] {
            if (!alive.expired()) RestartRound();
        };
        co_await view_.ShowBidDialog(m, seat, advice, maxBid, std::move(callbacks));
        // The seat's state decides, not the dialog's end. An answer that HumanBid refuses leaves
        // the state alone, and the routine keeps waiting.
        co_await Engine::While([s] { return s->State == PlayerState::WaitBid; });
        co_await Engine::Seconds(kBidWait);
        co_return;
    }

    // Only computer seats at the multi-team table show the "bidding" text and pause for 1 to 3
    // seconds; on the ordinary table they bid without this delay.
    if (m.Multiplayer && !seat.IsMe) {
        ShowBidPop(seat, false, Text("bidding"), true);
        co_await Engine::Seconds(Platform::GeneralRandom().RangeFloat(1.f, 3.f));
    }
    if (seat.IsMe && Data::MatchSettings::Current().BlindNil() && !seat.HaveDealBlindNil) {
        // Autoplay answers the blind-nil offer with "see cards".
        seat.HaveDealBlindNil = true;
        runner_.Start("TurnCards", TurnCards());
    }
    // The human in autoplay bids what the advice recommends, as the bid dialog's countdown would; a
    // computer seat asks its decision point (the expert player in hard mode).
    if (flow_) flow_->BidTheAdvice(seat, seat.IsMe ? advice : Data::DecideBid(seat, advice, specify), maxBid);
    // Must follow the bid: with no text given, the pop is built from seat.RoundBid.
    ShowBidPop(seat, true, std::nullopt, true);
    co_await Engine::Seconds(kBidWait);
}

void GamePlay::HumanBid(Player& seat, int bid, bool blindNil) {
    // Only one answer per bidding turn, and only a bid the dialog can offer (the -1 of a redeal is dropped).
    if (_match == nullptr || !flow_ || seat.State != PlayerState::WaitBid || bid < 0 || bid > 13) return;
    flow_->Bid(seat, bid, blindNil);
    ShowBidPop(seat, true, std::nullopt, true);
}

// An explicit text wins. Otherwise the seat's recorded bid is shown: a bid of 4 fills the
// localized bid_pop pattern with 4, while a bid of 0 shows the fixed word NIL.
void GamePlay::ShowBidPop(Player& seat, bool playSound, const std::optional<std::string>& text, bool anim) {
    std::string shown;
    if (text)
        shown = *text;
    else if (seat.RoundBid != 0)
        shown = Quillmere::Localization::Format(Text("bid_pop"), seat.RoundBid);
    else
        shown = "NIL";
    view_.ShowBidPop(seat.PlayerIndex, shown, playSound, anim);
}

double GamePlay::DoBidFlyAnim(Player& seat) {
    const double d = view_.DoBidFlyAnim(seat.PlayerIndex);
    // The dots are updated as soon as the flight has been requested, not after it; the caller gets
    // the view's value back for its own timing.
    UpdateBidDots(seat);
    return d;
}

void GamePlay::UpdateBidDots(Player& seat, bool pop) {
    if (_match == nullptr) return;
    std::string text;
    // Relies on the order of the MatchState values: outside the tutorial the dots appear only in
    // states that come after WaitBid. A seat with 2 tricks and a bid of 4 reads "2 / 4".
    bool visible = _match->State > MatchState::WaitBid;
    if (TutorialRunning()) {
        visible = true;
        if (seat.IsMe) {
            // The tutorial shows the partnership's combined bid next to the human's own tricks:
            // with 2 tricks, a bid of 3 and a partner bid of 4, the numbers read "2 / 7". A
            // missing partner counts as 0.
            const int partnerBid = seat.Partner != nullptr ? seat.Partner->RoundBid : 0;
            text = Quillmere::Localization::Format("{0} {1} / {2}", Text("tutorial_tricks"), seat.RoundTricks,
                                                   seat.RoundBid + partnerBid);
        } else if (seat.IsPartner) {
            text = Text("partner");
        } else {
            return;  // the opponents' dots are left as they are
        }
    } else {
        text = std::to_string(seat.RoundTricks) + " / " + std::to_string(seat.RoundBid);
    }
    view_.UpdateBidDots(seat.PlayerIndex, text, visible, pop);
}

// ---------------------------------------------------------------------------------------------------------
// A turn
// ---------------------------------------------------------------------------------------------------------

void GamePlay::ToggleAvailableSuit(Player& seat, bool forceUnavailable, bool anim) {
    std::vector<int> playable;
    // The seat works out which cards are playable; the view is given only their indexes, the same
    // numbers it later reports for presses and taps.
    for (Poker* p : seat.ToggleAvailableSuit(forceUnavailable)) playable.push_back(p->Index);
    view_.ToggleAvailableSuit(seat.PlayerIndex, playable, forceUnavailable, anim);
}

Engine::Routine GamePlay::SeatPlayTrick(Player& seat) {
    Data::TeamMatch& m = *_match;
    // Set before the countdown starts and the cards become available, because the tap, drag, hint
    // and timeout handlers ignore a seat that is not in PlayTrick. The same state tells this
    // routine when the turn is over, whoever ended it.
    seat.State = PlayerState::PlayTrick;
    // The ordinary table marks the seat to act when the menu's turn marker is on.
    if (!m.Multiplayer && data_ != nullptr && data_->TurnMarker) view_.SetTurnMarker(seat.PlayerIndex, true);
    if (m.Multiplayer) {
        StartPlayCardCountdown(seat);
        if (!seat.IsMe) {
            // ⌈r⌉ × 0.5 s with r uniform in (2, 5): 1.5, 2 or 2.5 s.
            float r = 0.f;
            // A draw of exactly 2 is repeated because it would round to 2 and give only 1 second.
            // A draw of 2.3 rounds up to 3 and gives 1.5 seconds.
            do r = Platform::GeneralRandom().RangeFloat(2.f, 5.f);
            while (r <= 2.f);
            co_await Engine::Seconds(std::ceil(r) * 0.5);
        }
    }
    // The countdown runs during the pause above and may already have played for this seat; going
    // on would play a second card in the same turn.
    if (seat.State != PlayerState::PlayTrick) co_return;

    if (seat.IsMe) {
        ToggleAvailableSuit(seat, false, true);
        view_.ToggleHint(false);
        if (options_.autoplay) {
            co_await Engine::Seconds(options_.autoplayThink);
            // Checked again after the thinking time, since a tap or the countdown can have
            // finished the turn meanwhile.
            if (seat.State == PlayerState::PlayTrick) {
                Poker* card = Data::HintCard(seat);
                if (card == nullptr) {
                    // Without a card nothing else would end the turn, so the state is moved on
                    // here instead of leaving the wait below running.
                    seat.State = PlayerState::WaitPlayTrick;
                    co_return;
                }
                if (seat._hintPoker != nullptr) CancelHint();
                PutCard(seat, card, 0.f);
            }
        }
        co_await Engine::While([&seat] { return seat.State == PlayerState::PlayTrick; });
        // Waits at least a quarter of a second, or longer if the seat asks for it: a value of 0
        // gives 0.25 and a value of 1.2 gives 1.2.
        co_await Engine::Seconds(std::max(0.25f, seat._waitForSpadesBrokenTime));
        co_return;
    }

    Poker* card = Data::DecideCard(seat);
    if (card == nullptr) {
        Platform::LogError("GamePlay", "the advice gave no card for " + seat.ToString());
        seat.State = PlayerState::WaitPlayTrick;
        co_return;
    }
    // The routine lasts as long as PutCard reports, so whoever awaits the turn continues only
    // after that time.
    const float d = PutCard(seat, card, static_cast<float>(kComputerPlayDelay));
    co_await Engine::Seconds(d);
}

// Taps, autoplay, the countdown and the computer seats all play their card through here. It stops
// the seat's countdown and marker, lets the flow play the card and returns the flow's time in
// seconds. Without a card, match or flow it does nothing and returns 0.
float GamePlay::PutCard(Player& seat, Poker* card, float delay) {
    if (card == nullptr || _match == nullptr || !flow_) return 0.f;
    const int index = card->Index;
    // The clock is stopped before the card is played, so it cannot run out on a seat that has
    // already acted. Passing false leaves the countdown's display as it is.
    if (_match->Multiplayer) StopPlayCardCountdown(seat, false);
    view_.SetTurnMarker(seat.PlayerIndex, false);
    WaitPutCardTime = WaitPutCardTimeMax;
    const float d = flow_->PlayCard(seat, card, delay);
    if (seat.IsMe) view_.RemoveTip(kLeadCardTips);
    if (seat.IsMe) {
        // The rest of the hand can no longer be played; the hand goes back to its drawing order once the
        // card has landed.
        ToggleAvailableSuit(seat, true, true);
        runner_.Start("LowerHand", LowerHandLater(this, d));
    }
    view_.UpdateCardRegister(index);
    return d;
}

Engine::Routine GamePlay::LowerHandLater(GamePlay* self, double delay) {
    co_await Engine::Seconds(delay);
    self->view_.RaiseHumanHand(false);
}

// ---------------------------------------------------------------------------------------------------------
// Countdown (multi-team table)
// ---------------------------------------------------------------------------------------------------------

void GamePlay::StartPlayCardCountdown(Player& seat) {
    // The mask keeps the slot between 0 and 3, so an index of 4 would use slot 0.
    // StopPlayCardCountdown applies the same mask and therefore finds the same countdown.
    const int i = seat.PlayerIndex & 3;
    UICountdown& c = countdowns_[i];
    c.countdownText = [this, i](const std::string& text) { view_.ShowCountdown(i, true, text); };
    // Shows the full time at once, because the ticker waits a frame before its first update.
    view_.ShowCountdown(i, true, UICountdown::FormatTime(kCountdownTime));
    Player* s = &seat;
    // On timeout the callback checks the seat's state again, so a card played just before wins.
    // The last callback pauses the clock while the play screen is not the top scene.
    c.StartCountdown(
        kCountdownTime,
        [this, s] {
            // Time is up: the advice plays for the seat.
            if (_match == nullptr || s->State != PlayerState::PlayTrick) return;
            Poker* card = Data::HintCard(*s);
            if (card == nullptr) return;
            // If the hinted card is the one being played, only its glow goes, as PutCard moves the
            // card itself. A hint on another card of the human's is cancelled in full.
            if (s->_hintPoker == card) {
                view_.ClearHintGlow(card->Index);
                s->_hintPoker = nullptr;
            } else if (s->IsMe) {
                CancelHint();
            }
            PutCard(*s, card, 0.f);
        },
        {}, [this, i] { countdowns_[i].Pause = !view_.IsTopScene(); });
    const std::string name = "Countdown" + std::to_string(i);
    // An older ticker for this seat is stopped first; two of them would both advance the same
    // countdown and make it run at double speed.
    runner_.Stop(name);
    runner_.Start(name, CountdownTicker(this, i));
}

void GamePlay::StopPlayCardCountdown(Player& seat, bool clearDesk) {
    const int i = seat.PlayerIndex & 3;
    countdowns_[i].StopCountdown();
    if (clearDesk) view_.ShowCountdown(i, false, {});
}

Engine::Routine GamePlay::CountdownTicker(GamePlay* self, int seat) {
    while (self->countdowns_[seat].Running()) {
        co_await Engine::NextFrame();
        // Uses unscaled time, so a changed game speed does not shorten or stretch the seat's time.
        // The loop ends by itself once the countdown is no longer running.
        self->countdowns_[seat].Update(Engine::CurrentTime().unscaledDeltaTime);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The human's cards
// ---------------------------------------------------------------------------------------------------------

Poker* GamePlay::HumanCard(int card) const {
    // Looks only in the human's hand. The result is null when there is no match, no human seat or
    // no hand, or when the card is not in it, and callers treat that as nothing to do.
    Player* me = _match != nullptr ? _match->GetMe() : nullptr;
    if (me == nullptr || !me->HandPokers) return nullptr;
    Poker* found = nullptr;
    me->HandPokers->EachPoker([&](Poker* p) {
        if (p->Index == card) found = p;
    });
    return found;
}

void GamePlay::OnPokerClick(int card) {
    // Taps and drag releases both arrive here; releasedDragged_ tells them apart. Input outside
    // the human's own turn is dropped.
    if (_match == nullptr || _match->State != MatchState::PlayTrick) return;
    Player* me = _match->GetMe();
    if (me == nullptr || me->State != PlayerState::PlayTrick) return;
    Poker* poker = HumanCard(card);
    if (poker == nullptr) return;
    const bool dragged = releasedDragged_;
    releasedDragged_ = false;

    if (poker->Clickable) {
        // A dragged card is played only if it was released high enough. With the slot at 300 and a
        // margin of 100, a card at 180 returns to the hand and one at 200 is played. A plain tap
        // skips this test.
        if (dragged && view_.CardPosition(card).y < view_.TableSlotY() - kReleaseBelow) {
            // Not dragged far enough: the card goes back to its place in the hand.
            const double back = view_.ReturnToHand(card);
            // The hand is lowered only after the card's flight back has taken its time.
            runner_.Start("LowerHand", LowerHandLater(this, back));
            CancelHint();
            return;
        }
        if (me->_hintPoker == poker) {
            view_.ClearHintGlow(card);
            me->_hintPoker = nullptr;
        } else {
            CancelHint();
        }
        PutCard(*me, poker, 0.f);
        return;
    }

    // A card that may not be played shakes each time, but a tip is added only when none is showing
    // and no tutorial is running.
    view_.Shake(card);
    if (view_.TipShowing() || TutorialRunning()) return;
    Player* starter = _match->GetTrickStarter();
    // When the human leads, or no led card is on the table, there is no suit to follow, so the
    // refusal is explained by the spade rule. Otherwise the tip names the suit that was led.
    if (starter == me || starter == nullptr || starter->TableCard < 0) {
        view_.ShowTip("must_not_spade", {}, kTipTime);
    } else {
        // The led suit by its name in the player's language ("Club", "梅花").
        const std::string suit = Poker::PokerSuit::GetSuitString(Poker::GetSuit(starter->TableCard));
        view_.ShowTip("must_same_suit", {Text(suit)}, kTipTime);
    }
}

void GamePlay::Hint() {
    if (_match == nullptr || _match->State != MatchState::PlayTrick) return;
    view_.PlaySound("Hint");
    SeatHint();
}

void GamePlay::SeatHint() {
    Player* me = _match != nullptr ? _match->GetMe() : nullptr;
    if (me == nullptr || me->State != PlayerState::PlayTrick) return;
    Poker* card = Data::HintCard(*me);
    if (card == nullptr) return;
    // Asking again for the same card leaves the showing hint untouched instead of restarting it.
    if (me->_hintPoker == card) return;
    // Has to run before the new card is stored: CancelHint finds the old hint through _hintPoker
    // and then sets it to null.
    CancelHint();
    me->_hintPoker = card;
    view_.ShowHint(card->Index);
}

void GamePlay::CancelHint() {
    Player* me = _match != nullptr ? _match->GetMe() : nullptr;
    if (me == nullptr || me->_hintPoker == nullptr) return;
    view_.CancelHint(me->_hintPoker->Index);
    me->_hintPoker = nullptr;
}

void GamePlay::SetHintBtnActive(bool active) {
    view_.SetHintBtnActive(active);
}

void GamePlay::ToggleHint(bool mask) {
    view_.ToggleHint(mask);
}

// ---------------------------------------------------------------------------------------------------------
// Press, drag, release
// ---------------------------------------------------------------------------------------------------------

void GamePlay::OnCardPress(int card, Engine::Vec2 point) {
    Player* me = _match != nullptr ? _match->GetMe() : nullptr;
    // Reset before the checks, so a refused press leaves -1 and later drags are ignored. An
    // unplayable card is therefore never dragged, though its release still reaches OnPokerClick
    // and shakes it.
    pressed_ = -1;
    dragging_ = false;
    if (me == nullptr || me->State != PlayerState::PlayTrick) return;
    Poker* poker = HumanCard(card);
    if (poker == nullptr || !poker->Clickable) return;
    pressed_ = card;
    pressPoint_ = point;
}

void GamePlay::OnCardDrag(int card, Engine::Vec2 point) {
    Player* me = _match != nullptr ? _match->GetMe() : nullptr;
    if (pressed_ != card || me == nullptr || me->State != PlayerState::PlayTrick) return;
    if (!dragging_) {
        const float dx = point.x - pressPoint_.x;
        const float dy = point.y - pressPoint_.y;
        // Measured from the press point, not from the last move: 3 across and 4 up count as 5. Up
        // to kDragStart the gesture remains a tap and the card does not move.
        if (std::sqrt(dx * dx + dy * dy) <= kDragStart) return;
        dragging_ = true;
        dragStart_ = Now();
        view_.RaiseHumanHand(true);
    }
    view_.MoveCardTo(card, point);
    // The slot starts pulsing once per drag, on the ordinary table only, after the drag has lasted
    // longer than the configured interval. _match cannot be null here, since me was obtained from
    // it.
    if (!pulsing_ && !_match->Multiplayer &&
        Now() - dragStart_ > Data::GamePlayConfig::Load().DeskHintInterval) {
        pulsing_ = true;
        view_.SetSlotPulse(true);
    }
}

void GamePlay::OnCardRelease(int card, Engine::Vec2 point) {
    // Worked out before the fields it depends on are reset; OnPokerClick reads it to choose
    // between the tap and the drag rules.
    releasedDragged_ = dragging_ && pressed_ == card;
    releasePoint_ = point;
    pressed_ = -1;
    dragging_ = false;
    if (pulsing_) {
        pulsing_ = false;
        view_.SetSlotPulse(false);
    }
    OnPokerClick(card);
    // Cleared again because OnPokerClick can return before it uses the flag, which would make a
    // later tap look like a drag.
    releasedDragged_ = false;
}

void GamePlay::OnBackgroundClick() {
    CancelHint();
}

void GamePlay::OnFocusLost() {
    // An interrupted drag plays nothing: the card returns to the hand, which is lowered at once,
    // and the hint is dropped. With pressed_ back at -1, further drag events are ignored until a
    // new press.
    if (dragging_ && pressed_ >= 0) {
        view_.ReturnToHand(pressed_);
        view_.RaiseHumanHand(false);
        Player* me = _match != nullptr ? _match->GetMe() : nullptr;
        if (me != nullptr && me->_hintPoker != nullptr) {
            view_.ClearHintGlow(me->_hintPoker->Index);
            me->_hintPoker = nullptr;
        }
    }
    // Outside the drag check, so the pulse is stopped whenever it is on.
    if (pulsing_) view_.SetSlotPulse(false);
    pulsing_ = false;
    pressed_ = -1;
    dragging_ = false;
}

}  // namespace Spades::Misc
