/*
 * Keeps one table message in step with the current save problem, remembering its text because
 * MessageBox finds boxes by text.
 */
#include "screens/dialogs/SaveProblemNotice.h"

#include "screens/dialogs/MessageBox.h"

namespace Spades::Misc {

SaveProblemNotice::~SaveProblemNotice() {
    if (!shown_.empty()) MessageBox::Destroy(shown_);
}

void SaveProblemNotice::ShowSaveProblem(const Data::SaveProblem& problem) {
    // A repeated problem with the same text keeps its box.
    if (!shown_.empty() && shown_ != problem.message) MessageBox::Destroy(shown_);
    shown_ = problem.message;
    MessageBox::ShowTips(shown_, "", kSize, kPosition, 0);
}

void SaveProblemNotice::ClearSaveProblem() {
    if (!shown_.empty()) MessageBox::Destroy(shown_);
    shown_.clear();
}

}  // namespace Spades::Misc
