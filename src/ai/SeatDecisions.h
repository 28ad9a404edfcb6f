#pragma once
// The decision points of a computer seat, for the drivers: the seat's bid and its card come from the
// seat's brain (SeatBrain) when it has one - the expert player in hard mode, for example - and otherwise
// from the rule lists; either way the seat keeps the reason for the table's "why" panel.
#include <cstdint>
#include <memory>

#include "ai/ExpertPlayer.h"
#include "rules/SeatBrain.h"

namespace Spades::Data {

class Player;
class Poker;

// The card `seat` plays now: its brain's choice, or the rule lists' (HintCard). Records the reason in
// seat.CardReasons. nullptr only for a seat without cards.
Poker* DecideCard(Player& seat);
// The bid `seat` makes: `advice` (the rule lists' bid, HintBidV2) unless the seat has a brain and the
// bid is not a predetermined one (`specify`). Records the reason in seat.BidReason.
int DecideBid(Player& seat, int advice, bool specify);

}  // namespace Spades::Data

namespace Spades::Ai {

// The expert player behind the seat interface: it reads the seat's view of its match and answers with a
// card object of the seat's hand.
class ExpertBrain : public Data::SeatBrain {
  public:
    explicit ExpertBrain(uint64_t seed = 0x5eed, ExpertOptions options = {}) : player_(seed, options) {}
    int Bid(Data::Player& seat, int advice, Data::SeatReason& why) override;
    Data::Poker* Card(Data::Player& seat, Data::SeatReason& why) override;
    ExpertPlayer& Player() { return player_; }

  private:
    ExpertPlayer player_;
};

// The brain a seat gets from the game's settings when none is set on it: the expert for an opponent in
// a hard-mode match ("Hard"), and for the human's partner when the expert-partner setting is on;
// nullptr (the rule lists) otherwise, and always in the teaching round.
Data::SeatBrain* DefaultBrainFor(const Data::Player& seat);

}  // namespace Spades::Ai
