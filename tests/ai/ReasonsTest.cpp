// Every computer decision carries a reason: the rule lists' cards and bids name the rule that fired, the
// expert its sampled average; hard mode and the expert-partner setting put the expert in the right
// seats; and both languages carry a sentence for every reason.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "ai/HeadlessMatch.h"
#include "ai/Reasons.h"
#include "ai/SeatDecisions.h"
#include "platform/Random.h"
#include "rules/MatchSettings.h"
#include "rules/TeamMatch.h"

namespace {

using namespace Spades::Data;
using namespace Spades::Ai;

// Plays headless matches from a fixed random seed and looks at the reasons that seats store beside
// their bids and cards. Table owns four players and lends raw pointers to the matches; ReasonCheck
// hears bids, cards and finished tricks from the driver and gathers the sentence keys it meets.
// Those keys are compared with AllReasonKeys, and that list with the two language files, so a key
// is followed from the decision to its text. The other tests call the formatter and the choice of
// brain directly, without playing.
struct Table {
    Table() {
        owned.push_back(std::make_unique<Player>("me", "Me", "", true));
        for (int i = 1; i < 4; ++i)
            owned.push_back(std::make_unique<Player>("cpu" + std::to_string(i), "P", "", false));
        owned[2]->IsPartner = true;
        for (auto& s : owned) list.push_back(s.get());
    }
    std::vector<std::unique_ptr<Player>> owned;
    std::vector<Player*> list;
};

// Checks after every trick that each computer card of it has its reason.
class ReasonCheck : public MatchFlowListener {
  public:
    int cards = 0;
    int withKey = 0;
    int bids = 0;
    std::set<std::string> keys;
    // Queues the card without judging it. The lookup waits for OnTrickWon, so a reason must still
    // be found on its seat once the trick is over. The seat is not filtered, so the human seat's
    // cards count too.
    void OnPlay(MatchFlow& /*d*/, Player& seat, int card, int /*trick*/) override {
        pending.emplace_back(&seat, card);
    }
    void OnBid(MatchFlow& /*d*/, Player& seat, int bid) override {
        ++bids;
        EXPECT_NE(seat.BidReason.key, nullptr);
        EXPECT_EQ(seat.BidReason.subject, bid);
        // Building a std::string from a null pointer is undefined, and the EXPECT above does not
        // stop the function, hence the second test.
        if (seat.BidReason.key != nullptr) keys.insert(seat.BidReason.key);
    }
    void OnTrickWon(MatchFlow& /*d*/, int /*trick*/, Player& /*winner*/) override {
        for (auto [seat, card] : pending) {
            ++cards;
            const SeatReason* why = seat->ReasonFor(card);
            // Fatal, because the next line dereferences the pointer.
            ASSERT_NE(why, nullptr);
            // A reason without a key raises cards but not withKey; the test later requires the two
            // counts to be equal.
            if (const char* key = ReasonKey(*why)) {
                ++withKey;
                keys.insert(key);
            }
        }
        pending.clear();
    }
    std::vector<std::pair<Player*, int>> pending;
};

TEST(Reasons, EveryComputerCardAndBidSaysWhy) {
    PlainMatchSettings settings;
    settings.tutorialRound = 9999;
    settings.sandbag = true;
    ScopedMatchSettings scoped(settings);
    Platform::SeedAllRandom(5);
    Table t;
    // Small sampling limits shorten three full matches; the test asks whether a reason is given,
    // not how strong the play is.
    ExpertOptions light;
    light.cardPlayBudget = 3000;
    light.minDeals = 4;
    light.maxDeals = 8;
    light.bidDeals = 30;
    ExpertBrain expert(3, light);
    t.owned[1]->Brain = &expert;
    // One listener serves all three matches, so its counts and keys are totals over them.
    ReasonCheck check;
    for (int k = 0; k < 3; ++k) {
        TeamMatch match;
        HeadlessMatch driver(match, t.list);
        driver.AddListener(&check);
        ASSERT_EQ(driver.PlayMatch(), HeadlessMatch::Result::MatchOver);
    }
    // The player holds a plain pointer to a local expert. Locals go in reverse order, so the
    // expert is destroyed before the table, and the pointer is cleared first.
    t.owned[1]->Brain = nullptr;
    EXPECT_GT(check.cards, 100);
    EXPECT_EQ(check.withKey, check.cards) << "a rule without a sentence";
    EXPECT_TRUE(check.keys.count("why_expert_card"));
    EXPECT_TRUE(check.keys.count("why_rule_bid") || check.keys.count("why_rule_bid_low"));
    // Every key handed out is one the translation files carry.
    std::set<std::string> known(AllReasonKeys().begin(), AllReasonKeys().end());
    for (const auto& k : check.keys) EXPECT_TRUE(known.count(k)) << k;
}

TEST(Reasons, FormatFillsCardsBidsAndNumbers) {
    SeatReason card;
    card.subject = 12;      // ace of spades
    card.cards = {25, -1};  // ace of hearts
    // Blanks are numbered across the fields: {0} is the subject, {1} and {2} the cards, {3} to {5}
    // the values. The card -1 fills {2} with nothing; 8.26 is rounded to 8.3, and 3.0 loses its
    // decimals.
    card.values = {120, 8.26, 3.0};
    EXPECT_EQ(FormatReason("{0} over {1}: {3} deals, {4} points, {5} more; {2}.", card),
              "♠A over ♥A: 120 deals, 8.3 points, 3 more; .");
    SeatReason bid;
    bid.subject = 4;
    // Makes {0} print the plain number 4 instead of a card. The {9} has no value behind it and
    // stays in the text as written.
    bid.subjectIsBid = true;
    EXPECT_EQ(FormatReason("叫{0}：{9}", bid), "叫4：{9}");
}

// Picks the why_ entries out of the raw text with a pattern, not a JSON parser: "value" must
// directly follow "key", and a text ends at its first double quote. A file that cannot be opened
// gives an empty map, which the caller's ASSERT reports.
std::map<std::string, std::string> ReadTexts(const std::string& file) {
    std::ifstream in(std::string(SPADES_SOURCE_DIR) + "/assets/normal_regions/" + file);
    std::stringstream ss;
    ss << in.rdbuf();
    // The regex iterators keep positions in this string and a pointer to the pattern, so both must
    // be named objects that outlive the loop.
    const std::string text = ss.str();
    std::map<std::string, std::string> out;
    const std::regex entry("\"key\": \"(why_[a-zA-Z0-9_]+)\",\\s*\"value\": \"([^\"]*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it)
        out[(*it)[1]] = (*it)[2];
    return out;
}

// Returns a set, so translations may reorder or repeat blanks: "{1}, {0}, {1}" equals "{0} {1}".
// Blanks with two digits are not matched.
std::set<std::string> Placeholders(const std::string& s) {
    std::set<std::string> out;
    const std::regex p("\\{[0-9]\\}");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), p); it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    return out;
}

TEST(Reasons, BothLanguagesCarryEverySentenceWithTheSameBlanks) {
    const auto english = ReadTexts("English.json");
    const auto chinese = ReadTexts("ChineseSimplified.json");
    for (const char* key : AllReasonKeys()) {
        // Fatal, since at() below would throw for a missing key.
        ASSERT_TRUE(english.count(key)) << key;
        ASSERT_TRUE(chinese.count(key)) << key;
        EXPECT_EQ(Placeholders(english.at(key)), Placeholders(chinese.at(key))) << key;
    }
}

TEST(Reasons, HardModeAndTheSettingChooseTheSeatsOfTheExpert) {
    PlainMatchSettings settings;
    settings.tutorialRound = 9999;
    ScopedMatchSettings scoped(settings);
    Table t;
    struct Case {
        const char* mode;
        bool expertPartner;
        bool opponents, partner;
    };
    for (const Case c : {Case{"Normal", false, false, false}, Case{"Hard", false, true, false},
                         Case{"Normal", true, false, true}, Case{"Hard", true, true, true}}) {
        // Changes the object already handed to ScopedMatchSettings; the cases hold only if the
        // rules read it live instead of from a copy.
        settings.expertPartner = c.expertPartner;
        TeamMatch match;
        match.Mode = c.mode;
        match.PlayerJoin(t.list);
        EXPECT_EQ(DefaultBrainFor(*match.Players[0]), nullptr) << "never the human";
        EXPECT_EQ(DefaultBrainFor(*match.Players[1]) != nullptr, c.opponents) << c.mode;
        EXPECT_EQ(DefaultBrainFor(*match.Players[3]) != nullptr, c.opponents) << c.mode;
        EXPECT_EQ(DefaultBrainFor(*match.Players[2]) != nullptr, c.partner) << c.mode;
        // Matters most in the Hard cases: seat 1 had an expert a moment ago and must now have
        // none.
        match.IsTutorialMatch = true;
        EXPECT_EQ(DefaultBrainFor(*match.Players[1]), nullptr) << "the teaching round keeps its rules";
    }
}

}  // namespace
