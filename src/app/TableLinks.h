#pragma once
// The table's links to the screens around it: the menu (with the table as its host) and the round
// result screens (with the rating prompt and the ad placement). The game's composition makes them with
// their collaborators (app/Composition.h); the screens that later work builds (customization, debug
// menu, the ad placement) are the named stand-ins it hands in.
#include "ads/AdService.h"
#include "app/MenuServices.h"
#include "app/screens/MenuScene.h"
#include "play/PlayServices.h"
#include "play/results/TeamRoundResultScene.h"

namespace Spades {

// The menu's host on the open play screen.
class TableMenuHost : public Scenes::MenuHost {
  public:
    // `ads` gives the banner's height (null: the ad helper's own banner).
    TableMenuHost(CustomizationScreen& customization, DebugMenuScreen& debugMenu, AdService* ads = nullptr)
        : customization_(customization), debugMenu_(debugMenu), ads_(ads) {}
    void ShowCardRegister(bool shown) override;
    void ShowHintButton(bool shown) override;
    void TableOptionsChanged() override;
    void StartNewMatch() override;
    void OpenCustomization(Scenes::CustomizePage page) override;
    void OpenDebugMenu() override;
    // The banner's height in pixels while one shows (the ad service's).
    float BannerHeight() override;
    std::optional<Scenes::ThemeEventRow> ThemeEvent() override;
    void ApplyThemeEvent() override;

  private:
    CustomizationScreen& customization_;
    DebugMenuScreen& debugMenu_;
    AdService* ads_;
};

// The result screen's ad steps through the ad placement policy and the ad service: the interstitial is
// loaded with MyVideoHelper (input held busy while it loads, given up after the load's time-out), the
// banner shows when the banner policy says so, the consent check runs once per run.
class PlacementAds : public Scenes::RoundResultAds {
  public:
    bool ConsentCheckDue() override;
    void StartConsentCheck() override;
    bool InterstitialDue() override;
    void ShowInterstitial(std::function<void(bool loaded)> loaded, std::function<void()> closed) override;
    void ShowBannerIfDue() override;
};

// The table's menu button: the menu popup with the table as its host (one menu at a time).
class TableMenu : public Scenes::MenuScreen {
  public:
    TableMenu(CustomizationScreen& customization, DebugMenuScreen& debugMenu, AdService* ads = nullptr)
        : host_(customization, debugMenu, ads) {}
    void OpenMenu() override;
    TableMenuHost& Host() { return host_; }

  private:
    TableMenuHost host_;
};

// The round result screens' host: the rating prompt, the ad placement, and the replay of a deal.
class TableResultHost : public Scenes::RoundResultHost {
  public:
    explicit TableResultHost(Scenes::RoundResultAds& ads) : ads_(ads) {}
    void OpenRating(std::function<void()> completion) override;
    Scenes::RoundResultAds& Ads() override { return ads_; }
    // The table lets go of its match, the record sets up the practice round of the deal just played
    // (GameData::BeginReplay) and is written, and the partnership play screen opens again: it deals the
    // same cards. Should the deal not be replayable, the screen opens on the match as it was.
    void ReplayDeal(const Data::TeamRoundResult& result) override;
    // The way back: the record is at the match the deal was replayed from (the save points brought it
    // back when the practice round ended; GameData::FinishReplay otherwise), is written, and the play
    // screen opens on it.
    void PracticeOver(std::function<void()> continuation) override;

  private:
    Scenes::RoundResultAds& ads_;
};

// Registers the layout types of the menu and the small screens (the play screens register the round
// result screens).
void RegisterTableScreens();

}  // namespace Spades
