#pragma once
// PokerView: the visual side of one card object on the table.
//
// A card node is 240 x 336 scene units (pivot at its centre) and is built from the card template of the
// applied face style ("Layouts/PokerTemplate_1"). Its parts, in drawing order:
//   Shadow (yinying), Back (the back picture), Front { Face, Number, SuitSmall, Icon, FaceIcon }, Mask (the
//   face tinted dark), Highlight (faguang2), HintGlow (guang_4).
// Face down only the shadow and the back show. The card node itself is the pointer target: press, drag and
// release are forwarded to the callbacks the seat's input rules set.
#include <functional>
#include <string>

#include "engine/Node.h"
#include "engine/Tween.h"

namespace Spades::Data {
class Poker;
}

namespace Spades::Misc {

class PokerView : public Engine::Component {
  public:
    static constexpr float kWidth = 240;
    static constexpr float kHeight = 336;
    static constexpr const char* kTemplate = "Layouts/PokerTemplate_1";
    static constexpr float kMaskAlpha = 0.42f;  // opacity of the dark mask over a dimmed card
    static constexpr double kMaskFade = 0.1;
    static constexpr double kHighlightFadeIn = 0.2;
    static constexpr double kHighlightHold = 1.5;
    static constexpr double kHintFade = 0.1;

    // Makes a card node under `parent` from the template (or from the built-in structure when the template
    // is missing) with a PokerView attached. Never null.
    static PokerView& Create(Engine::Node& parent, int cardIndex,
                             const std::string& templateAddress = kTemplate);
    // Builds the part nodes of a card under `card` (the structure the template describes).
    static void BuildParts(Engine::Node& card);

    int CardIndex = 0;
    Data::Poker* Record = nullptr;  // the card object of the rules it shows (non-owning; may be null)

    // --- Pictures ---------------------------------------------------------------------------------------
    // Takes the pictures by name from the face picture set `faceAtlas` of style `faceStyle` and the back
    // picture `backSprite` (empty: unchanged). With a template card, the parts' positions and sizes are
    // copied from it. `naturalSize`: the theme event's own face, whose suit mark and number keep the
    // natural size of their pictures (sizes read through `spriteSize` when given).
    void ApplyStyle(const std::string& faceAtlas, const std::string& faceStyle, const std::string& backSprite,
                    const Engine::Node* templateCard = nullptr, bool naturalSize = false,
                    const std::function<bool(const std::string&, Engine::Vec2&)>& spriteSize = {});
    // Sprite names of a card (as ApplyStyle uses them); `hasFullNumbers`: the set has "1".."52".
    static std::string NumberSprite(int cardIndex, bool hasFullNumbers);
    // The centre icon of a card: "Suit_{s}", "Suit_{s}_J/Q/K" or "Suit_{s}_a" (ace of face style "1").
    static std::string IconSprite(int cardIndex, const std::string& faceStyle);
    // The ink of a suit (1 spades .. 4 diamonds) in a face style: the four-colour face "2" has green clubs
    // and blue diamonds, the others black and red.
    static Engine::Color SuitInk(int suit, const std::string& faceStyle);
    // True when the icon is a court picture (FaceIcon part) rather than a suit icon (Icon part).
    static bool UsesFaceIcon(int cardIndex);

    // --- Visual states ----------------------------------------------------------------------------------
    bool FaceUp() const { return faceUp_; }
    void SetFaceUp(bool faceUp);
    // Turns the card over: to its edge in half the time, the side swaps, back in the other half. `reverse`
    // turns it the other way. Returns the tween (already playing).
    Engine::Sequence Flip(bool faceUp, double duration, bool reverse = false);

    bool Masked() const { return masked_; }
    // Dims the card (only a face-up card ever shows the mask; showing it removes the highlight).
    void SetMask(bool masked, double fade = 0);

    // Golden glow: fades in over 0.2 s and out 1.5 s later.
    void Highlight();
    bool Highlighted() const;
    void ClearHighlight();

    bool HintShown() const { return hint_; }
    void SetHint(bool on, double fade = kHintFade);
    void SetShadow(bool on);
    bool ShadowShown() const;

    // --- Input ------------------------------------------------------------------------------------------
    std::function<void(PokerView&, const Engine::PointerEvent&)> onPress, onDrag, onRelease;
    std::function<void(PokerView&)> onClick;
    void SetInteractable(bool interactable);
    // Makes the card a pointer target again (a computer seat's card, which takes no pointer in the hand,
    // once it lies on the table and can be held down to ask why it was played).
    void TakePointer() { Bind(); }

    Engine::Node* Part(const char* name) const;

  private:
    void Bind();
    void ShowSides();
    bool faceUp_ = false;
    bool masked_ = false;
    bool hint_ = false;
};

}  // namespace Spades::Misc
