/*
 * Checks the text form of a prepared deal and its use in a match. The text has a card line and a
 * bid line for each of the four seats, then an optional line with the starter. The first half
 * parses texts directly and reads both the record and the captured warnings; the second half
 * installs settings that supply such a text and looks at who leads after NewRound.
 */
#include "RulesFixture.h"

namespace Spades::Data::Testing {
namespace {

// Gives each seat one whole suit: seat 1 holds 13 to 25. The 52 cards are thus all different, and
// a seat's first card is seat * 13.
std::string CardLine(int seat, const char* sep = " ") {
    std::string line;
    for (int i = 0; i < 13; ++i) {
        if (i > 0) line += sep;
        line += std::to_string(seat * 13 + i);
    }
    return line;
}

// The list of bids must have four entries, as it is indexed by seat without a check.
std::string Deal(const std::vector<std::string>& bids, const std::vector<std::string>& extra = {}) {
    std::string text;
    for (int s = 0; s < 4; ++s) text += CardLine(s) + "\n" + bids[s] + "\n";
    for (const auto& e : extra) text += e + "\n";
    return text;
}

TEST(SpecifyRoundTest, ParsesCardsBidsAndStarter) {
    LogCapture log("SpecifyRound");
    const Match::SpecifyRound r(Deal({"-1", "0", "3", "13"}, {"2"}));
    EXPECT_TRUE(r.vaildData);
    EXPECT_EQ(r.StarterIndex, 2);
    EXPECT_EQ(r.Bids, (std::map<int, int>{{0, -1}, {1, 0}, {2, 3}, {3, 13}}));
    for (int s = 0; s < 4; ++s) {
        ASSERT_EQ(r.Cards.at(s).size(), 13u);
        EXPECT_EQ(r.Cards.at(s).front(), s * 13);
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST(SpecifyRoundTest, CommentsBlankLinesAndDoubleSpacesAreIgnored) {
    std::string text = "# a deal\n\n";
    // Mixes leading and double spaces, a Windows line end, a comment and a blank line between the
    // cards and the bid.
    for (int s = 0; s < 4; ++s) text += "  " + CardLine(s, "  ") + "\r\n# bid\n\n-1\n";
    const Match::SpecifyRound r(text);
    EXPECT_TRUE(r.vaildData);
    EXPECT_EQ(r.StarterIndex, -1);
    EXPECT_EQ(r.Cards.at(3).back(), 51);
    // The three leading bytes are the UTF-8 byte order mark; left in place they would spoil the
    // first number.
    EXPECT_TRUE(Match::SpecifyRound("\xEF\xBB\xBF" + Deal({"1", "1", "1", "1"})).vaildData);
}

TEST(SpecifyRoundTest, StarterLineIsReadOnlyAsTheNinthOfNine) {
    EXPECT_EQ(Match::SpecifyRound(Deal({"-1", "-1", "-1", "-1"})).StarterIndex, -1);
    EXPECT_EQ(Match::SpecifyRound(Deal({"-1", "-1", "-1", "-1"}, {"3"})).StarterIndex, 3);
    // With ten lines the deal itself stays valid, but no starter is taken, although the ninth line
    // holds a good one.
    const Match::SpecifyRound ten(Deal({"-1", "-1", "-1", "-1"}, {"3", "1"}));
    EXPECT_TRUE(ten.vaildData);
    EXPECT_EQ(ten.StarterIndex, -1);
    EXPECT_EQ(Match::SpecifyRound(Deal({"-1", "-1", "-1", "-1"}, {"x"})).StarterIndex, -1);
}

TEST(SpecifyRoundTest, FormatErrorsAreWarningsThatStopParsing) {
    struct Case {
        std::string text;
        std::string warning;
        int seatsWithCards;
    };
    std::string twelve = Deal({"-1", "-1", "-1", "-1"});
    twelve.replace(twelve.find(" 25"), 3, "");  // seat 1 keeps 12 cards
    std::string fourteen = Deal({"-1", "-1", "-1", "-1"});
    // The first line end closes seat 0's cards, so that seat gets a fourteenth entry. 51 is a
    // proper card index; the count is what is wrong.
    fourteen.insert(fourteen.find("\n"), " 51");
    std::string letter = Deal({"-1", "-1", "-1", "-1"});
    letter.replace(letter.find("30"), 2, "x0");
    // The warnings number the players from 1, so seat 2 is player 3. Cards are stored before the
    // bid is read: the bad bid in the last row still leaves three full seats. In the first row
    // seat 1 has cards but no bid line, and only seat 0 counts.
    const Case cases[] = {
        {CardLine(0) + "\n-1\n" + CardLine(1) + "\n", "指定局格式不对，缺少行！", 1},
        {twelve, "玩家2的牌行格式不对！", 1},
        {fourteen, "玩家1的牌行格式不对！", 0},
        {letter, "玩家3的牌行格式不对！", 2},
        {Deal({"-1", "-1", "x", "-1"}), "玩家3的出价行格式不对！", 3},
    };
    for (const Case& c : cases) {
        // Made before the parse, as the warning is logged in the constructor. A new one for each
        // row keeps the count at one.
        LogCapture log("SpecifyRound");
        const Match::SpecifyRound r(c.text);
        EXPECT_FALSE(r.vaildData) << c.warning;
        ASSERT_EQ(log.lines.size(), 1u) << c.warning;
        EXPECT_EQ(log.lines[0], c.warning);
        int full = 0;
        for (int s = 0; s < 4; ++s) full += r.Cards.at(s).size() == 13 ? 1 : 0;
        EXPECT_EQ(full, c.seatsWithCards) << c.warning;
    }
    // The pieces before a bad one stay in the list.
    const Match::SpecifyRound partial(letter);
    EXPECT_EQ(partial.Cards.at(2).size(), 4u);  // 26 27 28 29 before "x0"
}

TEST(SpecifyRoundTest, EmptyTextGivesAnEmptyInvalidRecord) {
    LogCapture log("SpecifyRound");
    const Match::SpecifyRound r("");
    // Empty text is invalid without a warning, unlike a text with missing lines. The four seats
    // still have entries, with no cards and a bid of -1.
    EXPECT_FALSE(r.vaildData);
    EXPECT_EQ(r.StarterIndex, -1);
    EXPECT_EQ(r.Cards.size(), 4u);
    EXPECT_EQ(r.Bids.at(2), -1);
    EXPECT_TRUE(log.lines.empty());
}

class SpecifiedMatchTest : public MatchFixture {};

TEST_F(SpecifiedMatchTest, DebugDealFixesStarterEveryRound) {
    settings.debugDealText = Deal({"-1", "-1", "-1", "-1"}, {"2"});
    Seat();
    for (int r = 0; r < 3; ++r) {
        match->NewRound();
        // Without the deal the lead would move on by one seat each round; the fixed starter
        // overrides that.
        EXPECT_EQ(match->GetRoundStarter()->PlayerIndex, 2);
    }
}

// Stands in for the asset loader: it remembers the address asked for and returns the given text,
// or nothing for a missing file.
struct TutorialSettings : PlainMatchSettings {
    std::string asked;
    std::optional<std::string> text;
    std::optional<std::string> LoadTextAsset(const std::string& address) const override {
        // The overridden method is const, so the cast is needed to note the address. The object in
        // the test is not const, which makes the write legal.
        const_cast<TutorialSettings*>(this)->asked = address;
        return text;
    }
};

TEST_F(SpecifiedMatchTest, TutorialRoundReadsItsDealFile) {
    TutorialSettings tutorial;
    tutorial.playTeamModeTutorial = true;
    tutorial.tutorialRound = 1;
    tutorial.text = Deal({"2", "3", "4", "1"}, {"1"});
    ScopedMatchSettings scoped(tutorial);
    Seat();
    EXPECT_EQ(match->NilScore, 50);
    match->NewRound();
    // The round number is padded to three digits: 1 gives 001 and 12 gives 012.
    EXPECT_EQ(tutorial.asked, "TutorialRounds/001.txt");
    EXPECT_TRUE(match->IsTutorialMatch);
    ASSERT_TRUE(match->SpecifyRoundData.has_value());
    EXPECT_EQ(match->GetRoundStarter()->PlayerIndex, 1);
    // Seat 1 leads, yet the deal still begins with seat 0's first card.
    EXPECT_EQ(match->DealCards()[0], 0);

    // A missing file: an empty invalid record, a shuffled deal and a random leader.
    tutorial.text.reset();
    // The deal is looked up anew in NewRound(), so the new number takes effect without seating
    // again.
    tutorial.tutorialRound = 12;
    match->NewRound();
    EXPECT_EQ(tutorial.asked, "TutorialRounds/012.txt");
    // The record exists even though the file is missing, so its presence alone does not mean that
    // there is a deal to use.
    EXPECT_FALSE(match->SpecifyRoundData->vaildData);
    EXPECT_NE(match->GetRoundStarter(), nullptr);
    EXPECT_EQ(match->DealCards().size(), 52u);
}

}  // namespace
}  // namespace Spades::Data::Testing
