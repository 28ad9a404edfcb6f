#pragma once
// DebugMenu: the testers' panel over every screen, with its frame-rate counter. Only the menu's hidden
// gesture makes it (DebugMenu::Create); once made it stays for the run, and its handle in the top-left
// corner shows or hides its content.
//
//   Debug::DebugMenu::Create(engine);     // null when a debug menu exists already
//
// Two pages: the log view (the captured platform log with level and text filters, a record's detail with
// a copy button) and the tools (time scale and game clock, data and documents through the clipboard,
// deal text, the table's cheats (bid advice, open hands, instant win, the register's tip), the renderer's
// caches and frame-rate level, screen shortcuts, ad diagnostics, bundles, build texts). Controls carry their
// names as node names ("Tools/Internet/Toggle", "OpenScenes/FPS"); number inputs step with "-" and "+" and
// take a number from the clipboard when tapped.
#include <cstdint>
#include <string>
#include <vector>

#include "app/debug/DebugLog.h"
#include "engine/App.h"
#include "engine/Node.h"

namespace Spades::Debug {

// "FPS: n" in the top-right corner, counted over half-second spans of real time.
class FrameRateCounter : public Engine::Component {
  public:
    static constexpr double kSpan = 0.5;
    ~FrameRateCounter() override;
    void OnAttached() override;
    void SetShown(bool shown);
    bool Shown() const;
    int LastRate() const { return rate_; }

  private:
    void Tick(const Engine::FrameTime& time);
    Engine::App* app_ = nullptr;
    Engine::App::CallbackId callback_ = 0;
    double spanStart_ = -1;
    int frames_ = 0;
    int rate_ = 0;
};

class DebugMenu : public Engine::Component {
  public:
    static constexpr int kSortingOrder = 30000;  // above every layer of screens
    static constexpr int kRowsPerPage = 13;

    // Makes the panel (content hidden) and the counter on the engine's root; null when one exists.
    static DebugMenu* Create(Engine::App& engine);
    static DebugMenu* Instance() { return instance_; }

    ~DebugMenu() override;
    void OnAttached() override;

    // Tapping the handle: shows or hides the content.
    void Toggle();
    void Hide();
    bool ContentShown() const;
    // The log view or the tools.
    void ShowLogPage();
    void ShowToolsPage();

    // The interstitial section: "读取插页配置成功" once the configuration was found, and the shown count.
    void SetInterstitialInfo_ReadConfig(bool success);
    void SetInterstitialInfo_ShowCount(int count);

    // The deal text read from the clipboard (empty: normal deals).
    std::string roundData;

    // The log view's filters (levels DebugLog::kLevel...).
    int Level() const { return level_; }
    const std::string& TextFilter() const { return textFilter_; }
    void SetLevel(int level);
    void SetTextFilter(std::string text);
    // The records the list shows now (filtered, newest first).
    const std::vector<DebugInfo>& ShownRecords() const { return shown_; }
    void OpenDetail(std::size_t index);
    // The detail's text as its copy button copies it.
    std::string DetailText() const;

    FrameRateCounter* Counter() const;
    Engine::Node* Find(const std::string& path) const;

  private:
    struct NumberInput {
        std::string name;
        double step = 1;
        bool whole = false;
        Engine::NodeHandle node;
    };

    void Build();
    void BuildLogPage(Engine::Node& page);
    void BuildToolsPage(Engine::Node& page);
    Engine::Node& AddInput(Engine::Node& parent, float x, float y, double initial, double step, bool whole);
    double InputValue(const std::string& path) const;
    void SetInputValue(Engine::Node& input, double value, bool whole);
    void Refresh();
    void RefreshLog(bool force);
    void RefreshLabels();
    void SetStatus(const std::string& text);
    void ReadBoard();
    void AfterAction(bool hide);

    static DebugMenu* instance_;
    Engine::App* app_ = nullptr;
    Engine::App::CallbackId callback_ = 0;
    Engine::NodeHandle content_, logPage_, toolsPage_, detail_, counter_;
    std::vector<NumberInput> inputs_;
    int level_ = DebugLog::kLevelWarnings;
    std::string textFilter_;
    std::vector<DebugInfo> shown_;
    std::size_t page_ = 0;
    std::uint64_t seenVersion_ = ~std::uint64_t{0};
    std::size_t detailIndex_ = 0;
    bool readConfig_ = false;
    int shownCount_ = -1;
};

}  // namespace Spades::Debug
