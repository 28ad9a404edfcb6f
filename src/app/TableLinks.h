#pragma once
// The table's links to the screens around it: the menu (with the table as its host) and the round
// result screens (with the rating prompt and the ad placement stand-in). InstallTableLinks connects them
// to the play screens once at start-up; the screens that later issues build (customization, debug menu,
// theme events, ads) are named stand-ins that say so in the log.
#include "app/screens/MenuScene.h"
#include "play/results/TeamRoundResultScene.h"

namespace Spades {

// The menu's host on the open play screen.
class TableMenuHost : public Scenes::MenuHost {
  public:
    void ShowCardRegister(bool shown) override;
    void ShowHintButton(bool shown) override;
    void TableOptionsChanged() override;
    void StartNewMatch() override;
    void OpenCustomization(Scenes::CustomizePage page) override;
    void OpenDebugMenu() override;
    std::optional<Scenes::ThemeEventRow> ThemeEvent() override;
    void ApplyThemeEvent() override;
};

// The round result screens' host: the rating prompt and the ads.
class TableResultHost : public Scenes::RoundResultHost {
  public:
    void OpenRating(std::function<void()> completion) override;
    Scenes::RoundResultAds& Ads() override { return ads_; }

  private:
    Scenes::AdPlacementStandIn ads_;
};

TableMenuHost& MenuHostOfTable();
TableResultHost& ResultHostOfTable();

// Registers the screens' layout types and sets the play screens' menu button and round result where
// nothing else has.
void InstallTableLinks();

}  // namespace Spades
