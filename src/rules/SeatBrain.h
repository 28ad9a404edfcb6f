#pragma once
// SeatBrain: who decides for a computer seat. The drivers (the table and the headless one) ask the seat's
// decision points - its bid and its card - and those go to the seat's brain when it has one, else to the
// computer players' rule lists. A brain may also say why it chose (SeatReason), which the seat keeps for
// the table's "why" panel.
#include <array>

namespace Spades::Data {

class Player;
class Poker;

// Why a seat chose its bid or card: a translation key and the values its sentence names (filled by the
// computer players' reason formatter when shown). Plain values, so recording one costs next to nothing.
struct SeatReason {
    const char* key = nullptr;   // static text; nullptr = no reason recorded, or see `rule`
    const char* rule = nullptr;  // the rule lists' message template that decided (its key is looked up
                                 // only when the reason is shown)
    int subject = -1;            // the card index, or the bid
    bool subjectIsBid = false;
    std::array<int, 2> cards{-1, -1};
    std::array<double, 3> values{};

    bool Empty() const { return key == nullptr && rule == nullptr; }
};

class SeatBrain {
  public:
    virtual ~SeatBrain() = default;
    // The seat's bid 0..13 (`advice` is the rule lists' bid); sets `why`.
    virtual int Bid(Player& seat, int advice, SeatReason& why) = 0;
    // A card object of the seat's hand that it may play now, or nullptr to leave it to the rule lists.
    virtual Poker* Card(Player& seat, SeatReason& why) = 0;
};

}  // namespace Spades::Data
