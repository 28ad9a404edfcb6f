// The card advice: ducking play, leading, following and void rules, each decision checked for its card
// and, for representative ones, for the exact "Hint" line.
#include <gtest/gtest.h>

#include <functional>

#include "AiTestSupport.h"
#include "ai/CardAdvice.h"

namespace {

using namespace AiTest;

// The suit numbers of Poker, the same that Idx uses for card names; RunOut takes them.
constexpr int kSpade = 1, kHeart = 2, kClub = 3, kDiamond = 4;

// One decision on a table of its own: the setup deals and lays the trick, then the seat is asked
// for its card. The card is compared by name, "none" standing for no card.
struct PlayCase {
    const char* name;
    // Trick marks spades as broken when one lies on the table, but Played does not, so a setup
    // that needs it with no spade in the trick sets the flag itself.
    std::function<void(Table&)> setup;
    int seat;              // the deciding seat
    const char* expected;  // the card it plays
    // The line opens with 14 less the number of cards in hand: 4 cards give 10, 11 cards give 3.
    // Changing the size of a hand therefore changes the expected text too.
    const char* line;      // its exact Hint line, nullptr when not checked
};

void RunCases(const std::vector<PlayCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Table t;
        c.setup(t);
        // Made after the setup, so it holds the lines of this one decision only.
        HintCapture capture;
        Poker* card = t.Hint(c.seat);
        EXPECT_EQ(Name(card), c.expected);
        // One decision writes one line, also where the text is not compared. A failure here leaves
        // RunCases, so the cases after it are not run.
        ASSERT_EQ(capture.lines.size(), 1u);
        if (c.line != nullptr) {
            EXPECT_EQ(capture.Last(), c.line);
        }
        // Every advice is a legal card of the seat's hand.
        if (card != nullptr) {
            Player& p = t.Seat(c.seat);
            const bool leading = t.match.TrickStarter == p.PlayerId;
            const Player* starter = t.match.GetTrickStarter();
            // For a leader no card lies there yet (-1), so only a follower gets a led suit from
            // this.
            const int trickSuit = Poker::GetSuit(starter->TableCard);
            EXPECT_TRUE(p.HandPokers->GetAvailableSuits(leading, trickSuit, t.match.SpadesBroken)
                            .Contains(card->Suit()));
        }
    }
}

// A seat that bid nil and has not taken a trick.
void Nil(Table& t, int seat) {
    t.Bid(seat, 0, false);
}

TEST(CardAdvice, DuckingPlay) {
    RunCases({
        {"nil leader plays its lowest legal card, diamond before heart",
         [](Table& t) {
             Nil(t, 1);
             // The 2 of spades is the lowest card but may not be led before spades are broken. Of
             // the two fives left, the diamond goes.
             t.Hand(1, "S2 H5 D5 C9");
             t.Trick(1, "");
         },
         1, "Diamond5", "10 Seat1 自己叫零 队友不叫零 先手 桌面上最大牌 出能出的花色中的最小牌Diamond5"},
        {"busted nil is back on the normal rules",
         [](Table& t) {
             // The hand is the one of the case above; only the broken nil differs. All three side
             // cards are singletons, and the highest of them, the 9, is led.
             t.Bid(1, 0, /*nilBroken=*/true);
             t.Hand(1, "S2 H5 D5 C9");
             t.Trick(1, "");
         },
         1, "Club9", "10 Seat1 自已不叫零 队友不叫零 先手 优先绝副牌花色（只有一张）Club9"},
        {"stays under with its biggest lower card",
         [](Table& t) {
             Nil(t, 1);
             // Both the 3 and the 4 lose to the 5; the 4 goes because it is the more dangerous one
             // to keep.
             t.Hand(1, "H3 H4 H9");
             t.Trick(0, "H5");
         },
         1, "Heart4",
         "11 Seat1 自己叫零 队友不叫零 接牌 桌面上最大牌Heart5 有同花色 "
         "出比桌面上最大牌小的同花色最大牌Heart4"},
        {"cannot stay under: lowest of the suit",
         [](Table& t) {
             Nil(t, 1);
             // The 9 and the king both beat the 5, so the seat may take the trick either way and
             // gives the lower one.
             t.Hand(1, "H9 HK");
             t.Trick(0, "H5");
         },
         1, "Heart9",
         "12 Seat1 自己叫零 队友不叫零 接牌 有同花色 没有比桌面最大牌Heart5小的牌 出同花色最小牌Heart9"},
        {"void: throws the singleton sure winner first",
         [](Table& t) {
             Nil(t, 1);
             // Both aces are the top of their suits, and neither can win a heart trick. The club
             // goes first because it is alone, while the diamond ace has two small cards beside
             // it.
             t.Hand(1, "CA DA D2 D3 S5 S6");
             t.Trick(0, "H5");
         },
         1, "ClubA",
         "8 Seat1 自己叫零 队友不叫零 接牌 桌面上最大牌Heart5 无同花色 "
         "出比桌面上最大牌小的绝对大牌（并列情况下 1张 》黑桃 》数量少的优先）ClubA"},
        {"void without sure winners: highest side card, keeps the spades",
         [](Table& t) {
             Nil(t, 1);
             // Either spade would trump the heart and take the trick, so the choice is among the
             // side cards, and the 10 is the highest.
             t.Hand(1, "C9 D10 D3 S5 S6");
             t.Trick(0, "H5");
         },
         1, "Diamond10",
         "9 Seat1 自己叫零 队友不叫零 接牌 桌面上最大牌Heart5 无同花色 出比桌面上最大牌小的最大牌Diamond10"},
        {"void with spades only: its lowest spade",
         [](Table& t) {
             Nil(t, 1);
             // With no side card both spades beat the heart; the lower one leaves the best chance
             // that somebody plays over it.
             t.Hand(1, "S5 S9");
             t.Trick(0, "H5");
         },
         1, "Spade5",
         "12 Seat1 自己叫零 队友不叫零 接牌 无同花色 手上牌都比桌面上最大牌Heart5大，出最小牌Spade5"},
        {"a spade winning: the biggest spade below it",
         [](Table& t) {
             Nil(t, 1);
             // The 8 loses to the 9 on the table, so a high spade can be shed without taking the
             // trick. The king would win, and the diamond is kept.
             t.Hand(1, "S3 S8 SK D4");
             t.Trick(3, "H5 S9");  // seat 3 led a heart, the human trumped with the 9
         },
         1, "Spade8", nullptr},
        {"nil beside a nil partner uses the partner-nil wording",
         [](Table& t) {
             Nil(t, 1);
             // Seats 1 and 3 are partners. The card is the same as in the first case; only the
             // words about the partner change.
             Nil(t, 3);
             t.Hand(1, "S2 H5 D5 C9");
             t.Trick(1, "");
         },
         1, "Diamond5", "10 Seat1 自己叫零 队友叫零 先手 出能出的花色中的最小牌Diamond5"},
    });
}

// With the rule on and both teams past their bids, each further trick is a bag, and a seat ducks
// as if on nil. The line then says that both partners bid nil although every seat bid 3.
TEST(CardAdvice, BagsAvoidanceOnlyWithTheSandbagRule) {
    for (bool sandbag : {true, false}) {
        SCOPED_TRACE(sandbag);
        Table t;
        t.match.SandbagEnabled = sandbag;
        // Table gives bids to the seats only, so the teams' bid and tricks are set here: 5 tricks
        // against a bid of 4 for both.
        for (Team* team : {t.match.OurTeam, t.match.TheirTeam}) {
            team->RoundBid = 4;
            team->RoundTricks = 5;
        }
        t.Hand(1, "S2 H5 D5 C9");
        t.Trick(1, "");
        HintCapture capture;
        EXPECT_EQ(Name(t.Hint(1)), sandbag ? "Diamond5" : "Club9");
        EXPECT_EQ(capture.Last(),
                  sandbag ? "10 Seat1 自己叫零 队友叫零 先手 出能出的花色中的最小牌Diamond5"
                          : "10 Seat1 自已不叫零 队友不叫零 先手 优先绝副牌花色（只有一张）Club9");
    }
    // One team still short of its bid: no ducking.
    Table t;
    t.match.SandbagEnabled = true;
    t.match.OurTeam->RoundBid = 4;
    t.match.OurTeam->RoundTricks = 5;
    // Five tricks of six: this team still needs one, which is enough to bring back the normal
    // rules with the rule on.
    t.match.TheirTeam->RoundBid = 6;
    t.match.TheirTeam->RoundTricks = 5;
    t.Hand(1, "S2 H5 D5 C9");
    t.Trick(1, "");
    EXPECT_EQ(Name(t.Hint(1)), "Club9");
}

TEST(CardAdvice, LeadingNormal) {
    RunCases({
        {"partner out of clubs, opponents not: highest club",
         [](Table& t) {
             // Only the partner is known to be out of clubs, so it may trump while the opponents
             // are expected to follow. The jack is the highest of the three clubs.
             t.RunOut(2, {kClub});
             t.Hand(0, "C5 C9 CJ H2 H3 D4 D5 S2");
             t.Trick(0, "");
         },
         0, "ClubJ",
         "6 Seat0 自已不叫零 队友不叫零 先手 "
         "先打队友没有且对手有的副牌花色(有并列出数量少的花色的大牌)ClubJ"},
        {"an opponent out of clubs too: L2 leads the club anyway",
         [](Table& t) {
             t.RunOut(2, {kClub});
             // The card stays the same, but the line no longer says that the opponents hold the
             // suit.
             t.RunOut(3, {kClub});
             t.Hand(0, "C5 C9 CJ H2 H3 D4 D5 S2");
             t.Trick(0, "");
         },
         0, "ClubJ",
         "6 Seat0 自已不叫零 队友不叫零 先手 先打队友没有的副牌花色(有并列出数量少的花色的大牌)ClubJ"},
        {"singletons before sure winners; equal numbers: the diamond",
         [](Table& t) {
             // The ace of clubs is a sure winner, yet the lone 9s come first. With two singletons
             // of equal number the suit decides.
             t.Hand(1, "H9 D9 CA CK C5 S2 S3");
             t.Trick(1, "");
         },
         1, "Diamond9", nullptr},
        {"sure side winner, shorter suit on ties",
         [](Table& t) {
             // Both red aces are sure. The diamonds are two cards and the hearts three, so the
             // diamond ace leads.
             t.Hand(1, "HA H2 H3 DA D2 S2 S3");
             t.Trick(1, "");
         },
         1, "DiamondA",
         "7 Seat1 自已不叫零 队友不叫零 先手 "
         "优先打副牌中剩余牌中的绝对大牌（并列的情况下数量少的优先）DiamondA"},
        {"opponent with 3 spades, broken: small spade",
         [](Table& t) {
             // No side suit is a singleton and no side card is sure, so the earlier rules pass and
             // the three spades, just enough, let the 3 go.
             t.Hand(1, "S3 S7 S9 H2 H5 C3 C6 D4 D8");
             t.match.SpadesBroken = true;
             t.Trick(1, "");
         },
         1, "Spade3", "5 Seat1 自已不叫零 队友不叫零 先手 可以出黑桃且黑桃大于等于3张的时候小吊主Spade3"},
        {"opponent with 2 spades: smallest of the shortest side suit",
         [](Table& t) {
             // Two spades are one short of the small spade lead. Hearts and clubs tie with two
             // cards each against three diamonds, and the 2 is the smallest card of the tied
             // suits.
             t.Hand(1, "S7 S9 H2 H5 C3 C6 D4 D8 D9");
             t.match.SpadesBroken = true;
             t.Trick(1, "");
         },
         1, "Heart2",
         "5 Seat1 自已不叫零 队友不叫零 先手 出花色最少的副牌（有并列出并列花色里面的最小牌）Heart2"},
        {"3 spades before spades are broken: no spade lead",
         [](Table& t) {
             // The same hand as in the small spade case, but with the flag left false, so the lead
             // moves to the side suits.
             t.Hand(1, "S3 S7 S9 H2 H5 C3 C6 D4 D8");
             t.Trick(1, "");
         },
         1, "Heart2", nullptr},
        {"spades only, too few for L6: the smallest spade",
         [](Table& t) {
             // A hand of spades alone may lead one even before they are broken.
             t.Hand(1, "S3 S7");
             t.Trick(1, "");
         },
         1, "Spade3", "12 Seat1 自已不叫零 队友不叫零 先手 出最小的黑桃Spade3"},
    });
}

TEST(CardAdvice, LeadingWithKnownSpades) {
    // The human's partner with 6 spades and the ace; the others hold 5 together.
    auto deal = [](Table& t, const char* opponent1, const char* opponent3) {
        t.match.SpadesBroken = true;
        t.Hand(2, "SA S2 S3 S4 S5 S6 H2 H3 C3 C4");
        t.Hand(0, "S7 S8 H4 H5");
        t.Hand(1, opponent1);
        t.Hand(3, opponent3);
        t.Trick(2, "");
    };
    RunCases({
        {"more spades than the others and a sure top spade", [&](Table& t) { deal(t, "S9 S10 D2", "SJ D3"); },
         2, "SpadeA",
         "4 Seat2 自已不叫零 队友不叫零 先手 真人或队友 可以出黑桃的时候 如果手里的黑桃比其他三家都多 "
         "并且存在绝对大牌 "
         "那就从最大的黑桃开始依次出 直到两个对手都没有黑桃SpadeA"},
        {"both opponents out of spades: no more spade leads", [&](Table& t) { deal(t, "D2 D5 D6", "D3 D7"); },
         2, "Heart2", nullptr},
        {"top spade not sure: no L5a",
         [&](Table& t) {
             deal(t, "S9 S10 D2", "SJ D3");
             // Deals seat 2 again over the hand from deal(). It still has 6 spades against 5, so
             // the missing ace is the only difference from the first case.
             t.Hand(2, "SK S2 S3 S4 S5 S6 H2 H3 C3 C4");  // the ace is still out
         },
         2, "Heart2", nullptr},
        {"3 low spades against 10: small spade (L5b)",
         [](Table& t) {
             t.match.SpadesBroken = true;
             // Three spades against 4 + 3 + 3 = 10: fewer than the others together but not fewer
             // than 3, so the smallest is led.
             t.Hand(2, "S2 S3 S4 H2 H3 C3 C4");
             t.Hand(0, "S5 S6 S7 S8");
             t.Hand(1, "S9 S10 SJ");
             t.Hand(3, "SQ SK SA");
             t.Trick(2, "");
         },
         2, "Spade2",
         "7 Seat2 自已不叫零 队友不叫零 先手 真人或队友 可以出黑桃的时候 如果手里的黑桃比其他三家都少 "
         "但是大于等于3的时候小吊主Spade2"},
        {"3 spades, more than the others but no sure top: L7 (L6 is not for these seats)",
         [](Table& t) {
             t.match.SpadesBroken = true;
             // Three spades against the partner's two and none at seats 1 and 3. That is more than
             // the others, so the rule for the shorter side does not apply, and the 4 is no sure
             // top.
             t.Hand(0, "S2 S3 S4 H2 H3 C3 C4 D4 D5");
             t.Hand(2, "S5 S6");
             t.Trick(0, "");
         },
         0, "Heart2", nullptr},
    });
}

TEST(CardAdvice, LeadingBesideNilPartner) {
    RunCases({
        {"spades not broken: highest number among side cards",
         [](Table& t) {
             Nil(t, 2);
             // The ace of spades may not be led yet, and the king of hearts is not sure while its
             // ace is out, so the highest number decides. This line ends without naming the card.
             t.Hand(0, "SA S3 HK H4 C5 D6");
             t.Trick(0, "");
         },
         0, "HeartK", "8 Seat0 自已不叫零 队友叫零 先手 桌面上最大牌 出数值最大的牌"},
        {"spades broken: the sure spade first",
         [](Table& t) {
             Nil(t, 2);
             t.match.SpadesBroken = true;
             // The same hand with spades broken: the ace is now legal as well as sure, and it goes
             // ahead of the king of hearts.
             t.Hand(0, "SA S3 HK H4 C5 D6");
             t.Trick(0, "");
         },
         0, "SpadeA",
         "8 Seat0 自已不叫零 队友叫零 先手 桌面上最大牌 "
         "可以出黑桃且黑桃中有绝对大牌的时候打黑桃绝对大牌SpadeA"},
        {"a sure side winner before anything else",
         [](Table& t) {
             Nil(t, 2);
             t.match.SpadesBroken = true;
             // Both black aces are sure; the side suit is tried before the spades.
             t.Hand(0, "SA S3 HK H4 CA D6");
             t.Trick(0, "");
         },
         0, "ClubA", "8 Seat0 自已不叫零 队友叫零 先手 桌面上最大牌 优先打副牌中剩余牌中的绝对大牌ClubA"},
        {"partner void, opponents not",
         [](Table& t) {
             Nil(t, 2);
             // The nil partner need not follow diamonds. The highest diamond is led although the
             // king of hearts has a higher number.
             t.RunOut(2, {kDiamond});
             t.Hand(0, "S3 HK H4 C5 D6 D9");
             t.Trick(0, "");
         },
         0, "Diamond9",
         "8 Seat0 自已不叫零 队友叫零 先手 桌面上最大牌 "
         "先打队友没有且对手有的副牌花色(有并列出数量少的花色的大牌)Diamond9"},
        {"spades only, unbroken: its highest spade",
         [](Table& t) {
             Nil(t, 2);
             // Spades are still unbroken, but with nothing else in hand they may be led.
             t.Hand(0, "S3 S9 SQ");
             t.Trick(0, "");
         },
         0, "SpadeQ", nullptr},
    });
}

TEST(CardAdvice, FollowingNormal) {
    RunCases({
        {"last, partner's king winning: lowest",
         [](Table& t) {
             // The partner at seat 2 already wins and nobody plays after seat 0, so the ace would
             // only take the partner's own trick.
             t.Hand(0, "HA H3");
             t.Trick(1, "H5 HK H7");
         },
         0, "Heart3",
         "12 Seat0 自已不叫零 队友不叫零 接牌 有同花色 收尾且队友大牌HeartK 出同花色最小牌Heart3"},
        {"third, partner's queen winning, the king played: lowest (nothing between)",
         [](Table& t) {
             // The king is the only card between the queen and the ace. With it gone, the ace
             // would win no more than the queen does, so it is saved.
             t.Played("HK");
             t.Hand(0, "HA H4");
             t.Trick(2, "HQ H5");
         },
         0, "Heart4",
         "12 Seat0 自已不叫零 队友不叫零 接牌 有同花色 "
         "队友大牌，手上有比其大的牌，且中间牌出完或在我手上，出最小牌Heart4"},
        {"third, partner's ten winning, the queen out: overtake with the ace",
         [](Table& t) {
             // The jack, queen and king are still out and seat 1 has yet to play, so the partner's
             // 10 is not enough and the ace takes over.
             t.Hand(0, "HA H4");
             t.Trick(2, "H10 H5");
         },
         0, "HeartA",
         "12 Seat0 自已不叫零 队友不叫零 接牌 有同花色 "
         "手上同花色的牌比桌面最大牌Heart10大,且队友非大牌或非绝对大牌 "
         "出同花色最大牌HeartA"},
        {"third, partner winning and next known out of the suit: lowest",
         [](Table& t) {
             // The same trick as above, but seat 1 cannot follow hearts and so cannot beat the 10
             // with one; the ace is kept.
             t.RunOut(1, {kHeart});
             t.Hand(0, "HA H4");
             t.Trick(2, "H10 H5");
         },
         0, "Heart4",
         "12 Seat0 自已不叫零 队友不叫零 接牌 有同花色 "
         "倒数第二出牌，队友大牌且下家绝花色,出同花色最小牌Heart4"},
        {"second, opponent's 9 winning: the king",
         [](Table& t) {
             t.Hand(0, "CK C5");
             t.Trick(3, "C9");
         },
         0, "ClubK", nullptr},
        {"last, opponent's 9 winning: the king when it is the smallest winner",
         [](Table& t) {
             t.Hand(0, "CK C5");
             t.Trick(1, "C2 C3 C9");
         },
         0, "ClubK", nullptr},
        {"last, opponent's 9 winning: the ten",
         [](Table& t) {
             // Nobody plays after seat 0, so the 10 is enough against the 9 and the king stays in
             // hand. In the case above the king was the only winner.
             t.Hand(0, "CK C10 C5");
             t.Trick(1, "C2 C3 C9");
         },
         0, "Club10",
         "11 Seat0 自已不叫零 队友不叫零 接牌 有同花色 收尾 队友非大牌，出比桌面上大的最小牌Club10"},
        {"opponent on an intact nil leads: stay under with the smallest",
         [](Table& t) {
             Nil(t, 3);
             // Any card under the 7 leaves the trick with the nil bidder and breaks the nil. The 6
             // would do as well, but the smallest goes, unlike a seat on nil, which sheds its
             // biggest loser.
             t.Hand(0, "D9 D6 D2");
             t.Trick(3, "D7");
         },
         0, "Diamond2",
         "11 Seat0 自已不叫零 队友不叫零 接牌 有同花色 收尾 对手叫零且大牌Diamond7 出同花色最小牌Diamond2"},
        {"opponent on an intact nil, cannot stay under: biggest",
         [](Table& t) {
             Nil(t, 3);
             // Both cards beat the 7, so the trick cannot be left to the nil bidder, and the
             // higher card is spent on it.
             t.Hand(0, "D9 D8");
             t.Trick(3, "D7");
         },
         0, "Diamond9", nullptr},
        {"an opponent trumped: smallest of the suit",
         [](Table& t) {
             t.Hand(0, "HA H3");
             // Seat 3 has trumped, so even the ace of hearts loses; having to follow suit, the
             // seat gives its lowest.
             t.Trick(1, "H5 H9 S2");
         },
         0, "Heart3",
         "12 Seat0 自已不叫零 队友不叫零 接牌 桌面上最大牌Spade2 有同花色 以上条件都不满足 "
         "出同花色最小的牌Heart3"},
    });
}

TEST(CardAdvice, FollowingBesideNilPartner) {
    RunCases({
        {"third: overtake the nil partner with the biggest",
         [](Table& t) {
             Nil(t, 2);
             // The 9 would beat the partner's 8 too, but seat 1 is still to play, so the jack is
             // used to hold the trick.
             t.Hand(0, "SJ S9");
             t.Trick(2, "S8 S5");
         },
         0, "SpadeJ",
         "12 Seat0 自已不叫零 队友叫零 接牌 桌面上最大牌Spade8 有同花色 不收尾 有同花色比桌面上大牌大的牌 "
         "出同花色最大牌SpadeJ"},
        {"last: the smallest that wins",
         [](Table& t) {
             Nil(t, 2);
             // Now seat 0 plays last, so the 9 is sure to take the trick off the partner and the
             // jack is saved.
             t.Hand(0, "SJ S9");
             t.Trick(1, "S2 S8 S5");
         },
         0, "Spade9",
         "12 Seat0 自已不叫零 队友叫零 接牌 桌面上最大牌Spade8 有同花色 收尾 "
         "出比桌面上牌都大的同花色最小的牌Spade9"},
        {"cannot win: lowest",
         [](Table& t) {
             Nil(t, 2);
             t.Hand(0, "S3 S2");
             t.Trick(1, "S6 S8 S5");
         },
         0, "Spade2", nullptr},
        {"opponent nil winning: lowest",
         [](Table& t) {
             Nil(t, 2);
             Nil(t, 1);
             // The queen would take the trick away from seat 1, whose nil breaks if it wins; the 3
             // leaves it there.
             t.Hand(0, "HQ H3");
             t.Trick(1, "H9 H4");
         },
         0, "Heart3",
         "12 Seat0 自已不叫零 队友叫零 接牌 桌面上最大牌Heart9 有同花色 收尾 对手叫零且大牌 "
         "出同花色最小的牌Heart3"},
    });
}

TEST(CardAdvice, DiscardChoice) {
    Table t;
    auto hand = MakeHand("DA DK CA S2");  // every side card a sure winner
    // Nothing has been played, so all 52 cards count as remaining. RunOut does not change them, so
    // the masks stay right for the calls below.
    auto remaining = RemainingMasks::From(t.match.RemainingCardsGroupBySuit());
    // The king of diamonds is sure because its ace is in the same hand. When every side card is a
    // winner, the lowest number goes.
    EXPECT_EQ(Name(DiscardChoice(*hand, remaining, &t.Seat(1), &t.Seat(3))), "DiamondK");
    t.RunOut(3, {kClub});  // the previous seat shown out of clubs
    EXPECT_EQ(Name(DiscardChoice(*hand, remaining, &t.Seat(1), &t.Seat(3))), "ClubA");
    // The same choice asked through the hand, with the match and the next, partner and previous
    // seats.
    EXPECT_EQ(Name(hand->FindSmallest(t.match, &t.Seat(1), &t.Seat(2), &t.Seat(3))), "ClubA");
    // Spades are never offered as a discard: no side card gives null, and the caller has to choose
    // a spade itself.
    EXPECT_EQ(DiscardChoice(*MakeHand("S2 S9"), remaining, &t.Seat(1), &t.Seat(3)), nullptr);
}

TEST(CardAdvice, VoidNormal) {
    RunCases({
        {"opponent nil winning a heart: throw the smallest club, no trump",
         [](Table& t) {
             Nil(t, 3);
             // A spade would take the trick and save seat 3's nil. Among eleven cards the 2 of
             // clubs is the lowest outside spades.
             t.Hand(0, "C2 C5 C7 C9 D3 D4 D6 D8 D10 S2 S3");
             t.Trick(3, "H9");
         },
         0, "Club2",
         "3 Seat0 自已不叫零 队友不叫零 接牌 桌面上最大牌Heart9 无同花色 对手叫零且大牌，消牌Club2"},
        {"next out of the suit: biggest spade even when last and partner winning",
         [](Table& t) {
             // Seat 1 led this trick and will not play again in it, yet the rule about the next
             // seat is tried before the one about the last seat, so the king of spades goes over
             // the partner's king.
             t.RunOut(1, {kHeart});
             t.Hand(0, "S4 SK D2 D3");
             t.Trick(1, "H5 HK H7");
         },
         0, "SpadeK",
         "10 Seat0 自已不叫零 队友不叫零 接牌 桌面上最大牌HeartK 无同花色 已知下家绝当前花色 "
         "出最大黑桃SpadeK"},
        {"next out of the suit, second to play",
         [](Table& t) {
             t.RunOut(1, {kHeart});
             // Here seat 1 is still to play and may trump, so the small spade could be beaten.
             t.Hand(0, "S4 SK D2 D3");
             t.Trick(3, "H9");
         },
         0, "SpadeK", nullptr},
        {"last, partner winning: discard although it could trump",
         [](Table& t) {
             // The same trick with nothing known of seat 1: now the last seat leaves it to its
             // partner.
             t.Hand(0, "S4 SK D2 D9");
             t.Trick(1, "H5 HK H7");
         },
         0, "Diamond2",
         "10 Seat0 自已不叫零 队友不叫零 接牌 桌面上最大牌HeartK 无同花色 收尾且队友大牌 消牌 "
         "没有就出最小的黑桃 Diamond2"},
        {"last, partner winning, spades only: smallest spade",
         [](Table& t) {
             // With no side card to throw, a spade has to go, even over the partner's winning
             // king.
             t.Hand(0, "S4 SK");
             t.Trick(1, "H5 HK H7");
         },
         0, "Spade4", nullptr},
        {"opponent, partner's club ace winning, 4 clubs out: discard",
         [](Table& t) {
             // Seven clubs played and two on the table leave 13 - 9 = 4, more than the limit of 2.
             // The lone heart goes before the lower 4 of diamonds, which has another diamond
             // beside it.
             t.Played("C3 C4 C5 C6 C7 C8 C9");
             t.Hand(1, "S3 SK D4 D8 H5");
             t.Trick(3, "CA C2");
         },
         1, "Heart5",
         "9 Seat1 自已不叫零 队友不叫零 接牌 桌面上最大牌ClubA 无同花色 "
         "不收尾队友是绝对大牌花色总余牌数>2，消牌Heart5"},
        {"the same with 3 clubs out: discard",
         [](Table& t) {
             // 13 - 8 - 2 = 3 clubs are out, the smallest count that still discards.
             t.Played("C3 C4 C5 C6 C7 C8 C9 C10");
             t.Hand(1, "S3 SK D4 D8 H5");
             t.Trick(3, "CA C2");
         },
         1, "Heart5", nullptr},
        {"the same with 2 clubs out: trumps with its biggest spade",
         [](Table& t) {
             // 13 - 9 - 2 = 2 clubs are out. Now the next seat may well be void, so the ace is no
             // longer relied on and the king of spades goes over it.
             t.Played("C3 C4 C5 C6 C7 C8 C9 C10 CJ");
             t.Hand(1, "S3 SK D4 D8 H5");
             t.Trick(3, "CA C2");
         },
         1, "SpadeK",
         "9 Seat1 自已不叫零 队友不叫零 接牌 桌面上最大牌ClubA 无同花色 以上条件都不满足的时候 "
         "出最大的黑桃SpadeK"},
        {"human's partner, the ace behind the human's king: smallest spade",
         [](Table& t) {
             // The human's partner looks at seat 3's actual cards: the ace of clubs there beats
             // the king, and as seat 3 must follow clubs, the smallest spade is enough.
             t.Hand(3, "CA C4 D2");
             t.Hand(2, "S4 S9 D5 H6");
             t.Trick(0, "CK C2");
         },
         2, "Spade4",
         "10 Seat2 自已不叫零 队友不叫零 接牌 桌面上最大牌ClubK 无同花色 不收尾队友是大牌 "
         "真人队友，明牌得知下家要的起，是同花色出最小黑桃Spade4"},
        {"human's partner, next cannot beat the human's card: discard",
         [](Table& t) {
             // Seat 3 must follow with the 4, so the king holds and no spade is spent. The 5 of
             // diamonds is the lower of the two side cards.
             t.Hand(3, "C4 D2");
             t.Hand(2, "S4 S9 D5 H6");
             t.Played("CA CQ");
             t.Trick(0, "CK C2");
         },
         2, "Diamond5",
         "10 Seat2 自已不叫零 队友不叫零 接牌 桌面上最大牌ClubK 无同花色 不收尾队友是大牌 "
         "真人队友，明牌得知下家要不起，消牌Diamond5"},
        {"human's partner over the next seat's trump: its queen, the line names the discard",
         [](Table& t) {
             // Seat 3 has no club and can trump with the 9, so the 2 is not enough and the queen
             // goes. The expected text ends with the card the discard rule would pick, not with
             // the one played.
             t.Hand(3, "S9 S3 D2 H2");
             t.Hand(2, "SQ S2 D5 H6");
             t.Trick(0, "CJ C3");
         },
         2, "SpadeQ",
         "10 Seat2 自已不叫零 队友不叫零 接牌 桌面上最大牌ClubJ 无同花色 不收尾队友是大牌 "
         "真人队友，明牌得知下家要的起，无同花色出 "
         "比下家大的黑桃Diamond5"},
        {"human's partner with only the 8 under next's 9: on to the small trump",
         [](Table& t) {
             t.Hand(3, "S9 S3 D2 H2");
             // The 8 cannot top seat 3's 9, so this rule gives nothing and the count decides: 13 -
             // 2 = 11 clubs are out, more than 3, and the lowest spade goes.
             t.Hand(2, "S8 S2 D5 H6");
             t.Trick(0, "CJ C3");
         },
         2, "Spade2",
         "10 Seat2 自已不叫零 队友不叫零 接牌 桌面上最大牌ClubJ 无同花色 当前花色总余牌数>3 "
         "出最小黑桃Spade2"},
        {"4 or more of the suit out: trump small",
         [](Table& t) {
             t.Hand(0, "S5 SK D2 D7");
             t.Trick(3, "H9");
         },
         0, "Spade5", nullptr},
        {"3 out, second: trump with the king",
         [](Table& t) {
             // Nine hearts played and one on the table leave 13 - 10 = 3, one short of the four a
             // small trump needs. Two seats are still to play, so the king is used.
             t.Played("H2 H3 H4 H5 H6 H7 H8 H10 HJ");
             t.Hand(0, "S5 SK D2 D7");
             t.Trick(3, "H9");
         },
         0, "SpadeK", nullptr},
        {"3 out, last: the smallest trump that wins",
         [](Table& t) {
             // Eight hearts played and two on the table leave 3 again, but seat 0 is last and the
             // 5 already beats the 10 of hearts.
             t.Played("H2 H3 H4 H5 H6 H7 H8 HJ");
             t.Hand(0, "S5 SK D2 D7");
             t.Trick(1, "H9 D3 H10");
         },
         0, "Spade5",
         "10 Seat0 自已不叫零 队友不叫零 接牌 桌面上最大牌Heart10 无同花色 收尾 "
         "出比桌面上牌都大的最小黑桃Spade5"},
        {"cannot trump: discard",
         [](Table& t) {
             // Seat 3 trumped with the 10 and both spades are lower, so they are kept and the
             // lowest side card goes.
             t.Hand(0, "S5 S2 D2 D7");
             t.Trick(1, "H9 D3 S10");
         },
         0, "Diamond2",
         "10 Seat0 自已不叫零 队友不叫零 接牌 桌面上最大牌Spade10 无同花色 "
         "毙不起，消牌，没有就出最小的黑桃Diamond2"},
    });
}

TEST(CardAdvice, VoidBesideNilPartner) {
    RunCases({
        {"nil partner winning: the smallest card that beats it, even when last",
         [](Table& t) {
             Nil(t, 2);
             // With a partner on nil its winning card is something to beat: the 5 of spades takes
             // the trick, where beside a normal partner the last seat would discard.
             t.Hand(0, "S5 SK D2");
             t.Trick(1, "H5 H9 H7");
         },
         0, "Spade5",
         "11 Seat0 自已不叫零 队友叫零 接牌 桌面上最大牌Heart9 无同花色 队友大牌 出比队友大的最小牌Spade5"},
        {"cannot trump: discard",
         [](Table& t) {
             Nil(t, 2);
             // The 2 of spades cannot beat the 7 that seat 3 put down, so trumping would waste it.
             t.Hand(0, "S2 D2 D9");
             t.Trick(1, "H5 H9 S7");
         },
         0, "Diamond2", nullptr},
        {"last: smallest winning spade",
         [](Table& t) {
             Nil(t, 2);
             t.Hand(0, "S5 SK D2");
             t.Trick(1, "H9 H2 H7");
         },
         0, "Spade5",
         "11 Seat0 自已不叫零 队友叫零 接牌 桌面上最大牌Heart9 无同花色 收尾 "
         "出比桌面上牌都大的最小黑桃Spade5"},
        {"next known out: biggest spade",
         [](Table& t) {
             Nil(t, 2);
             // Seat 1 plays later and is out of hearts, so it could trump over the 5; the king is
             // hard to beat.
             t.RunOut(1, {kHeart});
             t.Hand(0, "S5 SK D2");
             t.Trick(3, "H9");
         },
         0, "SpadeK", nullptr},
        {"many of the suit out: smallest spade",
         [](Table& t) {
             Nil(t, 2);
             t.Hand(0, "S5 SK D2");
             t.Trick(3, "H9");
         },
         0, "Spade5", nullptr},
        {"few out: biggest spade",
         [](Table& t) {
             Nil(t, 2);
             // 13 - 9 - 1 = 3 hearts are out, against 12 in the case above, so a later seat is
             // more likely to trump and the small spade gives way to the king.
             t.Played("H2 H3 H4 H5 H6 H7 H8 H10 HJ");
             t.Hand(0, "S5 SK D2");
             t.Trick(3, "H9");
         },
         0, "SpadeK",
         "11 Seat0 自已不叫零 队友叫零 接牌 桌面上最大牌Heart9 无同花色 以上条件都不满足的时候 "
         "出最大的黑桃SpadeK"},
    });
}

TEST(CardAdvice, SilentWithoutListenersAndEmptyHand) {
    Table t;
    t.Hand(0, "HA H3");
    t.Trick(1, "H5 HK H7");
    // No capture exists yet, so the decision is made without a listener and must give the same
    // card as with one.
    EXPECT_FALSE(Platform::LogActive());
    EXPECT_EQ(Name(t.Hint(0)), "Heart3");
    Table empty;
    empty.Hand(0, "");
    empty.Trick(0, "");
    HintCapture capture;
    // An empty hand gives null and writes no line, even while a capture is listening.
    EXPECT_EQ(empty.Hint(0), nullptr);
    EXPECT_TRUE(capture.lines.empty());
}

TEST(CardAdvice, HintCardUsesTheMatchTurn) {
    Table t;
    t.Hand(0, "HA H3");
    t.Trick(1, "H5 HK H7");
    // HintCard takes the table from the match the seat has joined, while a player without a match
    // gets null.
    EXPECT_EQ(Name(HintCard(t.Seat(0))), "Heart3");
    Player lonely;
    EXPECT_EQ(HintCard(lonely), nullptr);
    // Without a known trick starter the leader is found from the cards on the table.
    Player& me = t.Seat(0);
    EXPECT_EQ(Name(me.HandPokers->Hint(me, nullptr, false, &t.match)), "Heart3");
    Table second;
    second.Hand(0, "HA H3 D4 DK");
    second.Trick(3, "D9");
    // The 9 on the table makes seat 0 a follower, so it must play diamonds and takes the king, not
    // a card it would lead.
    EXPECT_EQ(Name(second.Seat(0).HandPokers->Hint(second.Seat(0), nullptr, false, &second.match)),
              "DiamondK");
    Table open;
    open.Hand(0, "HA H3 D4");
    open.Trick(0, "");
    Player& leader = open.Seat(0);
    // With no card on the table at all the asking seat counts as the leader, and its lone diamond
    // goes before the sure ace of hearts.
    EXPECT_EQ(Name(leader.HandPokers->Hint(leader, nullptr, false, &open.match)), "Diamond4");
}

// Whether the deciding seat leads is asked of the trick starter's seat: the same object or the same id,
// long ids (the computer seats' GUID texts) included, even when two ids share their first letters.
TEST(CardAdvice, TheLeaderIsKnownByItsId) {
    Table t;
    // The ids differ only in their last character, so a comparison that stops early would take
    // every seat for the leader. They are set before Trick, which stores the starter's id.
    for (int i = 0; i < 4; ++i) t.Seat(i).PlayerId = "0123456789abcdef-seat-" + std::to_string(i);
    t.Hand(1, "H5 D9 C3");
    t.Trick(0, "");
    Player& seat = t.Seat(1);
    // Equal only by id, so a comparison of addresses alone would make this case a follower.
    Player twin(seat.PlayerId, "Twin", "", false);  // another object carrying seat 1's id
    struct Case {
        const char* name;
        Player* starter;
        const char* role;  // the word of the line for leading or following
    };
    for (const Case& c :
         {Case{"the seat itself", &seat, "先手"}, Case{"another object with its id", &twin, "先手"},
          Case{"a seat whose id differs after the same first letters", &t.Seat(3), "接牌"}}) {
        SCOPED_TRACE(c.name);
        HintCapture capture;
        // The starter passed here decides the role, although Trick(0) names seat 0 as the starter
        // of the match.
        ASSERT_NE(seat.HandPokers->Hint(seat, c.starter, false, &t.match), nullptr);
        ASSERT_EQ(capture.lines.size(), 1u);
        EXPECT_NE(capture.Last().find(c.role), std::string::npos) << capture.Last();
    }
}

// A leading seat's line that names the winning card reads it from the table, as a follower's does.
TEST(CardAdvice, ALeadersLineNamesTheCardOnTheTable) {
    Table t;
    Nil(t, 3);
    t.Hand(1, "HA H3 D4");
    // The starter handed to Hint below is seat 1 itself, so it plays as a leader with seat 0's
    // club in front of it. The wording for a nil partner is used because it names the winning
    // card.
    t.Trick(0, "C9");  // a card already down, though seat 1 is said to lead
    Player& seat = t.Seat(1);
    HintCapture capture;
    EXPECT_EQ(Name(seat.HandPokers->Hint(seat, &seat, false, &t.match)), "HeartA");
    EXPECT_EQ(capture.Last(),
              "11 Seat1 自已不叫零 队友叫零 先手 桌面上最大牌Club9 优先打副牌中剩余牌中的绝对大牌HeartA");
}

}  // namespace
