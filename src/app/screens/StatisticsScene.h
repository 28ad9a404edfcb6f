#pragma once
// StatisticsScene: the statistics popup of the menu (scale-in). Two sections with the same ten rows:
// normal difficulty and hard mode. Numbers follow the device language's number format. The reset button
// asks first ("statistics_reset" / "reset_statistics_confirm", "yes" / "no"); "yes" resets both sections
// (the reset reaches storage with the next save) and fills the screen again.
#include "save/StatisticsRows.h"
#include "screens/BaseScene.h"

namespace Spades::Scenes {

class StatisticsScene : public Quillmere::ScenesManager::BaseScene {
  public:
    static constexpr const char* kAddress = "Layouts/StatisticsScene";
    static constexpr int kRows = 10;

    static StatisticsScene* Open();
    // The format the screen writes numbers in: the device language's (set by tests and tools).
    static void SetNumberFormat(const Data::NumberFormat* format);

    // Fills both sections from the saved-state document.
    void Fill();
    void OnResetClick();
    void OnCloseClick();
    // The value texts of a section ("Normal" or "Hard"), in row order.
    std::vector<std::string> Values(const std::string& section) const;

    void Awake() override;
};

}  // namespace Spades::Scenes
