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
