#pragma once
// The checks a loaded document passes before the game uses it: every value in the range the rules can
// produce and every record in a shape the game can play. Nothing outside those ranges reaches the rules
// (no overflow, no endless match, no table card past the deck). What fails is mended:
//   - a setting outside its allowed values (MatchPoint 250 or 500, MercyScore -200 or off) takes its
//     default;
//   - a counter or score outside its range takes 0 (the others of its record are kept);
//   - a per-mode record whose seats are not four distinct seats with the human alone at seat 0, or whose
//     seats hold values no round can give, gets four new seats (the human's name and avatar kept) and a
//     new match;
//   - a match with a value out of range is replaced by a new match;
//   - an over-long name is cut.
// The loader keeps the original text beside the store and logs one error line per fault.
#include <string>
#include <vector>

namespace Spades::Data {

class GameData;

// Largest counter of the statistics and the document (matches, rounds, nil bids, ...).
constexpr int kMaxCount = 100000000;
// Largest score (either sign) of a seat, a team or a finished match.
constexpr int kMaxScore = 1000000;
// Largest round number of a match.
constexpr int kMaxRound = 10000;
// Longest nickname kept, in characters.
constexpr size_t kMaxNicknameChars = 32;

// Mends the faults of a document just read (before InvokeAfterLoad); returns one line per fault, none
// when the document was sound.
std::vector<std::string> MendDocument(GameData& data);

// a += b, held in [lo, hi]: statistics sums never overflow.
void AddClamped(int& a, long long b, int lo = -2147483647 - 1, int hi = 2147483647);

}  // namespace Spades::Data
