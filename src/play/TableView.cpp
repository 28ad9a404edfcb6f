/*
 * Bodies for the table without pictures. Bid dialogs, tips and tutorial calls are recorded for
 * tests to read, and only the introduction takes game time.
 */
#include "play/TableView.h"

#include "rules/TeamMatch.h"

namespace Spades::Misc {

Engine::Routine NullTableView::WaitPlayerEffect() {
    co_await Engine::Seconds(introLength);
}

Engine::Routine NullTableView::ShowBidDialog(Data::Match& /*match*/, Data::Player& human, int recommendBid,
                                             int /*maxBid*/, BidDialogCallbacks callbacks) {
    ++bidDialogs;
    // Stored before answerBid runs, so the answer goes through bidCallbacks, and a test can still
    // call them after this routine has ended.
    bidCallbacks = std::move(callbacks);
    if (answerBid) answerBid(human, recommendBid, bidCallbacks);
    co_return;
}

void NullTableView::ShowTip(const std::string& key, const std::vector<std::string>& args, double seconds) {
    tips.push_back(key);
    tipArgs.push_back(args);
    // At game time 10, a 3-second tip sets tipUntil to 13; without a clock it stays unchanged.
    if (now) tipUntil = now() + seconds;
}

Engine::Routine NullTableView::ShowTutorialWelcome() {
    ++welcomes;
    co_return;
}

double NullTableView::TeamBidMeetTutorial(const Data::TeamMatch& match) {
    teamBidMeetTips.push_back({match.Round, static_cast<int>(match.CurrentRoundTricks.size())});
    return 3.0;
}

Engine::Routine NullTableView::PlayedCardsTutorial(const Data::TeamMatch& match) {
    playedCardsTips.push_back({match.Round, static_cast<int>(match.CurrentRoundTricks.size())});
    co_return;
}

}  // namespace Spades::Misc
