#include "save/SavePoints.h"

#include "save/GameData.h"

namespace Spades::Data {

void SavePoints::OnAfterTrick(HeadlessMatch& /*driver*/) {
    GameData::Save();
}

void SavePoints::OnRoundScored(HeadlessMatch& driver, TeamRoundResult& result) {
    data_.RecordRoundEnd(driver.Match());
    result.MatchCount = data_.GetCurrentGame()->MatchCount();
}

void SavePoints::OnRoundEnded(HeadlessMatch& /*driver*/, TeamRoundResult& /*result*/) {
    GameData::Save();
}

void SavePoints::OnMatchEnded(HeadlessMatch& driver, TeamRoundResult& result) {
    data_.RecordMatchEnd(driver.Match());
    result.MatchCount = data_.GetCurrentGame()->MatchCount();
    GameData::Save();
}

}  // namespace Spades::Data
