// When interstitials, banners and the consent form may appear.
#include <gtest/gtest.h>

#include "ads/AdPolicy.h"
#include "platform/Clock.h"

namespace Spades {
namespace {

using Data::MatchState;

// A fixed present in ticks, so that no case depends on the real clock.
constexpr int64_t kNow = 638'000'000'000'000'000LL;
constexpr int64_t S = Platform::TicksPerSecond;

InterstitialConfig Config(int firstMatch, int firstRound, std::vector<Timing> timing) {
    InterstitialConfig c;
    c.firstTime_match = firstMatch;
    c.firstTime_round = firstRound;
    c.timing = std::move(timing);
    return c;
}

// The facts of one moment, with the last interstitial placed secondsSinceLast before kNow. The
// defaults describe a partnership game whose round has just ended, so a case names only what
// differs.
AdFacts Facts(int totalMatch, int round, int shown, int64_t secondsSinceLast, bool partnership = true,
              MatchState state = MatchState::RoundOver) {
    AdFacts f;
    f.partnershipGame = partnership;
    f.totalMatch = totalMatch;
    f.round = round;
    f.state = state;
    f.interstitialsShown = shown;
    f.now = kNow;
    f.lastInterstitial = kNow - secondsSinceLast * S;
    return f;
}

TEST(InterstitialPolicy, FirstMatchAndRoundThenTheTimingTable) {
    // Interstitials start at round 3 once one match is finished. Each timing entry is a number
    // already shown and the seconds to wait from then on: 0 to 2 shown wait 60 s, 3 to 9 wait 120
    // s, 10 or more wait 300 s.
    const InterstitialConfig c = Config(1, 3, {{0, 60}, {3, 120}, {10, 300}});
    struct Case {
        const char* what;
        AdFacts facts;
        bool expected;
    } cases[] = {
        {"first match, round 5: too early", Facts(0, 5, 0, 9999), false},
        {"second match, round 2: before the first round", Facts(1, 2, 0, 9999), false},
        {"second match, round 3: the first one, spacing ignored", Facts(1, 3, 0, 0), true},
        {"second match, round 3, even just after another", Facts(1, 3, 4, 1), true},
        {"second match, round 4: 59 s after the last", Facts(1, 4, 1, 59), false},
        {"second match, round 4: 60 s after the last", Facts(1, 4, 1, 60), true},
        {"third match, any round: spacing only", Facts(2, 1, 1, 60), true},
        {"third match, too soon", Facts(2, 1, 1, 30), false},
        {"five shown need 120 s", Facts(2, 1, 5, 119), false},
        {"five shown, 120 s", Facts(2, 1, 5, 120), true},
        {"ten shown need 300 s", Facts(5, 1, 10, 299), false},
        {"ten shown, 300 s", Facts(5, 1, 10, 300), true},
        {"third match but not a partnership record", Facts(2, 1, 1, 999, false), false},
        {"T = F needs no partnership record", Facts(1, 4, 0, 999, false), true},
    };
    // The row's text is printed on failure, as the loop would otherwise not tell which case broke.
    for (const auto& c2 : cases) EXPECT_EQ(ShouldPopInterstitial(&c, c2.facts), c2.expected) << c2.what;
}

// Outside the configured first match and round, the policy needs a timing entry whose count has
// been reached; without one the answer is no, however long ago the last ad was.
TEST(InterstitialPolicy, NoConfigurationOrNoTimingEntryMeansNone) {
    EXPECT_FALSE(ShouldPopInterstitial(nullptr, Facts(5, 3, 0, 9999)));
    const InterstitialConfig empty = Config(1, 3, {});
    EXPECT_TRUE(ShouldPopInterstitial(&empty, Facts(1, 3, 0, 0)));  // the first one needs no table
    EXPECT_FALSE(ShouldPopInterstitial(&empty, Facts(2, 3, 0, 9999)));
    // The only entry starts at 2 shown: with 1 shown even 9999 s are not enough, with 2 shown 10 s
    // are.
    const InterstitialConfig late = Config(1, 3, {{2, 10}});
    EXPECT_FALSE(ShouldPopInterstitial(&late, Facts(2, 3, 1, 9999)));
    EXPECT_TRUE(ShouldPopInterstitial(&late, Facts(2, 3, 2, 10)));
}

TEST(InterstitialPolicy, SpacingCountsFromTheStartOfTheRun) {
    // At start the stored time of the last interstitial is set to the load time: an interstitial that is
    // not the very first one waits for the whole interval from there.
    const InterstitialConfig c = Config(1, 3, {{0, 60}});
    // Match count 3 is past the configured first match, so only the spacing can decide here.
    AdFacts f = Facts(3, 2, 7, 0);
    f.lastInterstitial = kNow;  // the document was loaded just now
    EXPECT_FALSE(ShouldPopInterstitial(&c, f));
    f.now += 59 * S;
    EXPECT_FALSE(ShouldPopInterstitial(&c, f));
    // Now 59 + 1 = 60 s after the last one: the interval is met at exactly its length, not only
    // beyond it.
    f.now += 1 * S;
    EXPECT_TRUE(ShouldPopInterstitial(&c, f));
}

TEST(BannerPolicy, FromMatchMAndRoundR) {
    // The pair 2-3 is M = 2 and R = 3. The second line shows that a later pair does not take over:
    // under 9-9 the rows expecting true would fail.
    const BannerConfig c = BannerConfig::Parse("banner,2-3\nother,9-9\n");
    struct Case {
        const char* what;
        AdFacts facts;
        bool expected;
    } cases[] = {
        {"after match M", Facts(3, 1, 0, 0), true},
        {"after M but not a partnership record", Facts(3, 1, 0, 0, false), false},
        {"before M", Facts(1, 9, 0, 0), false},
        {"at M, round below R", Facts(2, 2, 0, 0), false},
        {"at M, round R", Facts(2, 3, 0, 0), true},
        {"at M, round R, other record", Facts(2, 3, 0, 0, false), true},
        {"at M, the match is over", Facts(2, 5, 0, 0, true, MatchState::MatchOver), false},
    };
    for (const auto& c2 : cases) EXPECT_EQ(ShouldPopBanner(c, c2.facts), c2.expected) << c2.what;
}

// What stands before the comma is ignored, blanks and carriage returns around numbers are dropped
// and empty lines are skipped.
TEST(BannerPolicy, ReadingTheConfigurationText) {
    const auto pairs = [](const char* text) { return BannerConfig::Parse(text).pairs; };
    using P = std::vector<std::pair<int, int>>;
    // The parentheses around the expected value keep the macro from splitting it at the commas
    // inside the braces.
    EXPECT_EQ(pairs("a,1-2"), (P{{1, 2}}));
    EXPECT_EQ(pairs("\n\na, 4 - 5 \r\n\nb,6-7\n"), (P{{4, 5}, {6, 7}}));
    // A line with bad or absent numbers still makes a pair, with 0 in each place that could not be
    // read: "c,8" gives 8 and 0, "d" gives 0 and 0.
    EXPECT_EQ(pairs("a,x-2\nb,3-y\nc,8\nd"), (P{{0, 2}, {3, 0}, {8, 0}, {0, 0}}));
    EXPECT_EQ(pairs(""), P{});
    // No line: no banner at all.
    EXPECT_FALSE(ShouldPopBanner(BannerConfig::Parse(""), Facts(99, 9, 0, 0)));
}

// With one finished match a partnership record is enough, even in round 1. With none finished,
// round 2 is needed, and a match that is already over does not count.
TEST(ConsentPolicy, AfterTheFirstMatchOrFromTheSecondRound) {
    EXPECT_TRUE(FistTimeGDPR(Facts(1, 1, 0, 0)));
    EXPECT_FALSE(FistTimeGDPR(Facts(1, 1, 0, 0, false)));
    EXPECT_FALSE(FistTimeGDPR(Facts(0, 1, 0, 0)));
    EXPECT_TRUE(FistTimeGDPR(Facts(0, 2, 0, 0)));
    EXPECT_FALSE(FistTimeGDPR(Facts(0, 2, 0, 0, true, MatchState::MatchOver)));
}

TEST(InterstitialConfigText, ReadsTheFileAndRefusesOtherShapes) {
    auto c = InterstitialConfig::Parse(
        R"({"memoryRestrict":1,"firstTime_match":2,"firstTime_round":3,"countLimt":4,
            "timing":[{"count":0,"interval":60},{"count":3,"interval":120}]})");
    // Stops the test here on a failed parse, because the lines below dereference c.
    ASSERT_TRUE(c);
    EXPECT_EQ(c->firstTime_match, 2);
    EXPECT_EQ(c->firstTime_round, 3);
    ASSERT_EQ(c->timing.size(), 2u);
    EXPECT_EQ(c->IntervalFor(0), 60);
    // A count between two entries takes the lower one: 2 shown still uses the entry for 0, and 3
    // switches to 120.
    EXPECT_EQ(c->IntervalFor(2), 60);
    EXPECT_EQ(c->IntervalFor(3), 120);
    // In order: no text, an array as the root, a string where a number belongs, timing that is no
    // array, an entry that is no object, and two numbers too large for a 32-bit int.
    for (const char* bad : {"", "[]", "{\"firstTime_match\":\"1\"}", "{\"timing\":{}}", "{\"timing\":[1]}",
                            "{\"firstTime_round\":1e99}", "{\"timing\":[{\"count\":99999999999}]}"}) {
        // Declared inside the loop, so that a message left by one bad text cannot satisfy the
        // check for the next.
        std::string error;
        EXPECT_FALSE(InterstitialConfig::Parse(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

}  // namespace
}  // namespace Spades
