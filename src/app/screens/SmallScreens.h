#pragma once
// The small popup screens: the explanation pages (IntroductionScene), the text page (BrowserScene), the
// language chooser (LanguageSelectScene) and the rating prompt after a won match (RateScene).
//
//   IntroductionScene::Open(IntroductionScene::kTerminology);     // popup, no effects
//   BrowserScene::Open(BrowserScene::GeneralTips);                 // popup, scale-in
//   LanguageSelectScene::Open([] { ... });                         // popup, scale-in
//   RateScene::Open([] { /* continuation */ });                    // popup, scale-in
//
// Texts these screens set in code are filled again when the translation cache is emptied (a language
// change), so every text on screen follows the new language at once.
#include <functional>
#include <string>
#include <vector>

#include "app/screens/MenuScene.h"
#include "screens/BaseScene.h"

namespace Spades::Scenes {

class IntroductionScene : public Quillmere::ScenesManager::BaseScene {
  public:
    static constexpr const char* kTerminology = "Layouts/IntroductionTerminology";
    static constexpr const char* kBasicRules = "Layouts/IntroductionBasicRules";

    // Opens the page at a layout address as a popup without effects, skinned for the applied table style.
    static IntroductionScene* Open(const std::string& address, const MenuSkin& skin = {});
    void SetBackground(const MenuSkin& skin);
    void Awake() override;
};

class BrowserScene : public Quillmere::ScenesManager::BaseScene {
  public:
    static constexpr const char* kAddress = "Layouts/BrowserScene";
    static constexpr const char* Privacy = "privacy";
    static constexpr const char* Terminology = "terminology";
    static constexpr const char* BasicRules = "basic_rules";
    static constexpr const char* GeneralTips = "general_tips";
    static constexpr const char* RuleSummary = "rule_summary";

    std::string _key;

    static BrowserScene* Open(const std::string& key);
    // Title: the text of key + "_title"; body: the text of key + "_content" and an empty line.
    void OnStart(const std::string& key);
    // Close button and back key: close with the scale-in effect.
    void OnCloseClick();
    void Awake() override;
    void OnDestroyScene() override;

  private:
    void Fill();
    int token_ = 0;
};

class LanguageSelectScene : public Quillmere::ScenesManager::BaseScene {
  public:
    static constexpr const char* kAddress = "Layouts/LanguageSelectScene";

    static LanguageSelectScene* Open(std::function<void()> callback);
    void OnStart(std::function<void()> callback);
    // Stores the title under "language", flushes, empties the translation cache, moves the mark, fills
    // every localized label of the screen layers again and runs the callback.
    void OnLanguageSelected(const std::string& language);
    // The entries listed (language titles, in list order) and the marked one.
    std::vector<std::string> Entries() const;
    std::string Marked() const;
    void Awake() override;

  private:
    void Mark(const std::string& title);
    std::function<void()> callback_;
};

class RateScene : public Quillmere::ScenesManager::BaseScene {
  public:
    static constexpr const char* kAddress = "Layouts/RateScene";
    // The stars' attention animation: two rounds of a wave over the five stars.
    static constexpr double kStarPulse = 0.12;
    static constexpr int kAttentionRounds = 2;
    static constexpr double kYesCloseDelay = 0.5;

    int _currentStar = 5;
    std::function<void()> _callback;

    // The match is over, the human's team leads and the prompt was never answered.
    static bool ShouldPopRateUs(bool matchOver, bool ourTeamLeading);
    static RateScene* Open(std::function<void()> callback);
    void OnStart(std::function<void()> callback);
    void OnStarClick(int n);
    void OnYesClick();
    void OnNoClick();
    void OnCloseClick();
    // The attention animation runs (touches are ignored).
    bool Attention() const { return !attentionKey_.empty(); }
    void Awake() override;

  private:
    void Finish(bool answered);
    static Engine::Routine AttentionAnim(Engine::NodeHandle self);
    static Engine::Routine CloseLater(Engine::NodeHandle self);
    std::string attentionKey_;
    bool done_ = false;
};

// Registers the layout types of these screens.
void RegisterSmallScreens();

}  // namespace Spades::Scenes
