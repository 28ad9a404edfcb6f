/*
 * Builds the node tree of a card, fills it with pictures and shows or hides its parts to match a
 * few flags. Create instantiates a layout template, or falls back to BuildParts, then binds the
 * pointer and sets a plain face-down start state; ApplyStyle supplies the face pictures
 * afterwards. Parts are looked up by path when needed and a missing one is skipped, so a template
 * may lack some of them. faceUp_ and masked_ decide together whether the mask shows, so both
 * setters work it out again. Delayed steps hold node handles instead of pointers, which lets a
 * card be destroyed in the middle of an animation.
 */
#include "play/table/PokerView.h"

#include <fmt/format.h>

#include "content/Assets.h"
#include "content/LoaderHelper.h"

namespace Spades::Misc {

namespace {

using Engine::Node;
using Engine::Vec2;

// A part placed by its top-left corner, measured from the card's top-left corner with y down (the way
// the card art is drawn), as the template does.
Node& PlacePart(Node& card, const char* name, float x, float y, float w, float h) {
    // Scene y runs upwards while the caller's y runs down, so the offset is negated: the number
    // placed at (8, 10) gets position (8, -10) from the top-left anchor.
    Node& n = card.CreateChild(name);
    n.anchorMin = n.anchorMax = {0, 1};
    n.pivot = {0, 1};
    n.position = {x, -y};
    n.size = {w, h};
    n.Image();
    return n;
}

// Only the placement is copied; picture, colour, scale and active state stay as they are. Anchors
// and pivot must go along, because the same position means another place under different anchors.
void CopyGeometry(Node& to, const Node& from) {
    to.anchorMin = from.anchorMin;
    to.anchorMax = from.anchorMax;
    to.pivot = from.pivot;
    to.position = from.position;
    to.size = from.size;
}

}  // namespace

PokerView& PokerView::Create(Node& parent, int cardIndex, const std::string& templateAddress) {
    Node* card = nullptr;
    if (!templateAddress.empty()) {
        auto& loader = Quillmere::Helpers::LoaderHelper::Instance();
        // An address without a layout leaves card null, which leads to the built-in structure
        // below instead of a failed instantiation.
        if (loader.Exists(Quillmere::Helpers::LoaderHelper::WithLayoutSuffix(templateAddress)))
            card = loader.InstantiateTemplate(templateAddress, &parent);
    }
    // A template without Front/Face has nowhere to put the face picture, so its instance is
    // destroyed before the built-in card replaces it; otherwise two nodes would stay under the
    // parent.
    if (!card || !card->Find("Front/Face")) {
        if (card) card->Destroy();
        card = &parent.CreateChild("Poker");
        card->size = {kWidth, kHeight};
        BuildParts(*card);
    }
    card->SetName(fmt::format("Poker_{}", cardIndex));
    auto& view = card->AddComponent<PokerView>();
    view.CardIndex = cardIndex;
    view.Bind();
    // The start state is set explicitly because a template can come with any of its parts visible.
    // The hint gets a fade of 0 since the default would fade the glow out over kHintFade instead
    // of hiding it at once.
    view.SetFaceUp(false);
    view.SetHint(false, 0);
    view.ClearHighlight();
    view.SetMask(false);
    return view;
}

void PokerView::BuildParts(Node& card) {
    card.Button().interactable = true;
    // The shadow overhangs the card by 20 on each side (240 + 40 = 280, 336 + 40 = 376), and the
    // two glows below by 25 (290 x 386). A change of the card size has to be carried into these
    // numbers by hand.
    PlacePart(card, "Shadow", -20, -20, 280, 376);
    Node& back = card.CreateChild("Back");
    back.Stretch();
    back.Image().sprite = "back1";
    Node& front = card.CreateChild("Front");
    front.Stretch();
    Node& face = front.CreateChild("Face");
    face.Stretch();
    face.Image();
    PlacePart(front, "Number", 8, 10, 72, 76);
    PlacePart(front, "SuitSmall", 19, 86, 50, 50);
    PlacePart(front, "Icon", 78, 172, 150, 150);
    PlacePart(front, "FaceIcon", 80, 128, 150, 196);
    Node& mask = card.CreateChild("Mask");
    mask.Stretch();
    // The dimming strength sits in the alpha of the colour, which leaves the node's opacity free
    // to run the full way from 0 to 1 when SetMask fades.
    mask.Image().color = Engine::Color{0.05f, 0.08f, 0.12f, kMaskAlpha};
    PlacePart(card, "Highlight", -25, -25, 290, 386);
    PlacePart(card, "HintGlow", -25, -25, 290, 386);
}

// The name may be a path from the card node, such as "Front/Face". The result is null when the
// card has no such part, so it has to be checked before use.
Node* PokerView::Part(const char* name) const {
    return GetNode().Find(name);
}

// Cards are numbered 0 to 51 in blocks of 13 per suit. A set with full numbers has a picture for
// each card; otherwise the black suits 1 and 3 share pictures 1 to 13 and the red suits share 14
// to 26. Card 16 is suit 2, rank 3: "17" in both cases. Card 29 is suit 3, rank 3: "30" in a full
// set, else "4".
std::string PokerView::NumberSprite(int i, bool hasFullNumbers) {
    if (hasFullNumbers) return std::to_string(i + 1);
    int suit = i / 13 + 1;
    bool black = suit == 1 || suit == 3;
    return std::to_string((black ? 1 : 14) + i % 13);
}

// A suit outside 1 to 4 falls through to the dark ink in either style.
Engine::Color PokerView::SuitInk(int suit, const std::string& faceStyle) {
    if (faceStyle == "2") {
        switch (suit) {
            case 2:
                return Engine::Color::Hex(0xC62424FF);
            case 3:
                return Engine::Color::Hex(0x1E8A3CFF);
            case 4:
                return Engine::Color::Hex(0x1F5FC8FF);
            default:
                return Engine::Color::Hex(0x1B202CFF);
        }
    }
    return suit == 2 || suit == 4 ? Engine::Color::Hex(0xC8202AFF) : Engine::Color::Hex(0x1B202CFF);
}

// Ranks run from 0 for the two to 12 for the ace, so 9, 10 and 11 are jack, queen and king. Card
// 48 gives 48 % 13 = 9, the jack of suit 4.
bool PokerView::UsesFaceIcon(int i) {
    int n = i % 13;
    return n >= 9 && n <= 11;
}

// The ace has a picture of its own only in style "1". Card 25 (suit 2, rank 12) gives "Suit_2_a"
// there and plain "Suit_2" elsewhere, while card 23 (rank 10) gives "Suit_2_Q" in any style.
std::string PokerView::IconSprite(int i, const std::string& faceStyle) {
    int s = i / 13 + 1;
    int n = i % 13;
    if (n <= 8) return fmt::format("Suit_{}", s);
    if (n == 9) return fmt::format("Suit_{}_J", s);
    if (n == 10) return fmt::format("Suit_{}_Q", s);
    if (n == 11) return fmt::format("Suit_{}_K", s);
    return faceStyle == "1" ? fmt::format("Suit_{}_a", s) : fmt::format("Suit_{}", s);
}

void PokerView::ApplyStyle(const std::string& faceAtlas, const std::string& faceStyle,
                           const std::string& backSprite, const Node* templateCard, bool naturalSize,
                           const std::function<bool(const std::string&, Vec2&)>& spriteSize) {
    // The back comes before the early return for an empty faceAtlas, so a call can change the back
    // alone.
    if (!backSprite.empty())
        if (Node* back = Part("Back")) back->Image().sprite = backSprite;
    if (faceAtlas.empty()) return;
    // A picture inside a set is addressed as the set's name with the sprite in brackets. The
    // helper below passes an empty sprite name on as an empty address, which clears the part,
    // instead of building "[]".
    auto name = [&](const std::string& sprite) { return faceAtlas + "[" + sprite + "]"; };
    int s = CardIndex / 13 + 1;
    auto set = [&](const char* part, const std::string& sprite) {
        if (Node* n = Part(part)) n->Image().sprite = sprite.empty() ? std::string{} : name(sprite);
    };
    set("Front/Face", "Face");
    set("Mask", "Face");
    // Face and mask fill the whole card even if the picture has another ratio. They share one
    // picture, so the dark tint keeps the outline of the face.
    if (Node* face = Part("Front/Face")) face->Image().preserveAspect = false;
    if (Node* mask = Part("Mask")) mask->Image().preserveAspect = false;
    set("Shadow", "yinying");
    set("Highlight", "faguang2");
    set("HintGlow", "guang_4");
    set("Front/SuitSmall", fmt::format("Suit_{}_s", s));

    // The number picture "i + 1" when the set has it, else the black or red number of the suit.
    auto atlas =
        Quillmere::Helpers::LoaderHelper::Instance().GetAsset<Quillmere::Helpers::SpriteAtlas>(faceAtlas);
    // Only the number of this very card is checked, "17" for card 16. A set that did not load
    // counts as not having it.
    bool ownNumber = atlas && atlas->frames.count(std::to_string(CardIndex + 1)) > 0;
    set("Front/Number", NumberSprite(CardIndex, ownNumber));

    bool faceIcon = UsesFaceIcon(CardIndex);
    std::string icon = IconSprite(CardIndex, faceStyle);
    set("Front/Icon", faceIcon ? std::string{} : icon);
    set("Front/FaceIcon", faceIcon ? icon : std::string{});
    // Exactly one of the two icons is applied (shown).
    if (Node* n = Part("Front/Icon")) n->SetActive(!faceIcon);
    if (Node* n = Part("Front/FaceIcon")) n->SetActive(faceIcon);

    // Back, Face and Mask are not in the list and keep their own geometry. This runs before the
    // natural sizes, which then replace the template's size for the suit mark and the number.
    if (templateCard) {
        for (const char* part : {"Shadow", "Highlight", "HintGlow", "Front/SuitSmall", "Front/Number",
                                 "Front/Icon", "Front/FaceIcon"}) {
            Node* to = Part(part);
            const Node* from = templateCard->Find(part);
            if (to && from) CopyGeometry(*to, *from);
        }
    }
    if (naturalSize) {
        // The pictures' own pixel size (one pixel is one scene unit), read from the content when no
        // measure is given.
        auto measure = [&](const std::string& address, Vec2& out) {
            // A given spriteSize replaces the content lookup entirely: when it returns false, the
            // part keeps the size it has.
            if (spriteSize) return spriteSize(address, out);
            auto sprite =
                Quillmere::Helpers::LoaderHelper::Instance().GetAsset<Quillmere::Helpers::Sprite>(address);
            // A picture that is not loaded or has an empty rectangle must not shrink the part to
            // nothing, so no size is reported.
            if (!sprite || sprite->rect.w <= 0 || sprite->rect.h <= 0) return false;
            out = {static_cast<float>(sprite->rect.w), static_cast<float>(sprite->rect.h)};
            return true;
        };
        for (const char* part : {"Front/SuitSmall", "Front/Number"}) {
            Node* n = Part(part);
            Vec2 natural;
            if (n && measure(n->Image().sprite, natural)) n->SetRectSize(natural);
        }
    }
}

// masked_ survives a turn face down, so a dimmed card hides its mask with its face and shows it
// again when turned back up.
void PokerView::ShowSides() {
    if (Node* back = Part("Back")) back->SetActive(!faceUp_);
    if (Node* front = Part("Front")) front->SetActive(faceUp_);
    if (Node* mask = Part("Mask")) mask->SetActive(faceUp_ && masked_);
}

void PokerView::SetFaceUp(bool faceUp) {
    faceUp_ = faceUp;
    ShowSides();
}

Engine::Sequence PokerView::Flip(bool faceUp, double duration, bool reverse) {
    Node& card = GetNode();
    // The card ends on the absolute scale, so one mirrored at -1 finishes at 1. A scale of 0 would
    // leave it invisible and is replaced by 1.
    float sx = std::abs(card.scale.x) > 0 ? std::abs(card.scale.x) : 1.f;
    Engine::Sequence seq;
    seq.SetLink(card.Handle());
    // The turn narrows to a thousandth of the width, and the sign picks the direction: at scale
    // 0.5 the edge is 0.0005, or -0.0005 in reverse.
    float edge = reverse ? -0.001f : 0.001f;
    seq.Append(Engine::Tween::ScaleX(card, edge * sx, duration / 2).SetEase(Engine::Ease::InSine));
    Engine::NodeHandle self = card.Handle();
    // The sides swap while the card is edge-on, so the change of picture is not seen. Until then
    // FaceUp() still reports the old side.
    seq.AppendCallback([self, faceUp] {
        if (Node* n = self.Get())
            if (auto* v = n->GetComponent<PokerView>()) v->SetFaceUp(faceUp);
    });
    seq.Append(Engine::Tween::ScaleX(card, sx, duration / 2).SetEase(Engine::Ease::OutSine));
    return seq;
}

void PokerView::SetMask(bool masked, double fade) {
    masked_ = masked;
    Node* mask = Part("Mask");
    if (!mask) return;
    // A fade still running from an earlier call would go on writing the opacity set below.
    Engine::Tweens::KillAll(*mask);
    if (masked) ClearHighlight();
    mask->SetActive(faceUp_ && masked_);
    if (masked && fade > 0) {
        mask->opacity = 0;
        Engine::Tween::Fade(*mask, 1, fade);
    } else {
        // Removing the mask has no fade: the part is simply inactive, and its opacity goes back to
        // full.
        mask->opacity = 1;
    }
}

void PokerView::Highlight() {
    Node* glow = Part("Highlight");
    if (!glow) return;
    // A repeated call starts the glow over from zero. The full run takes 0.2 + 1.5 + 0.2 = 1.9
    // seconds, after which the part is switched off.
    Engine::Tweens::KillAll(*glow);
    glow->SetActive(true);
    glow->opacity = 0;
    Engine::Sequence seq;
    seq.SetLink(glow->Handle());
    seq.Append(Engine::Tween::Fade(*glow, 1, kHighlightFadeIn));
    seq.AppendInterval(kHighlightHold);
    seq.Append(Engine::Tween::Fade(*glow, 0, kHighlightFadeIn));
    Engine::NodeHandle h = glow->Handle();
    seq.AppendCallback([h] {
        if (Node* n = h.Get()) n->SetActive(false);
    });
}

// The opacity test makes this false at the very start of a highlight, before the first step of the
// fade has raised it.
bool PokerView::Highlighted() const {
    Node* glow = Part("Highlight");
    return glow && glow->Active() && glow->opacity > 0;
}

void PokerView::ClearHighlight() {
    if (Node* glow = Part("Highlight")) {
        Engine::Tweens::KillAll(*glow);
        glow->SetActive(false);
        glow->opacity = 0;
    }
}

void PokerView::SetHint(bool on, double fade) {
    hint_ = on;
    Node* glow = Part("HintGlow");
    if (!glow) return;
    // Without this, switching the hint on during a fade-out would let the old fade finish and
    // deactivate the glow again.
    Engine::Tweens::KillAll(*glow);
    if (on) {
        glow->SetActive(true);
        if (fade > 0) {
            glow->opacity = 0;
            Engine::Tween::Fade(*glow, 1, fade);
        } else {
            glow->opacity = 1;
        }
    } else if (fade > 0 && glow->Active()) {
        // The glow has to stay active while it fades, so it is hidden only on completion.
        // HintShown() already reports false by then, because hint_ holds the request and not what
        // is visible.
        Engine::NodeHandle h = glow->Handle();
        Engine::Tween::Fade(*glow, 0, fade).OnComplete([h] {
            if (Node* n = h.Get()) n->SetActive(false);
        });
    } else {
        glow->opacity = 0;
        glow->SetActive(false);
    }
}

void PokerView::SetShadow(bool on) {
    if (Node* shadow = Part("Shadow")) shadow->SetActive(on);
}

bool PokerView::ShadowShown() const {
    Node* shadow = Part("Shadow");
    return shadow && shadow->Active();
}

void PokerView::SetInteractable(bool interactable) {
    GetNode().Button().interactable = interactable;
}

// The handlers find the view through its handle and read its callbacks when an event comes, so
// onPress and the others may be set or replaced after binding. Binding again just overwrites the
// button's handlers, which is what TakePointer relies on.
void PokerView::Bind() {
    Node& card = GetNode();
    auto& button = card.Button();
    Engine::NodeHandle self = card.Handle();
    auto view = [self]() -> PokerView* {
        Node* n = self.Get();
        return n ? n->GetComponent<PokerView>() : nullptr;
    };
    button.onPress = [view](const Engine::PointerEvent& e) {
        if (auto* v = view(); v && v->onPress) v->onPress(*v, e);
    };
    button.onDrag = [view](const Engine::PointerEvent& e) {
        if (auto* v = view(); v && v->onDrag) v->onDrag(*v, e);
    };
    button.onRelease = [view](const Engine::PointerEvent& e) {
        if (auto* v = view(); v && v->onRelease) v->onRelease(*v, e);
    };
    button.onClick = [view] {
        if (auto* v = view(); v && v->onClick) v->onClick(*v);
    };
}

}  // namespace Spades::Misc
