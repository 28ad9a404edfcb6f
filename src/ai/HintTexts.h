/*
 * Supplies the Chinese log lines that tell which advice rule chose a card and in what situation.
 * The texts divide by whether the seat bid nil, whether its partner did, and whether the seat
 * leads, follows suit or has none of the led suit. They hold no logic: the code that applies a
 * rule has to pair it with its own text and pass the cards in the order that text expects.
 */
#pragma once
// The information lines of the card advice, one per rule: {0} trick number, {1} seat index, {2} and {3}
// the cards named by each rule (see CardAdvice.cpp for which card goes where). One line per text, so that
// each reads exactly as it is logged.

namespace Spades::Data::HintTexts {

// clang-format off
inline constexpr const char* kD1_PartnerNil = "{0} Seat{1} 自己叫零 队友叫零 先手 出能出的花色中的最小牌{2}";
// Here {2} is the highest card on the table and {3} the card played, while in kD1_PartnerNil {2}
// is the card played. Exchanging two texts therefore means checking their arguments too.
inline constexpr const char* kD1 = "{0} Seat{1} 自己叫零 队友不叫零 先手 桌面上最大牌{2} 出能出的花色中的最小牌{3}";
// A nil bidder sheds the highest card that still loses: with the queen winning and J, 4, 2 of the
// suit in hand, the text describes playing the jack.
inline constexpr const char* kD2_PartnerNil = "{0} Seat{1} 自己叫零 队友叫零 接牌 桌面上最大牌{2} 有同花色 出比桌面上最大牌小的同花色最大牌{3}";
inline constexpr const char* kD2 = "{0} Seat{1} 自己叫零 队友不叫零 接牌 桌面上最大牌{2} 有同花色 出比桌面上最大牌小的同花色最大牌{3}";
inline constexpr const char* kD3_PartnerNil = "{0} Seat{1} 自己叫零 队友叫零 接牌 没有比桌面最大牌{2}小的牌 出同花色最小牌{3}";
inline constexpr const char* kD3 = "{0} Seat{1} 自己叫零 队友不叫零 接牌 有同花色 没有比桌面最大牌{2}小的牌 出同花色最小牌{3}";
// The sign 》 ranks ties: a single card first, then spades, then other suits. kD4 ends its ranking
// with the suit holding fewer cards instead.
inline constexpr const char* kD4_PartnerNil = "{0} Seat{1} 自己叫零 队友叫零 接牌 桌面上最大牌{2} 无同花色 出比桌面上最大牌小的绝对大牌（并列情况下 1张 》黑桃 》其它花色）{3}";
inline constexpr const char* kD4 = "{0} Seat{1} 自己叫零 队友不叫零 接牌 桌面上最大牌{2} 无同花色 出比桌面上最大牌小的绝对大牌（并列情况下 1张 》黑桃 》数量少的优先）{3}";
inline constexpr const char* kD5_PartnerNil = "{0} Seat{1} 自己叫零 队友叫零 接牌 桌面上最大牌{2} 无同花色 出比桌面上最大牌小的最大牌{3}";
inline constexpr const char* kD5 = "{0} Seat{1} 自己叫零 队友不叫零 接牌 桌面上最大牌{2} 无同花色 出比桌面上最大牌小的最大牌{3}";
inline constexpr const char* kD6_PartnerNil = "{0} Seat{1} 自己叫零 队友叫零 接牌 没有比桌面最大牌{2}小的牌 出同花色最小牌{3}";
inline constexpr const char* kD6 = "{0} Seat{1} 自己叫零 队友不叫零 接牌 无同花色 手上牌都比桌面上最大牌{2}大，出最小牌{3}";
inline constexpr const char* kL1 = "{0} Seat{1} 自已不叫零 队友不叫零 先手 先打队友没有且对手有的副牌花色(有并列出数量少的花色的大牌){2}";
inline constexpr const char* kL2 = "{0} Seat{1} 自已不叫零 队友不叫零 先手 先打队友没有的副牌花色(有并列出数量少的花色的大牌){2}";
inline constexpr const char* kL3 = "{0} Seat{1} 自已不叫零 队友不叫零 先手 优先绝副牌花色（只有一张）{2}";
// An absolute high card is the highest of its suit among the cards remaining, so a queen counts
// once the ace and king are gone.
inline constexpr const char* kL4 = "{0} Seat{1} 自已不叫零 队友不叫零 先手 优先打副牌中剩余牌中的绝对大牌（并列的情况下数量少的优先）{2}";
inline constexpr const char* kL6 = "{0} Seat{1} 自已不叫零 队友不叫零 先手 可以出黑桃且黑桃大于等于3张的时候小吊主{2}";
inline constexpr const char* kL7 = "{0} Seat{1} 自已不叫零 队友不叫零 先手 出花色最少的副牌（有并列出并列花色里面的最小牌）{2}";
inline constexpr const char* kL8 = "{0} Seat{1} 自已不叫零 队友不叫零 先手 出最小的黑桃{2}";
inline constexpr const char* kLN1 = "{0} Seat{1} 自已不叫零 队友叫零 先手 桌面上最大牌{2} 优先打副牌中剩余牌中的绝对大牌{3}";
inline constexpr const char* kLN2 = "{0} Seat{1} 自已不叫零 队友叫零 先手 桌面上最大牌{2} 可以出黑桃且黑桃中有绝对大牌的时候打黑桃绝对大牌{3}";
inline constexpr const char* kLN3 = "{0} Seat{1} 自已不叫零 队友叫零 先手 桌面上最大牌{2} 先打队友没有且对手有的副牌花色(有并列出数量少的花色的大牌){3}";
inline constexpr const char* kLN4 = "{0} Seat{1} 自已不叫零 队友叫零 先手 桌面上最大牌{2} 先打队友没有的副牌花色(有并列出数量少的花色的大牌){3}";
inline constexpr const char* kLN5 = "{0} Seat{1} 自已不叫零 队友叫零 先手 桌面上最大牌{2} 出数值最大的牌";
inline constexpr const char* kF1 = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 有同花色 收尾且队友大牌{2} 出同花色最小牌{3}";
// Playing low leaves the trick with the opponent who bid nil, which breaks that bid.
inline constexpr const char* kF2 = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 有同花色 收尾 对手叫零且大牌{2} 出同花色最小牌{3}";
inline constexpr const char* kF3 = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 有同花色 收尾 队友非大牌，出比桌面上大的最小牌{2}";
inline constexpr const char* kF4 = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 有同花色 倒数第二出牌，队友大牌且下家绝花色,出同花色最小牌{2}";
// A higher card gains nothing here: if the partner's ten is winning and the jack and queen are
// gone, the king beats no more remaining cards than the ten does.
inline constexpr const char* kF5 = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 有同花色 队友大牌，手上有比其大的牌，且中间牌出完或在我手上，出最小牌{2}";
inline constexpr const char* kF6 = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 有同花色 手上同花色的牌比桌面最大牌{2}大,且队友非大牌或非绝对大牌 出同花色最大牌{3}";
inline constexpr const char* kF7 = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 桌面上最大牌{2} 有同花色 以上条件都不满足 出同花色最小的牌{3}";
inline constexpr const char* kFN1 = "{0} Seat{1} 自已不叫零 队友叫零 接牌 桌面上最大牌{2} 有同花色 收尾 对手叫零且大牌 出同花色最小的牌{3}";
inline constexpr const char* kFN2 = "{0} Seat{1} 自已不叫零 队友叫零 接牌 桌面上最大牌{2} 有同花色 收尾 出比桌面上牌都大的同花色最小的牌{3}";
inline constexpr const char* kFN3 = "{0} Seat{1} 自已不叫零 队友叫零 接牌 桌面上最大牌{2} 有同花色 不收尾 有同花色比桌面上大牌大的牌 出同花色最大牌{3}";
inline constexpr const char* kFN4 = "{0} Seat{1} 自已不叫零 队友叫零 接牌 桌面上最大牌{2} 有同花色 以上条件都不满足 出同花色最小的牌{3}";
inline constexpr const char* kV1 = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 桌面上最大牌{2} 无同花色 对手叫零且大牌，消牌{3}";
// A next seat without the led suit may trump as well, so a low spade could be beaten.
inline constexpr const char* kV2 = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 桌面上最大牌{2} 无同花色 已知下家绝当前花色 出最大黑桃{3}";
inline constexpr const char* kV3 = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 桌面上最大牌{2} 无同花色 收尾且队友大牌 消牌 没有就出最小的黑桃 {3}";
inline constexpr const char* kV5 = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 桌面上最大牌{2} 无同花色 当前花色总余牌数>3 出最小黑桃{3}";
inline constexpr const char* kV6 = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 桌面上最大牌{2} 无同花色 收尾 出比桌面上牌都大的最小黑桃{3}";
inline constexpr const char* kV7 = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 桌面上最大牌{2} 无同花色 以上条件都不满足的时候 出最大的黑桃{3}";
inline constexpr const char* kV8 = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 桌面上最大牌{2} 无同花色 毙不起，消牌，没有就出最小的黑桃{3}";
inline constexpr const char* kVN1 = "{0} Seat{1} 自已不叫零 队友叫零 接牌 桌面上最大牌{2} 无同花色 对手叫零且大牌，对手叫零且大牌，消牌{3}";
// The partner's nil is covered by taking the trick from it, at the cost of the lowest card that
// does so; {2} is the partner's card.
inline constexpr const char* kVN2 = "{0} Seat{1} 自已不叫零 队友叫零 接牌 桌面上最大牌{2} 无同花色 队友大牌 出比队友大的最小牌{3}";
inline constexpr const char* kVN3 = "{0} Seat{1} 自已不叫零 队友叫零 接牌 桌面上最大牌{2} 无同花色 毙不起，消牌，没有就出最小的黑桃 {3}";
inline constexpr const char* kVN4 = "{0} Seat{1} 自已不叫零 队友叫零 接牌 桌面上最大牌{2} 无同花色 收尾 出比桌面上牌都大的最小黑桃{3}";
inline constexpr const char* kVN5 = "{0} Seat{1} 自已不叫零 队友叫零 接牌 桌面上最大牌{2} 无同花色 已知下家绝当前花色 出最大黑桃{3}";
inline constexpr const char* kVN6 = "{0} Seat{1} 自已不叫零 队友叫零 接牌 桌面上最大牌{2} 无同花色 当前花色总余牌数>3 出比桌面上牌都大的最小黑桃{3}";
inline constexpr const char* kVN7 = "{0} Seat{1} 自已不叫零 队友叫零 接牌 桌面上最大牌{2} 无同花色 以上条件都不满足的时候 出最大的黑桃{3}";
inline constexpr const char* kL5a = "{0} Seat{1} 自已不叫零 队友不叫零 先手 真人或队友 可以出黑桃的时候 如果手里的黑桃比其他三家都多 并且存在绝对大牌 那就从最大的黑桃开始依次出 直到两个对手都没有黑桃{2}";
inline constexpr const char* kL5b = "{0} Seat{1} 自已不叫零 队友不叫零 先手 真人或队友 可以出黑桃的时候 如果手里的黑桃比其他三家都少 但是大于等于3的时候小吊主{2}";
inline constexpr const char* kV4b = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 桌面上最大牌{2} 无同花色 不收尾队友是绝对大牌花色总余牌数>2，消牌{3}";
// First of three cases that rest on knowing the next seat's hand: it cannot beat the partner's
// card, so no spade is spent.
inline constexpr const char* kV4a1 = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 桌面上最大牌{2} 无同花色 不收尾队友是大牌 真人队友，明牌得知下家要不起，消牌{3}";
inline constexpr const char* kV4a2 = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 桌面上最大牌{2} 无同花色 不收尾队友是大牌 真人队友，明牌得知下家要的起，无同花色出 比下家大的黑桃{3}";
// The next seat has to follow the led side suit, so even the lowest spade stays ahead of it; kV4a2
// needs a spade above that seat's because it can trump.
inline constexpr const char* kV4a3 = "{0} Seat{1} 自已不叫零 队友不叫零 接牌 桌面上最大牌{2} 无同花色 不收尾队友是大牌 真人队友，明牌得知下家要的起，是同花色出最小黑桃{3}";
// clang-format on

}  // namespace Spades::Data::HintTexts
