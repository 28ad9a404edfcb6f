/*
 * Turns the reason behind a seat's bid or card into text for display. A reason carries either a
 * ready translation key or the message template of the rule that decided; ReasonKey returns the
 * former as it is and finds the latter in a table. The caller looks up the sentence under that
 * key, and FormatReason puts the reason's cards and numbers into it. RuleBidReason builds the
 * reason for a bid taken from the rule lists, and AllReasonKeys lists the keys so that
 * translations can be checked. Nothing here changes shared state, so the functions may be called
 * in any order.
 */
#include "ai/Reasons.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "ai/CardAdvice.h"
#include "ai/ExpertPlayer.h"
#include "ai/HintTexts.h"
#include "rules/Poker.h"

namespace Spades::Ai {

namespace {

// The rule lists' message templates and the sentence that explains each (the partner-nil wording of a
// ducking rule explains the same way as the plain one).
// clang-format off
const std::pair<const char*, const char*> kRuleKeys[] = {
    {Data::HintTexts::kD1, "why_rule_D1"},
    {Data::HintTexts::kD1_PartnerNil, "why_rule_D1"},
    {Data::HintTexts::kD2, "why_rule_D2"},
    {Data::HintTexts::kD2_PartnerNil, "why_rule_D2"},
    {Data::HintTexts::kD3, "why_rule_D3"},
    {Data::HintTexts::kD3_PartnerNil, "why_rule_D3"},
    {Data::HintTexts::kD4, "why_rule_D4"},
    {Data::HintTexts::kD4_PartnerNil, "why_rule_D4"},
    {Data::HintTexts::kD5, "why_rule_D5"},
    {Data::HintTexts::kD5_PartnerNil, "why_rule_D5"},
    {Data::HintTexts::kD6, "why_rule_D6"},
    {Data::HintTexts::kD6_PartnerNil, "why_rule_D6"},
    {Data::HintTexts::kL1, "why_rule_L1"},
    {Data::HintTexts::kL2, "why_rule_L2"},
    {Data::HintTexts::kL3, "why_rule_L3"},
    {Data::HintTexts::kL4, "why_rule_L4"},
    {Data::HintTexts::kL5a, "why_rule_L5a"},
    {Data::HintTexts::kL5b, "why_rule_L5b"},
    {Data::HintTexts::kL6, "why_rule_L6"},
    {Data::HintTexts::kL7, "why_rule_L7"},
    {Data::HintTexts::kL8, "why_rule_L8"},
    {Data::HintTexts::kLN1, "why_rule_LN1"},
    {Data::HintTexts::kLN2, "why_rule_LN2"},
    {Data::HintTexts::kLN3, "why_rule_LN3"},
    {Data::HintTexts::kLN4, "why_rule_LN4"},
    {Data::HintTexts::kLN5, "why_rule_LN5"},
    {Data::HintTexts::kF1, "why_rule_F1"},
    {Data::HintTexts::kF2, "why_rule_F2"},
    {Data::HintTexts::kF3, "why_rule_F3"},
    {Data::HintTexts::kF4, "why_rule_F4"},
    {Data::HintTexts::kF5, "why_rule_F5"},
    {Data::HintTexts::kF6, "why_rule_F6"},
    {Data::HintTexts::kF7, "why_rule_F7"},
    {Data::HintTexts::kFN1, "why_rule_FN1"},
    {Data::HintTexts::kFN2, "why_rule_FN2"},
    {Data::HintTexts::kFN3, "why_rule_FN3"},
    {Data::HintTexts::kFN4, "why_rule_FN4"},
    {Data::HintTexts::kV1, "why_rule_V1"},
    {Data::HintTexts::kV2, "why_rule_V2"},
    {Data::HintTexts::kV3, "why_rule_V3"},
    {Data::HintTexts::kV4a1, "why_rule_V4a1"},
    {Data::HintTexts::kV4a2, "why_rule_V4a2"},
    {Data::HintTexts::kV4a3, "why_rule_V4a3"},
    {Data::HintTexts::kV4b, "why_rule_V4b"},
    {Data::HintTexts::kV5, "why_rule_V5"},
    {Data::HintTexts::kV6, "why_rule_V6"},
    {Data::HintTexts::kV7, "why_rule_V7"},
    {Data::HintTexts::kV8, "why_rule_V8"},
    {Data::HintTexts::kVN1, "why_rule_VN1"},
    {Data::HintTexts::kVN2, "why_rule_VN2"},
    {Data::HintTexts::kVN3, "why_rule_VN3"},
    {Data::HintTexts::kVN4, "why_rule_VN4"},
    {Data::HintTexts::kVN5, "why_rule_VN5"},
    {Data::HintTexts::kVN6, "why_rule_VN6"},
    {Data::HintTexts::kVN7, "why_rule_VN7"},
};
// clang-format on

std::string Number(double v) {
    char buffer[32];
    // The cast cuts toward zero, so half is first added away from zero: 2.6 becomes 3.1 and then
    // 3, -2.6 becomes -3.1 and then -3.
    const double rounded = static_cast<double>(static_cast<long long>(v >= 0 ? v + 0.5 : v - 0.5));
    // Whole numbers and values of 100 or more in size are shown without decimals, the rest with
    // one: 12 gives "12", 3.14 gives "3.1", 150.4 gives "150".
    if (v == rounded || v >= 100 || v <= -100)
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(rounded));
    else
        std::snprintf(buffer, sizeof buffer, "%.1f", v);
    return buffer;
}

// An index outside 0..51, such as the -1 used for "no card", gives empty text, so its placeholder
// simply disappears from the sentence.
std::string CardText(int card) {
    return card >= 0 && card < 52 ? Data::Poker::ToRecordString(card) : std::string();
}

}  // namespace

// Copies the sentence in a single pass and never rescans what it inserts, so a value's own text
// cannot be taken for a placeholder.
std::string FormatReason(const std::string& sentence, const SeatReason& reason) {
    std::string out;
    out.reserve(sentence.size() + 16);
    for (size_t i = 0; i < sentence.size(); ++i) {
        const char c = sentence[i];
        // Only an exact {0} to {5} counts. Anything else, such as {6}, {x} or a "{1" cut off at
        // the end, is copied unchanged; the length test keeps the look-ahead inside the string.
        if (c == '{' && i + 2 < sentence.size() && sentence[i + 2] == '}' && sentence[i + 1] >= '0' &&
            sentence[i + 1] <= '5') {
            // Slot 0 is the subject, slots 1 and 2 map to cards[0] and cards[1], and slots 3 to 5
            // to values[0] to values[2]; {4} therefore prints values[1].
            const int slot = sentence[i + 1] - '0';
            if (slot == 0)
                out += reason.subjectIsBid ? std::to_string(reason.subject) : CardText(reason.subject);
            else if (slot <= 2)
                out += CardText(reason.cards[static_cast<size_t>(slot - 1)]);
            else
                out += Number(reason.values[static_cast<size_t>(slot - 3)]);
            // Skips the digit and the closing brace; the loop's own step passes the opening one.
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

const char* ReasonKey(const SeatReason& reason) {
    // A key already set wins over the rule text. With neither set this returns nullptr.
    if (reason.key != nullptr || reason.rule == nullptr) return reason.key;
    // By text: each file that names a rule may hold its own copy of the text (unmerged literals).
    for (const auto& [rule, key] : kRuleKeys)
        if (std::strcmp(rule, reason.rule) == 0) return key;
    // A template that is not in kRuleKeys ends up without an explanation, so a new rule needs a
    // row there as well as an entry in AllReasonKeys.
    return nullptr;
}

SeatReason RuleBidReason(int bid, unsigned long long handMask, bool predetermined) {
    SeatReason r;
    r.subject = bid;
    r.subjectIsBid = true;
    // A predetermined bid does not come from the hand, so it returns before the terms are computed
    // and leaves the values at their defaults.
    if (predetermined) {
        r.key = "why_rule_bid_fixed";
        return r;
    }
    const HandTerms t = TermsOf(handMask);
    // Four terms share three number slots: {3} is honours, {4} is short suits, and {5} is spade
    // honours and length added together.
    r.values = {static_cast<double>(t.honours), static_cast<double>(t.shortSuits),
                static_cast<double>(t.spadeHonours + t.length)};
    // Nil is tested first because a zero bid on a hand whose terms are all zero would otherwise be
    // explained as a low bid.
    if (bid == 0)
        r.key = "why_rule_nil";
    else if (t.honours + t.shortSuits + t.spadeHonours + t.length == 0)
        r.key = "why_rule_bid_low";
    else
        r.key = "why_rule_bid";
    return r;
}

const std::array<const char*, 58>& AllReasonKeys() {
    // The size is part of the declared type. One key too many fails to compile, but one too few
    // leaves a nullptr at the end, so change the count here and in the header together with the
    // list.
    static const std::array<const char*, 58> keys = {
        "why_rule_D1",      "why_rule_D2",    "why_rule_D3",        "why_rule_D4",     "why_rule_D5",
        "why_rule_D6",      "why_rule_L1",    "why_rule_L2",        "why_rule_L3",     "why_rule_L4",
        "why_rule_L5a",     "why_rule_L5b",   "why_rule_L6",        "why_rule_L7",     "why_rule_L8",
        "why_rule_LN1",     "why_rule_LN2",   "why_rule_LN3",       "why_rule_LN4",    "why_rule_LN5",
        "why_rule_F1",      "why_rule_F2",    "why_rule_F3",        "why_rule_F4",     "why_rule_F5",
        "why_rule_F6",      "why_rule_F7",    "why_rule_FN1",       "why_rule_FN2",    "why_rule_FN3",
        "why_rule_FN4",     "why_rule_V1",    "why_rule_V2",        "why_rule_V3",     "why_rule_V4a1",
        "why_rule_V4a2",    "why_rule_V4a3",  "why_rule_V4b",       "why_rule_V5",     "why_rule_V6",
        "why_rule_V7",      "why_rule_V8",    "why_rule_VN1",       "why_rule_VN2",    "why_rule_VN3",
        "why_rule_VN4",     "why_rule_VN5",   "why_rule_VN6",       "why_rule_VN7",    "why_rule_bid",
        "why_rule_bid_low", "why_rule_nil",   "why_rule_bid_fixed", "why_expert_only", "why_expert_card",
        "why_expert_bid",   "why_expert_nil", "why_title",
    };
    return keys;
}

}  // namespace Spades::Ai
