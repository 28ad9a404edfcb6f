#pragma once
// The human's bidding sequence on a play screen.
//
// ShowBidDialog waits until the play screen is the top screen; then, when blind nil is offered this round
// (the option on, the seat not yet offered), it pops up the offer over the face-down cards; otherwise (or
// after "see cards" / "turn off") it opens the variant's bid dialog above the table. What the human chose
// goes to the callbacks: onBid(0..13, false) from the dialog, onBid(0, true) for blind nil,
// onBlindNilAnswered after any answer of the offer (the driver turns the cards face up), onRedeal when a
// redeal was earned. The dialog's -1 of a redeal never reaches onBid.
#include <functional>

#include "engine/Routine.h"
#include "play/TableView.h"

namespace Spades::Scenes {
class PlayScene;
}

namespace Spades::Misc {

// PlayScene.ShowBidDialog. The routine ends once the dialog is up (or the offer answered with blind nil);
// the answer comes through the callbacks.
Engine::Routine ShowBidDialog(Scenes::PlayScene& scene, Data::Match& match, Data::Player& human,
                              int recommendBid, int maxBid, BidDialogCallbacks callbacks);

// Opens the variant's dialog at once (no blind-nil offer): load, lift the table parts, start it with the
// filtered callback, make the menu and new-game buttons tappable. False when no dialog could be made.
bool OpenBidDialog(Scenes::PlayScene& scene, Data::Match& match, Data::Player& human, int recommendBid,
                   int maxBid, BidDialogCallbacks callbacks);

}  // namespace Spades::Misc
