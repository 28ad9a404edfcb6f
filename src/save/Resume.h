#pragma once
// Resuming a saved partnership match, the steps that need no screen.
//
// At load (GameData::InvokeAfterLoad) the match's RestoreData rebuilds seats and teams, then
// CheckRestoredMatch decides whether the saved match can be played on at all. When the match is taken up
// again (the play screen's RestoreMatch, spades-cli play --data-dir), RestoreMatchData applies the
// state-by-state rules; the table adds its pictures around the same steps.
#include <optional>
#include <string>

namespace Spades::Data {

class TeamMatch;

// Empty when the restored match is sound; otherwise what is wrong with it: a state outside its
// enumeration, seats or teams that do not fit together, or (dealt and not yet scored) cards that are not
// 52 distinct cards between the hands and the trick records, remaining cards that are not the hands,
// table cards that are not the current trick's.
std::optional<std::string> CheckRestoredMatch(const TeamMatch& match);

// What the caller runs after RestoreMatchData.
enum class ResumeFrom {
    NewMatch,   // saved in NewMatch or MatchOver: a new match begins
    Introduce,  // WaitPlayer: the introduction, then a first deal
    Deal,       // DealCards (also RoundOver, which opened the next round): a fresh deal
    Bidding,    // WaitBid: the missing bids, then play
    Trick,      // PlayTrick: the current (or next) trick from the first seat that has not played
    Scoring,    // TrickOver with empty hands: the round is scored
};

// The data steps of resuming, in order: IsTutorialMatch; MatchOver becomes NewMatch; seats assigned and
// linked; RoundOver opens the next round; card objects made from the saved hands and table cards, the
// winning card recomputed; boards restored; in PlayTrick trick records without steps dropped and seats
// that must (re)play set to WaitPlayTrick; in TrickOver with cards left every seat WaitPlayTrick and the
// state PlayTrick. Logs under the tag "RestoreMatch".
ResumeFrom RestoreMatchData(TeamMatch& match, bool tutorialRuns, bool sortCardsDesc);

}  // namespace Spades::Data
