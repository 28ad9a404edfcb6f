#pragma once
// Playing the partnership table as a player does, for the tests that drive the composed game by taps:
// the table's match, whether the human is to play, and a tap on the human's first playable card.
#include <vector>

#include "play/GamePlay.h"
#include "play/dialogs/BidDialog.h"
#include "play/table/PlayScene.h"
#include "play/table/PokerView.h"
#include "rules/HandPokers.h"
#include "support/ScreenHarness.h"

namespace TestHarness {

// The match of the open play screen (nullptr when none is open or it has no match yet).
inline Spades::Data::TeamMatch* TableMatch() {
    Spades::Scenes::PlayScene* table = Spades::Scenes::PlayScene::Instance;
    Spades::Misc::GamePlay* driver = table ? table->Driver() : nullptr;
    return driver ? driver->Match() : nullptr;
}

// The open bid dialog (one that is closing does not count), or nullptr.
inline Spades::Misc::BidDialog* OpenBidDialog(Engine::App& app) {
    std::vector<Spades::Misc::BidDialog*> found;
    app.Root().GetComponentsInChildren(found);
    for (auto* d : found)
        if (!d->GetNode().IsDestroying()) return d;
    return nullptr;
}

// Whether the human is to play a card of the trick.
inline bool HumansTurn() {
    const Spades::Data::TeamMatch* m = TableMatch();
    return m && m->State == Spades::Data::MatchState::PlayTrick &&
           m->GetMe()->State == Spades::Data::PlayerState::PlayTrick;
}

// Taps the human's first playable card where it shows (its left strip); false when none is playable.
inline bool TapFirstPlayableCard(ScreenHarness& h) {
    Spades::Data::TeamMatch* m = TableMatch();
    Spades::Scenes::PlayScene* table = Spades::Scenes::PlayScene::Instance;
    if (!m || !table) return false;
    std::vector<Spades::Misc::PokerView*> cards;
    table->GetNode().GetComponentsInChildren(cards);
    Spades::Misc::PokerView* pick = nullptr;
    for (auto* v : cards)
        m->GetMe()->HandPokers->EachPoker([&](Spades::Data::Poker* p) {
            if (p->Index == v->CardIndex && p->Clickable) pick = v;
        });
    if (!pick) return false;
    const Engine::Node& n = pick->GetNode();
    const Engine::Rect r = n.LocalRect();
    h.TapAt(n.LocalToWorld({r.x + r.w * 0.12f, r.y + r.h * 0.5f}));
    return true;
}

}  // namespace TestHarness
