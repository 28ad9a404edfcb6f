#pragma once
// A partnership match with four seats and pinned settings, for the rules tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Random.h"
#include "rules/HandPokers.h"
#include "rules/MatchSettings.h"
#include "rules/TeamMatch.h"

namespace Spades::Data::Testing {

// Captures log lines of one tag.
class LogCapture {
  public:
    explicit LogCapture(std::string tag)
        : tag_(std::move(tag)), listener_([this](const Platform::LogRecord& r) {
              if (r.tag == tag_) lines.emplace_back(r.message);
          }) {}
    std::vector<std::string> lines;

  private:
    std::string tag_;
    Platform::ScopedLogListener listener_;
};

class MatchFixture : public ::testing::Test {
  protected:
    PlainMatchSettings settings;
    std::unique_ptr<ScopedMatchSettings> installed;
    std::vector<std::unique_ptr<Player>> seats;
    std::unique_ptr<TeamMatch> match;

    void SetUp() override {
        settings.tutorialRound = 9999;
        installed = std::make_unique<ScopedMatchSettings>(settings);
        Platform::SeedAllRandom(12345);
        seats.push_back(std::make_unique<Player>("me", "Me", "2", true));
        for (int i = 1; i <= 3; ++i)
            seats.push_back(
                std::make_unique<Player>("p" + std::to_string(i), "Player" + std::to_string(i), "", false));
        match = std::make_unique<TeamMatch>();
    }

    std::vector<Player*> Seats() const {
        std::vector<Player*> out;
        for (auto& s : seats) out.push_back(s.get());
        return out;
    }

    // NewMatch + PlayerJoin + links, as the driver does before the first round.
    void Seat() {
        match->NewMatch();
        match->PlayerJoin(Seats());
        for (Player* p : match->Players) p->RecordOthers();
    }

    // Gives seat `s` exactly these cards as its hand (card objects made), for trick tests.
    void GiveHand(int s, const std::vector<int>& cards) {
        Player* p = match->Players[s];
        p->HandCards = cards;
        p->HandPokers.reset();
        p->OrderCards(true, true);
        for (int c : cards) {
            match->RemainingCards.push_back(c);
        }
        match->RebuildRemainingCardsGroupBySuit();
    }

    Poker* CardOf(int s, int index) {
        Player* p = match->Players[s];
        for (int suit = 1; suit <= 4; ++suit)
            for (Poker* c : p->HandPokers->Pokers[suit])
                if (c->Index == index) return c;
        return nullptr;
    }

    // Seat s plays card `index` (must be in its hand).
    float Play(int s, int index, float delay = 0.f) {
        Poker* c = CardOf(s, index);
        EXPECT_NE(c, nullptr) << "seat " << s << " does not hold " << index;
        return match->Players[s]->PutCard(c, delay);
    }

    void EndTrick() {
        match->EachPlayer([](Player* p) { p->TrickOver(); });
        match->TrickOver();
        match->ClearTrick();
    }
};

}  // namespace Spades::Data::Testing
