#pragma once
// The expert player in the seats of a headless session, for `play --hard` (the two opponents) and
// `play --expert-partner` (the human's partner). The seats get their brains for the lifetime of this
// object and lose them again when it goes.
#include <cstdint>
#include <memory>
#include <vector>

#include "ai/SeatDecisions.h"
#include "rules/Player.h"

namespace SpadesCli {

class ExpertSeats {
  public:
    ExpertSeats(const std::vector<Spades::Data::Player*>& seats, bool opponents, bool partner,
                uint64_t seed) {
        for (Spades::Data::Player* seat : seats) {
            const bool expert = seat->IsPartner ? partner : (!seat->IsMe && opponents);
            if (!expert) continue;
            brains_.push_back(std::make_unique<Spades::Ai::ExpertBrain>(seed * 4 + brains_.size()));
            seat->Brain = brains_.back().get();
            seats_.push_back(seat);
        }
    }
    ~ExpertSeats() {
        for (Spades::Data::Player* seat : seats_) seat->Brain = nullptr;
    }
    ExpertSeats(const ExpertSeats&) = delete;
    ExpertSeats& operator=(const ExpertSeats&) = delete;

  private:
    std::vector<std::unique_ptr<Spades::Ai::ExpertBrain>> brains_;
    std::vector<Spades::Data::Player*> seats_;
};

}  // namespace SpadesCli
