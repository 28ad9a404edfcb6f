#pragma once
// When an advertisement may appear: the interstitial between rounds, the banner, and the consent form.
//
// The decisions are pure functions of the facts of the moment (AdFacts: the current record, the match
// counter, the round, the counters of shown interstitials and the clock) and of the two configuration
// files, so that every edge of the rules can be tested without a document or an ad network:
//   - "Configs/ads_interstitial_config.json": from which finished match and round interstitials may
//     appear, and their minimum spacing, growing with the number already shown;
//   - "Configs/ads_banner_config.csv": the second field of the first line, "M-R", gives the finished match
//     and the round from which banners may appear.
// The wrappers (AdmobInterstitialAd::ShouldPopInterstitial and friends) read the facts from the saved
// document and the configuration once per run.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/MatchState.h"

namespace Spades {

struct Timing {
    int count = 0;     // from this many interstitials shown...
    int interval = 0;  // ...at least this many seconds between two of them
};

struct InterstitialConfig {
    static constexpr const char* kAddress = "Configs/ads_interstitial_config.json";
    int memoryRestrict = 0;  // in the file, not used
    int firstTime_match = 0;
    int firstTime_round = 0;
    int countLimt = 0;  // in the file, not used
    std::vector<Timing> timing;

    // Absent (with the reason in `error`) when the text is not a JSON object of that shape.
    static std::optional<InterstitialConfig> Parse(std::string_view text, std::string* error = nullptr);
    // The spacing in seconds after `shown` interstitials: the last entry whose count is at most `shown`;
    // absent when no entry is (an empty table, or one that does not start at 0).
    std::optional<int> IntervalFor(int shown) const;
};

struct BannerConfig {
    static constexpr const char* kAddress = "Configs/ads_banner_config.csv";
    // The pairs "M-R" of every non-empty line; only the first one is used.
    std::vector<std::pair<int, int>> pairs;

    static BannerConfig Parse(std::string_view text);
    // The first pair; absent when the file was missing or had no line.
    std::optional<std::pair<int, int>> First() const;
};

// What the decisions look at.
struct AdFacts {
    bool partnershipGame = false;  // the current record is a partnership record (any of them)
    int totalMatch = 0;            // finished partnership matches outside the tutorial
    int round = 0;                 // the current match's round
    Data::MatchState state = Data::MatchState::NewMatch;
    int interstitialsShown = 0;    // interstitialAdPlayedCount
    int64_t lastInterstitial = 0;  // lastInterstitialAdTime, UTC ticks
    int64_t now = 0;               // UTC ticks
};

// No configuration: no interstitial.
bool ShouldPopInterstitial(const InterstitialConfig* config, const AdFacts& facts);
// No configuration line: no banner.
bool ShouldPopBanner(const BannerConfig& config, const AdFacts& facts);
bool FistTimeGDPR(const AdFacts& facts);

}  // namespace Spades
