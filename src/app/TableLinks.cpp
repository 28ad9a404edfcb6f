#include "app/TableLinks.h"

#include "app/screens/CustomizeScene.h"
#include "app/screens/SmallScreens.h"
#include "content/remote/ThemeEventHelper.h"
#include "diagnostics/MyLogger.h"
#include "play/GamePlay.h"
#include "play/table/PlayScene.h"
#include "save/GameData.h"
#include "screens/dialogs/ConfirmScene.h"

namespace Spades {

namespace {
constexpr const char* kTag = "TableLinks";
}

void TableMenuHost::ShowCardRegister(bool shown) {
    Data::GameData& g = Data::GameData::Get();
    if (Misc::GamePlay* driver = Misc::GamePlay::Instance) driver->ApplyTableSettings(g.PlayingHint, shown);
}

void TableMenuHost::ShowHintButton(bool shown) {
    Data::GameData& g = Data::GameData::Get();
    if (Misc::GamePlay* driver = Misc::GamePlay::Instance)
        driver->ApplyTableSettings(shown, g.CardRegisterBtn);
}

void TableMenuHost::TableOptionsChanged() {
    if (Scenes::PlayScene* table = Scenes::PlayScene::Instance)
        table->SetLeftHanded(!Data::GameData::Get().RightHanded);
}

void TableMenuHost::StartNewMatch() {
    // The driver lets go of its match before the record replaces it.
    if (Misc::GamePlay* driver = Misc::GamePlay::Instance) driver->LeaveMatch();
    if (Scenes::PlayScene* table = Scenes::PlayScene::Instance) table->SetMatch(nullptr);
    Scenes::ConfirmScene::StartSinglePlayer();
}

void TableMenuHost::OpenCustomization(Scenes::CustomizePage page) {
    static const char* const pages[] = {Scenes::CustomizeScene::BACKGROUND, Scenes::CustomizeScene::CARD_FACE,
                                        Scenes::CustomizeScene::CARD_BACK};
    Scenes::CustomizeScene::Open(pages[static_cast<int>(page)]);
}

void TableMenuHost::OpenDebugMenu() {
    MyLogger::LogInfo(kTag, "Debug menu not built yet: the gesture was recognised");
}

std::optional<Scenes::ThemeEventRow> TableMenuHost::ThemeEvent() {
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

void TableMenuHost::ApplyThemeEvent() {
    ThemeEventHelper::PresetTheme();
}

void TableResultHost::OpenRating(std::function<void()> completion) {
    Scenes::RateScene::Open(std::move(completion));
}

TableMenuHost& MenuHostOfTable() {
    static TableMenuHost host;
    return host;
}

TableResultHost& ResultHostOfTable() {
    static TableResultHost host;
    return host;
}

void InstallTableLinks() {
    Scenes::RegisterMenuScene();
    Scenes::RegisterSmallScreens();
    Scenes::RegisterRoundResultScenes();
    Scenes::PlayScene::Hooks& hooks = Scenes::PlayScene::Setup();
    if (!hooks.openMenu)
        hooks.openMenu = [] {
            if (!Scenes::MenuScene::Instance) Scenes::MenuScene::Open(MenuHostOfTable());
        };
    if (!hooks.showRoundResult)
        hooks.showRoundResult = [](Scenes::PlayScene&, const Data::TeamRoundResult& result, bool matchOver,
                                   std::function<void()> onContinue) {
            Scenes::TeamRoundResultScene::Show(result, matchOver, ResultHostOfTable(), std::move(onContinue));
        };
    if (!hooks.closeRoundResult) hooks.closeRoundResult = [] { Scenes::TeamRoundResultScene::CloseOpen(); };
}

}  // namespace Spades
