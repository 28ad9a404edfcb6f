/*
 * Reads the two advertisement configurations and decides, from a snapshot of facts, whether an
 * interstitial, a banner or the consent form may appear. A malformed JSON text is refused whole,
 * with a reason, while the CSV reader accepts any text and turns bad numbers into 0. The decisions
 * store nothing, so counts and spacing are only as current as the facts passed in.
 */
#include "ads/AdPolicy.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "platform/Clock.h"

namespace Spades {
namespace {

// An absent key and a failure both leave `out` untouched; only the return value tells them apart.
bool ReadInt(const nlohmann::json& object, const char* key, int& out, std::string* error) {
    auto it = object.find(key);
    if (it == object.end()) return true;  // absent members keep their defaults
    if (!it->is_number_integer()) {
        if (error) *error = std::string("\"") + key + "\" is not a whole number";
        return false;
    }
    const auto value = it->get<int64_t>();
    if (value < INT32_MIN || value > INT32_MAX) {
        if (error) *error = std::string("\"") + key + "\" is out of range";
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// Trims blanks and the '\r' of a Windows line end, then requires the number to fill the rest: "
// 12\r" gives 12, while "12a", an empty text or a number too large for int gives 0.
int WholeNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return 0;  // unparsable counts as 0
    return value;
}

}  // namespace

std::optional<InterstitialConfig> InterstitialConfig::Parse(std::string_view text, std::string* error) {
    nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) {
        if (error) *error = "not a JSON object";
        return std::nullopt;
    }
    InterstitialConfig config;
    // The unused members are checked too, so a quoted number in countLimt refuses the whole file.
    if (!ReadInt(json, "memoryRestrict", config.memoryRestrict, error) ||
        !ReadInt(json, "firstTime_match", config.firstTime_match, error) ||
        !ReadInt(json, "firstTime_round", config.firstTime_round, error) ||
        !ReadInt(json, "countLimt", config.countLimt, error))
        return std::nullopt;
    if (auto it = json.find("timing"); it != json.end()) {
        if (!it->is_array()) {
            if (error) *error = "\"timing\" is not a list";
            return std::nullopt;
        }
        for (const auto& entry : *it) {
            if (!entry.is_object()) {
                if (error) *error = "an entry of \"timing\" is not an object";
                return std::nullopt;
            }
            Timing timing;
            if (!ReadInt(entry, "count", timing.count, error) ||
                !ReadInt(entry, "interval", timing.interval, error))
                return std::nullopt;
            config.timing.push_back(timing);
        }
    }
    return config;
}

// Nothing is sorted, so the entries must stand in rising order of count. With (0, 60) then (3,
// 120), shown = 2 gives 60 and shown = 5 gives 120.
std::optional<int> InterstitialConfig::IntervalFor(int shown) const {
    // From the last entry towards the first: the first whose count has been reached.
    for (auto it = timing.rbegin(); it != timing.rend(); ++it)
        if (it->count <= shown) return it->interval;
    return std::nullopt;
}

BannerConfig BannerConfig::Parse(std::string_view text) {
    BannerConfig config;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        // The second comma-separated field, split at '-'.
        std::string_view field;
        if (size_t comma = line.find(','); comma != std::string_view::npos) {
            field = line.substr(comma + 1);
            if (size_t next = field.find(','); next != std::string_view::npos) field = field.substr(0, next);
        }
        // Without a dash `r` stays empty: "x,5" becomes (5, 0) and "x,3-2,y" becomes (3, 2). A
        // line without a comma still adds a pair, (0, 0).
        std::string_view m = field, r;
        if (size_t dash = field.find('-'); dash != std::string_view::npos) {
            m = field.substr(0, dash);
            r = field.substr(dash + 1);
        }
        config.pairs.emplace_back(WholeNumber(m), WholeNumber(r));
        if (end == text.size()) break;
    }
    return config;
}

std::optional<std::pair<int, int>> BannerConfig::First() const {
    if (pairs.empty()) return std::nullopt;
    return pairs.front();
}

bool ShouldPopInterstitial(const InterstitialConfig* config, const AdFacts& facts) {
    if (config == nullptr) return false;
    const int T = facts.totalMatch;
    const int F = config->firstTime_match;
    const int FR = config->firstTime_round;
    // With F = 2 and FR = 3, match count 2 qualifies from round 3 on, whatever the record type;
    // from count 3 on any round qualifies, but only in a partnership game.
    const bool eligible = (facts.partnershipGame && T > F) || (T == F && facts.round >= FR);
    if (!eligible) return false;
    if (T == F && facts.round == FR) return true;  // the very first one, without spacing
    const std::optional<int> interval = config->IntervalFor(facts.interstitialsShown);
    if (!interval) return false;
    // The interval is widened before the multiplication because seconds turned into ticks can
    // exceed an int.
    return facts.now - facts.lastInterstitial >= int64_t(*interval) * Platform::TicksPerSecond;
}

bool ShouldPopBanner(const BannerConfig& config, const AdFacts& facts) {
    const auto pair = config.First();
    if (!pair) return false;
    const auto [M, R] = *pair;
    const int T = facts.totalMatch;
    // For the pair (1, 2), a count of 2 or more needs only a partnership game, a count of 1 needs
    // round 2 in an unfinished match, and a count of 0 never passes.
    if (facts.partnershipGame && M < T) return true;
    if (T != M) return false;
    return facts.round >= R && facts.state != Data::MatchState::MatchOver;
}

bool FistTimeGDPR(const AdFacts& facts) {
    const int T = facts.totalMatch;
    // Same rule as the banner's with the fixed pair (0, 2), so it needs no configuration.
    return (facts.partnershipGame && T > 0) ||
           (T == 0 && facts.round >= 2 && facts.state != Data::MatchState::MatchOver);
}

}  // namespace Spades
