#pragma once
// Helpers of the computer-player tests: cards by name, hands from card indices, a partnership table
// whose seats, tricks and remaining cards a test sets up directly, and a capture of the "Hint" lines.
#include <algorithm>
#include <array>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "rules/HandPokers.h"
#include "rules/Match.h"
#include "rules/Player.h"
#include "rules/Team.h"
#include "rules/TeamMatch.h"

namespace AiTest {

using namespace Spades::Data;

// "SA" (ace of spades), "H10", "C2", "DK" -> card index.
inline int Idx(const std::string& name) {
    if (name.size() < 2) throw std::invalid_argument("card name " + name);
    int suit = 0;
    switch (name[0]) {
        case 'S':
            suit = 1;
            break;
        case 'H':
            suit = 2;
            break;
        case 'C':
            suit = 3;
            break;
        case 'D':
            suit = 4;
            break;
        default:
            throw std::invalid_argument("card name " + name);
    }
    const std::string rank = name.substr(1);
    int number = 0;
    if (rank == "J")
        number = 10;
    else if (rank == "Q")
        number = 11;
    else if (rank == "K")
        number = 12;
    else if (rank == "A")
        number = 13;
    else
        number = std::stoi(rank) - 1;
    if (number < 1 || number > 13) throw std::invalid_argument("card name " + name);
    return Poker::GetIndex(suit, number);
}

// "SA H10 C2" -> indices.
inline std::vector<int> Cards(const std::string& names) {
    std::vector<int> out;
    std::istringstream in(names);
    std::string n;
    while (in >> n) out.push_back(Idx(n));
    return out;
}

inline std::string Name(const Poker* p) {
    return p != nullptr ? p->ToString() : std::string("none");
}

inline std::unique_ptr<HandPokers> MakeHand(const std::vector<int>& cards, bool desc = true,
                                            Player* owner = nullptr) {
    std::vector<std::unique_ptr<Poker>> pokers;
    for (int c : cards) pokers.push_back(std::make_unique<Poker>(c, owner, owner ? owner->PlayerIndex : -1));
    return std::make_unique<HandPokers>(std::move(pokers), desc);
}
inline std::unique_ptr<HandPokers> MakeHand(const std::string& names, bool desc = true) {
    return MakeHand(Cards(names), desc);
}

// Visit-order names of a hand.
inline std::string Walk(const HandPokers& hand) {
    std::string out;
    hand.EachPoker([&](Poker* p) { out += (out.empty() ? "" : " ") + p->ToString(); });
    return out;
}

// Every "Hint" line while alive.
class HintCapture {
  public:
    HintCapture()
        : listener_([this](const Platform::LogRecord& r) {
              if (r.tag == "Hint") lines.emplace_back(r.message);
          }) {}
    std::vector<std::string> lines;
    std::string Last() const { return lines.empty() ? std::string() : lines.back(); }

  private:
    Platform::ScopedLogListener listener_;
};

// A partnership table: seat 0 the human, seat 2 the partner. Every seat bids 3 unless told otherwise and
// is in WaitPlayTrick; remaining cards are every card not on the table and not listed as played.
class Table {
  public:
    Table() {
        for (int i = 0; i < 4; ++i)
            seats[i] =
                std::make_unique<Player>("P" + std::to_string(i), "Player" + std::to_string(i), "", i == 0);
        match.PlayerJoin({seats[0].get(), seats[1].get(), seats[2].get(), seats[3].get()});
        for (auto& s : seats) {
            s->RecordOthers();
            s->State = PlayerState::WaitPlayTrick;
            s->RoundBid = 3;
            s->HaveBid = true;
        }
        Refresh();
    }

    Player& Seat(int i) { return *seats[static_cast<size_t>(i)]; }

    void Hand(int seat, const std::string& names) {
        Player& p = Seat(seat);
        p.HandCards = Cards(names);
        p.HandPokers.reset();
        p.OrderCards(false, true);
    }
    void Bid(int seat, int bid, bool nilBroken = false) {
        Seat(seat).RoundBid = bid;
        Seat(seat).NilBroken = nilBroken;
    }
    void RunOut(int seat, std::vector<int> suits) { Seat(seat).RunOutSuits = std::move(suits); }
    // Cards played in earlier tricks of this round.
    void Played(const std::string& names) {
        for (int c : Cards(names)) played_.push_back(c);
        Refresh();
    }
    // The current trick: `starter` led, the cards follow in turn order.
    void Trick(int starter, const std::string& names) {
        starter_ = starter;
        for (auto& s : seats) {
            s->TableCard = -1;
            s->TablePoker.reset();
        }
        int seat = starter;
        for (int c : Cards(names)) {
            Player& p = Seat(seat);
            p.TableCard = c;
            p.TablePoker = std::make_unique<Poker>(c, &p, p.PlayerIndex);
            if (Poker::IsSpade(c)) match.SpadesBroken = true;
            seat = (seat + 1) % 4;
        }
        match.TrickStarter = Seat(starter).PlayerId;
        Refresh();
    }
    void Refresh() {
        match.RemainingCards.clear();
        for (int c = 0; c < 52; ++c) {
            bool gone = std::find(played_.begin(), played_.end(), c) != played_.end();
            for (auto& s : seats)
                if (s->TableCard == c) gone = true;
            if (!gone) match.RemainingCards.push_back(c);
        }
        match.RebuildRemainingCardsGroupBySuit();
    }
    Poker* Hint(int seat, bool spadesBroken) {
        Player& p = Seat(seat);
        return p.HandPokers->Hint(p, &Seat(starter_), spadesBroken, &match, false);
    }
    Poker* Hint(int seat) { return Hint(seat, match.SpadesBroken); }

    TeamMatch match;
    std::array<std::unique_ptr<Player>, 4> seats;

  private:
    std::vector<int> played_;
    int starter_ = 0;
};

}  // namespace AiTest
