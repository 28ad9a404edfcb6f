// The predetermined-deal text:
//   lines that are empty or begin with "#" are dropped first; then
//   lines 1,3,5,7  the 13 card indices of seats 0..3, separated by one or more spaces
//   lines 2,4,6,8  the bid of seats 0..3 (-1 leaves it to the advice)
//   line 9         optional first leader's seat, read only when there are exactly 9 lines
#include <charconv>
#include <string>

#include "platform/Log.h"
#include "rules/Match.h"

namespace Spades::Data {

namespace {

constexpr std::string_view kTag = "SpecifyRound";

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// A whole integer with an optional sign and surrounding white space; false otherwise (or on overflow).
bool ParseInt(std::string_view text, int& value) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

std::string Format(std::string_view pattern, int k) {
    std::string s(pattern);
    const auto at = s.find("{0}");
    if (at != std::string::npos) s.replace(at, 3, std::to_string(k));
    return s;
}

}  // namespace

Match::SpecifyRound::SpecifyRound() {
    for (int seat = 0; seat < 4; ++seat) {
        Cards[seat] = {};
        Bids[seat] = -1;
    }
}

bool Match::SpecifyRound::HasFullHands() const {
    for (int seat = 0; seat < 4; ++seat) {
        auto it = Cards.find(seat);
        if (it == Cards.end() || it->second.size() != 13) return false;
    }
    return true;
}

Match::SpecifyRound::SpecifyRound(std::string_view roundData) : SpecifyRound() {
    if (roundData.empty()) return;
    // A byte-order mark written by some editors is not part of the first line.
    if (roundData.substr(0, 3) == "\xEF\xBB\xBF") roundData.remove_prefix(3);

    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos <= roundData.size()) {
        size_t nl = roundData.find('\n', pos);
        if (nl == std::string_view::npos) nl = roundData.size();
        std::string_view line = roundData.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view trimmed = Trim(line);
        if (!trimmed.empty() && trimmed.front() != '#') lines.push_back(line);
        pos = nl + 1;
    }

    for (int k = 0; k < 4; ++k) {
        if (static_cast<int>(lines.size()) < 2 * k + 2) {
            Platform::LogWarn(kTag, "指定局格式不对，缺少行！");
            return;
        }
        std::vector<std::string_view> pieces;
        std::string_view cardLine = lines[2 * k];
        size_t p = 0;
        while (p <= cardLine.size()) {
            size_t sp = cardLine.find(' ', p);
            if (sp == std::string_view::npos) sp = cardLine.size();
            if (sp > p) pieces.push_back(cardLine.substr(p, sp - p));
            p = sp + 1;
        }
        if (pieces.size() != 13) {
            Platform::LogWarn(kTag, Format("玩家{0}的牌行格式不对！", k + 1));
            return;
        }
        for (std::string_view piece : pieces) {
            int card = 0;
            if (!ParseInt(piece, card)) {
                Platform::LogWarn(kTag, Format("玩家{0}的牌行格式不对！", k + 1));
                return;
            }
            Cards[k].push_back(card);
        }
        int bid = 0;
        if (!ParseInt(lines[2 * k + 1], bid)) {
            Platform::LogWarn(kTag, Format("玩家{0}的出价行格式不对！", k + 1));
            return;
        }
        Bids[k] = bid;
    }
    if (lines.size() == 9) {
        int starter = 0;
        if (ParseInt(lines[8], starter)) StarterIndex = starter;
    }
    vaildData = true;
}

}  // namespace Spades::Data
