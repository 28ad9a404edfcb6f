// Fuzzes the reader of the saved-state document and the load steps after it: any stored text must either
// be refused as no JSON object or load into a document that writes out again and reads back to the same
// text; after the load checks every played record has four seats, and its match (whatever the seat count
// or the numbers of the text were) resumes and plays on to its end without fault. Rounds after the first
// must each play thirteen tricks, and a round cap ends matches that take too long.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ai/HeadlessMatch.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "save/DocumentCheck.h"
#include "save/DocumentJson.h"
#include "save/GameData.h"
#include "save/Resume.h"

using namespace Spades::Data;

namespace {

constexpr int kRoundCap = 60;
constexpr int kStepCap = 20000;

// Every round after the first (which may have been resumed in its middle) plays all thirteen tricks.
class RoundWatch : public MatchFlowListener {
  public:
    void OnTrickWon(MatchFlow& /*flow*/, int /*trick*/, Player& /*winner*/) override { ++tricks_; }
    void OnRoundScored(MatchFlow& /*flow*/, TeamRoundResult& /*result*/) override {
        if (rounds_ > 0 && tricks_ != 13) std::abort();
        ++rounds_;
        tricks_ = 0;
    }
    int Rounds() const { return rounds_; }

  private:
    int rounds_ = 0;
    int tricks_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Platform::ScopedLogListener quiet([](const Platform::LogRecord&) {});
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<GameData> d;
    try {
        d = Document::Read(text);
    } catch (const Document::ParseError&) {
        return 0;
    }
    // Writing and reading again gives the same document.
    const std::string once = d->ToString();
    std::unique_ptr<GameData> again = Document::Read(once);
    if (again->ToString() != once) std::abort();

    // The load checks, then the load steps of the partnership record, as the game runs them.
    MendDocument(*d);
    for (TeamGame* g : {d->teamGame(), d->multiTeamGameRecord()})
        if (g != nullptr && !g->Id.empty() && g->Players.size() != 4) std::abort();
    if (d->MatchPoint != 250 && d->MatchPoint != 500) std::abort();

    TeamGame* g = d->teamGame();
    if (g == nullptr || g->Id.empty()) return 0;
    TeamMatch* m = g->GetMatch();
    if (m->State != MatchState::NewMatch || !m->Teams.empty()) m->RestoreData(g->Players);
    if (CheckRestoredMatch(*m)) {
        g->NewMatch();
        m = g->GetMatch();
    }
    Platform::SeedAllRandom(1);
    HeadlessMatch driver(*m, g->PlayerList());
    RoundWatch watch;
    driver.AddListener(&watch);
    if (m->State != MatchState::NewMatch) driver.Restore();
    for (int step = 0; step < kStepCap && watch.Rounds() < kRoundCap && driver.Step(); ++step) {
    }
    // A match with four seats that was not cut short by the caps has ended.
    if (watch.Rounds() < kRoundCap && m->State != MatchState::MatchOver && m->State != MatchState::NewMatch)
        std::abort();
    return 0;
}
