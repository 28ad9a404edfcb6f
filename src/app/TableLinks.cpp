/*
 * Passes requests from the menu and the round result screens on to the driver (GamePlay::Instance)
 * and the play screen (PlayScene::Instance), testing both for null because either may be absent.
 * Setting changes are read from GameData and handed to whichever of them is there. Actions that
 * replace or rewind the match keep one order: the driver leaves the match, the screen drops it,
 * the record changes, and then a screen opens. Ad and theme-event calls are forwarded to their
 * helpers.
 */
#include "app/TableLinks.h"

#include "ads/GoogleAdHelper.h"
#include "ads/MyVideoHelper.h"
#include "app/debug/DebugMenu.h"
#include "app/screens/CustomizeScene.h"
#include "app/screens/SmallScreens.h"
#include "content/remote/ThemeEventHelper.h"
#include "diagnostics/MyLogger.h"
#include "play/GamePlay.h"
#include "play/table/PlayScene.h"
#include "save/GameData.h"
#include "screens/TransitionScene.h"
#include "screens/dialogs/ConfirmScene.h"

namespace Spades {

void TableMenuHost::ShowCardRegister(bool shown) {
    Data::GameData& g = Data::GameData::Get();
    // ApplyTableSettings takes the hint and the register setting together, so the one that did not
    // change is read back from the record. ShowHintButton does the same the other way round.
    if (Misc::GamePlay* driver = Misc::GamePlay::Instance) driver->ApplyTableSettings(g.PlayingHint, shown);
}

void TableMenuHost::ShowHintButton(bool shown) {
    Data::GameData& g = Data::GameData::Get();
    if (Misc::GamePlay* driver = Misc::GamePlay::Instance)
        driver->ApplyTableSettings(shown, g.CardRegisterBtn);
}

void TableMenuHost::TableOptionsChanged() {
    if (Scenes::PlayScene* table = Scenes::PlayScene::Instance) {
        // The record stores right-handedness while the table asks for left-handedness, hence the
        // negation.
        table->SetLeftHanded(!Data::GameData::Get().RightHanded);
        table->SetAnimationSpeed(Data::GameData::Get().AnimationSpeed);
        table->SetLastTrickEnabled(Data::GameData::Get().ShowLastTrick);
    }
}

void TableMenuHost::StartNewMatch() {
    // The driver lets go of its match before the record replaces it.
    if (Misc::GamePlay* driver = Misc::GamePlay::Instance) driver->LeaveMatch();
    // The screen is detached after the driver, so neither is still set to the old match when
    // StartSinglePlayer runs.
    if (Scenes::PlayScene* table = Scenes::PlayScene::Instance) table->SetMatch(nullptr);
    Scenes::ConfirmScene::StartSinglePlayer();
}

void TableMenuHost::OpenCustomization(Scenes::CustomizePage page) {
    // Indexed by the value of CustomizePage, so the order must follow that enum, and a page added
    // there needs an entry here.
    static const char* const pages[] = {Scenes::CustomizeScene::BACKGROUND, Scenes::CustomizeScene::CARD_FACE,
                                        Scenes::CustomizeScene::CARD_BACK};
    customization_.Open(pages[static_cast<int>(page)]);
}

void TableMenuHost::OpenDebugMenu() {
    debugMenu_.Open();
}

void TableMenu::OpenMenu() {
    if (!Scenes::MenuScene::Instance) Scenes::MenuScene::Open(host_);
}

bool PlacementAds::ConsentCheckDue() {
    return AdmobInterstitialAd::FistTimeGDPR() || AdmobInterstitialAd::ShouldPopInterstitial();
}

void PlacementAds::StartConsentCheck() {
    GoogleAdHelper::Instance().StartGDPR();
}

bool PlacementAds::InterstitialDue() {
    return AdmobInterstitialAd::ShouldPopInterstitial();
}

void PlacementAds::ShowInterstitial(std::function<void(bool loaded)> loaded, std::function<void()> closed) {
    if (MyVideoHelper::loadingInterstitial) {
        // An earlier load still runs and answers its own caller.
        if (loaded) loaded(false);
        // On this path closed is not called, so the caller has to go on from loaded(false) alone.
        return;
    }
    MyVideoHelper::ShowInterstitialAd(
        [loaded](bool ok) {
            if (loaded) loaded(ok);
        },
        [closed](bool) {
            if (closed) closed();
        });
}

void PlacementAds::ShowBannerIfDue() {
    if (AdmobBannerAd::ShouldPopBanner()) GoogleAdHelper::Instance().ShowBanner();
}

std::optional<Scenes::ThemeEventRow> TableMenuHost::ThemeEvent() {
    // Without an open event there is no row, and the addresses and sprites below are read only
    // while one is open.
    if (!ThemeEventHelper::OpenThemeEvent) return std::nullopt;
    Scenes::ThemeEventRow row;
    row.region = ThemeEventHelper::localizationAddress;
    row.allApplied = ThemeEventHelper::HasAllThemeApplied();
    row.tableStyle = ThemeEventHelper::TableAddress;
    row.skin.list = ThemeEventHelper::AtlasSprite("[menuSceneBG]");
    row.skin.header = ThemeEventHelper::AtlasSprite("[HeadBG]");
    row.skin.headerShadow = ThemeEventHelper::AtlasSprite("[HeadShadow]");
    row.skin.arrow = ThemeEventHelper::AtlasSprite("[icon_more_themeEvent]");
    row.skin.frame = ThemeEventHelper::AtlasSprite("[btn_bg_rect_themeEven]");
    return row;
}

float TableMenuHost::BannerHeight() {
    return ads_ ? ads_->BannerHeightInPixels() : GoogleAdHelper::Instance().ShowingBannerPixels();
}

void TableMenuHost::ApplyThemeEvent() {
    ThemeEventHelper::PresetTheme();
}

void TableResultHost::OpenRating(std::function<void()> completion) {
    Scenes::RateScene::Open(std::move(completion));
}

namespace {
// The table lets go of its match before the record changes it, and opens again on the record.
template <class Change>
void ReopenTableAfter(Change change) {
    if (Misc::GamePlay* driver = Misc::GamePlay::Instance) driver->LeaveMatch();
    if (Scenes::PlayScene* table = Scenes::PlayScene::Instance) table->SetMatch(nullptr);
    Data::GameData& data = Data::GameData::Get();
    change(data);
    // Written before the screen opens, so the saved record and the match the new screen shows
    // agree.
    Data::GameData::Save();
    const auto& screens = Scenes::ConfirmScene::Screens();
    // A registered opener takes precedence; without one, the same team value goes to a scene
    // transition.
    if (screens.open)
        screens.open(screens.team);
    else
        Quillmere::ScenesManager::TransitionScene::DelayTransition<Quillmere::ScenesManager::BaseScene>(
            screens.team);
}
}  // namespace

void TableResultHost::ReplayDeal(const Data::TeamRoundResult& /*result*/) {
    ReopenTableAfter([](Data::GameData& data) {
        // BeginReplay returns a reason when it refuses and nothing when it succeeds, so a value
        // here means failure. The refusal is just logged, and ReopenTableAfter goes on to save and
        // reopen in both cases.
        if (auto why = data.BeginReplay())
            MyLogger::LogWarn("ReplayDeal", "The deal is not replayed: " + *why);
    });
}

void TableResultHost::PracticeOver(std::function<void()> /*continuation*/) {
    ReopenTableAfter([](Data::GameData& data) { data.FinishReplay(); });
}

void RegisterTableScreens() {
    Scenes::RegisterMenuScene();
    Scenes::RegisterSmallScreens();
}

}  // namespace Spades
