#pragma once
// MessageBox: the small messages over the table (tips of the tutorial and of the match driver, the
// announcement that spades are broken, speech bubbles). A box grows in, optionally shrinks out after a
// duration, and is known by its text: a text has at most one box at a time.
//
//   MessageBox::ShowTips(GetText("must_not_spade"), "", {}, {0, -300}, 2.0);
//   MessageBox::ShowSpadeBroken(0.5);
//   MessageBox::Destroy(GetText("must_not_spade"));
//
// Boxes are made from layouts and placed on the message host: the node set with SetHost (the table sets
// its message layer), else the bottom screen of the default layer. Positions are anchored positions
// inside the host. Their timers are tweens linked to the box (or to the host while a delayed message
// waits), so they end with the table.
#include <functional>
#include <map>
#include <string>

#include "engine/Math.h"
#include "engine/Node.h"

namespace Spades::Misc {

class MessageBox : public Engine::Component {
  public:
    static constexpr const char* kTipsLayout = "Layouts/MessageBox";
    static constexpr const char* kTipsTMLayout = "Layouts/MessageBoxTM";
    static constexpr const char* kDialogLayout = "Layouts/MessageDialog";
    static constexpr const char* kSpadeBrokenLayout = "Layouts/SpadeBroken";
    static constexpr const char* kSpadeIcon = "PlaySceneAtlas[icon_spade]";
    static constexpr double kSpadeBrokenDelay = 0.15;
    static constexpr double kSpadeBrokenDuration = 2.0;
    // The shrink-out starts this long before a box's duration has passed (from the end of its growth).
    static constexpr double kOutLead = 0.8;

    enum class Kind { Tips, Dialog };

    // --- Parts --------------------------------------------------------------------------------------
    Engine::NodeHandle _tips;    // the box's rectangle (the node the component sits on)
    Engine::NodeHandle _text;    // "Text"
    Engine::NodeHandle _image;   // "Icon"
    Engine::NodeHandle M_Sweep;  // "Sweep": the shine drawn across the box once it reaches full size

    // Animation values of the spades-broken layout (component properties of its "MessageBox").
    double SpadeRevealTime = 0.35;
    float SpadeScale = 1.6f;
    double SpadeScaleDuration = 0.45;
    double SpadeFadeDuration = 0.4;

    // --- Showing ------------------------------------------------------------------------------------
    // A zero size or position (squared length below 1e-10) keeps the layout's. duration <= 0: the box
    // stays until destroyed. An existing box of the same text is returned unchanged.
    static MessageBox* ShowTips(const std::string& message, const std::string& icon = {},
                                Engine::Vec2 size = {}, Engine::Vec2 pos = {}, double duration = 0,
                                const std::string& layout = {});
    // The tip drawn as text in the table's space; `material` (a sprite address) replaces the box's
    // background picture when given.
    static MessageBox* ShowTips_TM(const std::string& message, const std::string& material = {},
                                   Engine::Vec2 size = {}, Engine::Vec2 pos = {}, double duration = 0);
    // A speech bubble without icon.
    static MessageBox* ShowDialog(const std::string& message, Engine::Vec2 size = {}, Engine::Vec2 pos = {},
                                  double duration = 0);
    // After delay + 0.15 s: the SpadeBroken sound and a 2 s tip "spade_broken" with the spade icon, on
    // the spades-broken layout, whose big spade waits, grows and fades by the layout's values.
    static void ShowSpadeBroken(double delay);

    // --- Managing -----------------------------------------------------------------------------------
    static void Destroy(const std::string& message);
    static void DestroyAll();
    static bool Contains(const std::string& message);
    static MessageBox* Find(const std::string& message);
    static bool HaveTipsShowing();
    // Where boxes are made; a null handle falls back to the bottom screen of the default layer.
    static void SetHost(Engine::NodeHandle host);
    static Engine::Node* Host();

    void SetTipsActive(bool active);
    void SetTipsPos(Engine::Vec2 pos);
    void SetColor(Engine::Color color);

    const std::string& Message() const { return message_; }
    Kind GetKind() const { return kind_; }
    // The box has reached full size and its shine has started.
    bool Grown() const { return grown_; }
    // Registers the "MessageBox" component type for layouts (done before the first box; harmless to repeat).
    static void RegisterComponentType();

  private:
    static MessageBox* Make(const std::string& message, const std::string& layout, const std::string& icon,
                            Engine::Vec2 size, Engine::Vec2 pos, Kind kind);
    void Bind();
    void KeepTextBesideIcon();
    void GrowIn(double duration);
    void Sweep();
    void SpadeReveal();
    static void Unregister(const std::string& message, Engine::NodeHandle box);

    static std::map<std::string, Engine::NodeHandle>& _shown();
    std::string message_;
    Kind kind_ = Kind::Tips;
    bool grown_ = false;
};

}  // namespace Spades::Misc
