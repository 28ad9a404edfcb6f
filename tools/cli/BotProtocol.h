#pragma once
// The outside-bot protocol of spades-cli: JSON Lines, one line each way per decision.
//
// The game sends the seat's view (everything that seat knows, nothing more) as one JSON object:
//   {"type": "bid" | "play",
//    "seat": 0..3,                    partner = seat ^ 2; seats 0 and 2 are one side, 1 and 3 the other
//    "hand": [card, ...],             card = index 0..51: suit = index / 13 (0 spades, 1 hearts, 2 clubs,
//                                     3 diamonds), rank = index % 13 (0 is the two, 12 the ace)
//    "legal": [card, ...],            the cards the seat may play now ("play" only; empty for "bid")
//    "leader": seat,                  the seat that leads the current trick
//    "trick": [card, ...],            the current trick's cards in playing order, from the leader
//    "tricks_done": n,                tricks completed this round
//    "played": [[card, ...] x 4],     cards each seat has played this round (current trick included)
//    "bids": [b x 4],                 -1 not yet bid, 0 nil
//    "blind_nil": [bool x 4],
//    "tricks": [n x 4],               tricks taken this round
//    "voids": [[slot, ...] x 4],      suits (0..3 as above) each seat has shown out of this round
//    "spades_broken": bool,
//    "scores": [us0, us1],            match scores of side 0 (seats 0, 2) and side 1 (seats 1, 3)
//    "bags": [b0, b1],                bags carried from earlier rounds
//    "match_point": 250 | 500, "sandbag": bool, "nil_value": 50 | 100}
// and reads one JSON object back: {"bid": 0..13} for "bid", {"card": index} for "play"; a "why" string
// may be added and is shown as the reason. Anything else is an error that stops the game with a message.
#include <optional>
#include <string>

#include "ai/SeatView.h"

namespace SpadesCli {

// The request line for a view (no newline at the end).
std::string ViewToLine(const Spades::Ai::SeatView& view);
// Parses a request line; nullopt with `error` set when it is not a valid view.
std::optional<Spades::Ai::SeatView> ViewFromLine(const std::string& line, std::string& error);

struct BotAnswer {
    int value = -1;
    std::string why;
};
// Parses an answer line for a request of the given kind; nullopt with `error` set when it is not one.
std::optional<BotAnswer> AnswerFromLine(const std::string& line, bool bid, std::string& error);

// A bot program started with /bin/sh -c `command`, its stdin and stdout connected to pipes.
class BotProcess {
  public:
    explicit BotProcess(std::string command);
    ~BotProcess();
    BotProcess(const BotProcess&) = delete;
    BotProcess& operator=(const BotProcess&) = delete;

    bool Start(std::string& error);
    // Sends one line and reads one line back; false with `error` set when the bot is gone.
    bool Ask(const std::string& line, std::string& answer, std::string& error);
    const std::string& Command() const { return command_; }

  private:
    std::string command_;
    int pid_ = -1;
    int toBot_ = -1;
    int fromBot_ = -1;
    std::string buffer_;
};

}  // namespace SpadesCli
