#pragma once
// BackgroundHelper: the dim layer, one for the application. A full-screen translucent black image, clear
// at first, drawn 40 below the topmost screen of all layers. Its target opacity is 0 when fewer than two
// screens exist in all layers together or the topmost screen is full-screen (or while it is hidden),
// otherwise the requested dimming. Opacity changes take 0.3 s.
#include "engine/Node.h"
#include "engine/Tween.h"

namespace Quillmere::ScenesManager {

class SceneSystem;

class BackgroundHelper {
  public:
    static constexpr float kDefaultGray = 0.67f;
    static constexpr double kFadeTime = 0.3;
    static constexpr int kBelowTop = 40;

    explicit BackgroundHelper(SceneSystem& system);
    ~BackgroundHelper();
    BackgroundHelper(const BackgroundHelper&) = delete;
    BackgroundHelper& operator=(const BackgroundHelper&) = delete;

    // The application's dim layer (the scene system's); null when no scene system exists.
    static BackgroundHelper* Instance();

    void UpdateLayer(bool closing, float grayColor = kDefaultGray);
    // Un-hides; places the layer at 3000, or 40 below the highest layer value when more than one screen
    // exists and that is higher; fades to grayColor in duration.
    void Show(float grayColor = kDefaultGray, double duration = kFadeTime);
    // The next updates target opacity 0.
    void Hide();
    bool Hidden() const { return hidden_; }
    // Duration 0 sets at once.
    void SetAlpha(float alpha, double duration);
    // Opacity 0.67 at once.
    void RevertAlpha();
    void UpdateLayerManual(int value);

    // Sorting order and current opacity; the opacity a running fade is heading for.
    int Layer() const;
    float Alpha() const;
    float TargetAlpha() const { return target_; }
    Engine::Node* Node() const { return node_.Get(); }

  private:
    void FadeTo(float alpha, double duration, std::function<void()> then = {});
    SceneSystem& system_;
    Engine::NodeHandle node_;
    Engine::Tween fade_;
    float target_ = 0;
    bool hidden_ = false;
};

}  // namespace Quillmere::ScenesManager
