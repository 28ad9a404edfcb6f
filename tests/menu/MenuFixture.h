#pragma once
// The dialogs' fixture (packaged content copy, fresh data folder and store, silent sound, manual clock)
// with the menu's screens registered, a host that records what the menu asks of the table, and the system
// browser replaced by a list of the addresses it was asked to open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TableLinks.h"
#include "app/screens/LoadingScene.h"
#include "app/screens/MenuScene.h"
#include "app/screens/SmallScreens.h"
#include "app/screens/StatisticsScene.h"
#include "dialogs/DialogFixture.h"
#include "platform/Device.h"
#include "play/results/TeamRoundResultScene.h"
#include "screens/dialogs/ConfirmScene.h"

namespace MenuTest {

using Engine::Node;
using Spades::Scenes::ConfirmScene;
using Spades::Scenes::MenuScene;

class RecordingHost : public Spades::Scenes::MenuHost {
  public:
    std::vector<std::string> calls;
    std::optional<Spades::Scenes::ThemeEventRow> event;
    void ShowCardRegister(bool shown) override {
        calls.push_back(std::string("register ") + (shown ? "on" : "off"));
    }
    void ShowHintButton(bool shown) override {
        calls.push_back(std::string("hint ") + (shown ? "on" : "off"));
    }
    void TableOptionsChanged() override { calls.push_back("table options"); }
    void StartNewMatch() override { calls.push_back("new match"); }
    void OpenCustomization(Spades::Scenes::CustomizePage page) override {
        calls.push_back("customize " + std::to_string(static_cast<int>(page)));
    }
    void OpenDebugMenu() override { calls.push_back("debug menu"); }
    std::optional<Spades::Scenes::ThemeEventRow> ThemeEvent() override { return event; }
    float banner = 0;
    float BannerHeight() override { return banner; }
    void ApplyThemeEvent() override {
        calls.push_back("apply event");
        if (event) event->allApplied = true;
    }
};

class MenuFixture : public DialogTest::DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        Spades::Scenes::RegisterMenuScene();
        Spades::Scenes::RegisterSmallScreens();
        Spades::Scenes::RegisterRoundResultScenes();
        Platform::SetUrlOpener([this](const std::string& url) {
            urls_.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        if (scenes_) {
            Default().Clear();
            Run(0.5);
        }
        Platform::SetUrlOpener({});
        DialogFixture::TearDown();
    }

    MenuScene* OpenMenu() {
        OpenTable();
        MenuScene* menu = MenuScene::Open(host_);
        Run(0.3);  // a popup over a popup waits 0.2 s before it takes touches
        return menu;
    }
    // A row part of the menu's list ("RulesGroup/MercyRule/Toggle").
    Node* Row(const std::string& path) {
        EXPECT_NE(MenuScene::Instance, nullptr);
        return MenuScene::Instance ? MenuScene::Instance->GetNode().Find("Root/List/Content/" + path)
                                   : nullptr;
    }
    // Taps a row part after scrolling the list so that it is inside the visible part of the list.
    void TapRow(const std::string& path) {
        Node* n = Row(path);
        ASSERT_NE(n, nullptr) << path;
        ScrollTo(*n);
        Tap(n);
    }
    void ScrollTo(Node& n) {
        Node* list = MenuScene::Instance->GetNode().Find("Root/List");
        Node* content = list->Find("Content");
        const Engine::Rect r = list->LocalRect();
        const float listTop = list->LocalToWorld({0, r.Top()}).y;
        const float listBottom = list->LocalToWorld({0, r.y}).y;
        const float y = n.LocalToWorld(n.LocalRect().Center()).y;
        if (y < listBottom + 80 || y > listTop - 80) {
            content->position.y += (listTop - 300) - y;
            Frames(1);
        }
    }
    ConfirmScene* TopDialog() { return dynamic_cast<ConfirmScene*>(Default().GetTopScene()); }
    std::string DialogText(ConfirmScene* d, const char* part) {
        Node* n = d ? d->GetNode().Find(std::string("Root/") + part) : nullptr;
        return n ? n->DisplayText() : "";
    }
    bool ToggleOn(const std::string& row) {
        Node* t = Row(row + "/Toggle");
        return t && t->image && t->image->sprite == "CommonAtlas[toggle_on]";
    }

    RecordingHost host_;
    std::vector<std::string> urls_;
};

}  // namespace MenuTest
