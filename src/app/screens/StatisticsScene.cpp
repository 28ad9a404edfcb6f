/*
 * Shows the saved team game statistics in two sections and lets the player reset them. Open
 * creates the popup and calls Fill, which reads the records from GameData, formats them and writes
 * the texts into the layout rows. A confirmed reset clears the saved data first and then runs Fill
 * again, so the screen shows what GameData holds. The number format follows the device unless
 * SetNumberFormat has set another one, which then applies to the whole process.
 */
#include "app/screens/StatisticsScene.h"

#include <optional>

#include "content/localization/LocalizationHelper.h"
#include "platform/Device.h"
#include "save/GameData.h"
#include "screens/MySceneManager.h"
#include "screens/SceneEffects.h"
#include "screens/dialogs/ConfirmScene.h"

namespace Spades::Scenes {

using Engine::Node;
using Engine::NodeHandle;
using Quillmere::Localization::GetText;
using Quillmere::ScenesManager::MySceneManager;
using Quillmere::ScenesManager::ResolveScene;
using Quillmere::ScenesManager::SceneEffects;

namespace {
std::optional<Data::NumberFormat>& FormatOverride() {
    static std::optional<Data::NumberFormat> format;
    return format;
}

Data::NumberFormat DeviceFormat() {
    if (FormatOverride()) return *FormatOverride();
    auto tag = Platform::DefaultLanguageTag();
    return Data::NumberFormatForLanguage(tag ? *tag : "");
}
}  // namespace

// Copies the format, so the caller's object need not outlive the call; null goes back to the
// device format. A screen already open shows the change at its next Fill.
void StatisticsScene::SetNumberFormat(const Data::NumberFormat* format) {
    if (format)
        FormatOverride() = *format;
    else
        FormatOverride().reset();
}

StatisticsScene* StatisticsScene::Open() {
    auto* scene = MySceneManager::GetDefault().Popup<StatisticsScene>(kAddress, SceneEffects::ScaleIn());
    if (scene) scene->Fill();
    return scene;
}

void StatisticsScene::Awake() {
    BaseScene::Awake();
    NodeHandle me = GetNodeHandle();
    auto on = [me](void (StatisticsScene::*f)()) {
        return [me, f] {
            if (StatisticsScene* s = ResolveScene<StatisticsScene>(me)) (s->*f)();
        };
    };
    if (Node* b = GetNode().Find("Root/Header/Close"))
        b->Button().onClick = on(&StatisticsScene::OnCloseClick);
    if (Node* b = GetNode().Find("Root/Reset")) b->Button().onClick = on(&StatisticsScene::OnResetClick);
    OnEscClick = on(&StatisticsScene::OnCloseClick);
}

void StatisticsScene::Fill() {
    Data::GameData& g = Data::GameData::Get();
    const Data::NumberFormat format = DeviceFormat();
    // Stands in for a record GameData does not have, so the section shows the rows of a fresh
    // TeamGame. It has to outlive sections, which stores its address.
    Data::TeamGame empty;
    const Data::TeamGame* normal = g.GetTeamGameForStatistics("Normal");
    const Data::TeamGame* hard = g.GetHardTeamGameForStatistics();
    const std::pair<const char*, const Data::TeamGame*> sections[] = {{"Normal", normal ? normal : &empty},
                                                                      {"Hard", hard ? hard : &empty}};
    for (const auto& [name, record] : sections) {
        auto rows = Data::StatisticsRows(*record, format);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (Node* v =
                    GetNode().Find(std::string("Root/") + name + "/Rows/" + std::to_string(i) + "/Value")) {
                v->Text().key.clear();
                v->Text().text = rows[i].Text;
            }
    }
}

std::vector<std::string> StatisticsScene::Values(const std::string& section) const {
    std::vector<std::string> values;
    // A row whose node is missing is left out, so the result can be shorter than kRows.
    for (int i = 0; i < kRows; ++i)
        if (Node* v = GetNode().Find("Root/" + section + "/Rows/" + std::to_string(i) + "/Value"))
            values.push_back(v->DisplayText());
    return values;
}

void StatisticsScene::OnResetClick() {
    NodeHandle me = GetNodeHandle();
    // The same string labels the button and is compared with the answer, so the test holds even if
    // the language changes while the dialog is open.
    const std::string yes = GetText("yes");
    ConfirmScene::Show(GetText("statistics_reset"), GetText("reset_statistics_confirm"), yes, GetText("no"),
                       [me, yes](const std::string& label) {
                           if (label != yes) return;
                           Data::GameData::Get().ResetStatistics();
                           // The reset does not depend on this screen; only the refill needs it to
                           // still exist.
                           if (StatisticsScene* s = ResolveScene<StatisticsScene>(me)) s->Fill();
                       });
}

void StatisticsScene::OnCloseClick() {
    if (MySceneManager* layer = Manager()) layer->Close(this, {}, SceneEffects::ScaleOut());
}

}  // namespace Spades::Scenes
