#include "save/SavePoints.h"

#include "save/GameData.h"

namespace Spades::Data {

void SavePoints::Write() {
    if (write_)
        write_();
    else
        GameData::Save();
}

void SavePoints::OnAfterTrick(MatchFlow& /*flow*/) {
    Write();
}

void SavePoints::OnRoundScored(MatchFlow& flow, TeamRoundResult& result) {
    if (data_ == nullptr) return;
    // A replayed deal's practice round is not counted.
    if (!data_->Practicing()) data_->RecordRoundEnd(flow.Match());
    result.MatchCount = data_->GetCurrentGame()->MatchCount();
}

void SavePoints::OnRoundEnded(MatchFlow& /*flow*/, TeamRoundResult& /*result*/) {
    // A replayed deal is one round: once it is over, the match it was replayed from is back in place (its
    // result showing), whichever driver plays it.
    if (data_ != nullptr && data_->Practicing()) data_->FinishReplay();
    Write();
}

void SavePoints::OnMatchEnded(MatchFlow& flow, TeamRoundResult& result) {
    if (data_ != nullptr) {
        data_->RecordMatchEnd(flow.Match());
        result.MatchCount = data_->GetCurrentGame()->MatchCount();
    }
    Write();
}

}  // namespace Spades::Data
