#pragma once
// SaveProblemNotice: what the player sees while the saved game cannot be kept. It is the screens' side of
// Data::SaveProblemView: the problem's text stands as a table message (MessageBox tip, no time limit) at
// the top of the screen for as long as the problem lasts, and goes away by itself once a save reaches the
// store again. The game keeps playing meanwhile; every later save (after each trick, at round and match
// end, on losing focus) is the retry.
//
//   SaveProblemNotice notice;                    // owned by the application root
//   Data::GameData::SetSaveProblemView(&notice);  // uninstalled before it is destroyed
#include <string>

#include "engine/Math.h"
#include "save/GameData.h"

namespace Spades::Misc {

class SaveProblemNotice : public Data::SaveProblemView {
  public:
    // Where the message stands, in the host's anchored units (above the opponents' seat).
    static constexpr Engine::Vec2 kPosition{0.f, 950.f};
    // The box, wide and tall enough for three lines of the message.
    static constexpr Engine::Vec2 kSize{980.f, 300.f};

    ~SaveProblemNotice() override;
    void ShowSaveProblem(const Data::SaveProblem& problem) override;
    void ClearSaveProblem() override;

    // The text on screen ("" when none).
    const std::string& Shown() const { return shown_; }

  private:
    std::string shown_;
};

}  // namespace Spades::Misc
