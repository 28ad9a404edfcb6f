// Fuzzes the reader of the saved-state document: any stored text must either be refused as no JSON
// object or load into a document that writes out again and reads back to the same text; a saved match
// that passes the load check must resume and play on without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ai/HeadlessMatch.h"
#include "platform/Random.h"
#include "save/DocumentJson.h"
#include "save/GameData.h"
#include "save/Resume.h"

using namespace Spades::Data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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

    // The load steps of the partnership record, then the driver on a match that passed the check.
    TeamGame* g = d->teamGame();
    if (g == nullptr || g->Id.empty()) return 0;
    TeamMatch* m = g->ExistingMatch();
    if (m == nullptr) return 0;
    m->RestoreData(g->Players);
    if (CheckRestoredMatch(*m)) return 0;
    if (g->Players.size() != 4) return 0;
    Platform::SeedAllRandom(1);
    HeadlessMatch driver(*m, g->PlayerList());
    if (m->State != MatchState::NewMatch) driver.Restore();
    for (int step = 0; step < 400 && driver.Step(); ++step) {
    }
    return 0;
}
