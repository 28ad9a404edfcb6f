/*
 * Shows short messages and speech bubbles on the table, at most one box per message text. The Show
 * functions return the box already showing a text, or have Make build a hidden one from its layout
 * and GrowIn reveal it and, for a timed box, remove it at the end. A map from text to node handle
 * is the shared record of what is shown; handles may go stale when the table goes, so lookups
 * check them and drop dead entries. Animation callbacks also hold handles rather than pointers.
 */
#include "screens/dialogs/MessageBox.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "content/LoaderHelper.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/MyAudioHelper.h"
#include "content/localization/LocalizationHelper.h"
#include "diagnostics/MyLogger.h"
#include "engine/Layout.h"
#include "engine/Tween.h"
#include "screens/MySceneManager.h"

namespace Spades::Misc {

using Engine::Node;
using Engine::NodeHandle;
using Engine::Sequence;
using Engine::Tween;
using Engine::Vec2;

namespace {
constexpr const char* kTag = "MessageBox";

NodeHandle g_host;

// Compares the squared length with a tiny limit, so no exact float test is needed. In Make a zero
// size or position means that the layout's own value stays.
bool IsZero(Vec2 v) {
    return v.x * v.x + v.y * v.y < 1e-10f;
}

// Null for a node that is gone or being destroyed, so a box on its way out no longer counts as
// shown.
MessageBox* BoxOf(NodeHandle handle) {
    Node* n = handle.Get();
    return n && !n->IsDestroying() ? n->GetComponent<MessageBox>() : nullptr;
}
}  // namespace

std::map<std::string, NodeHandle>& MessageBox::_shown() {
    static std::map<std::string, NodeHandle> shown;
    return shown;
}

void MessageBox::RegisterComponentType() {
    // Make calls this for each new box, so a repeat has to be cheap and must not replace the
    // factory.
    if (Engine::HasComponentFactory("MessageBox")) return;
    Engine::RegisterComponent("MessageBox", [](Node& node, const nlohmann::json& p) {
        auto& box = node.AddComponent<MessageBox>();
        // Each property falls back to the box's own default when the layout leaves it out.
        box.SpadeRevealTime = p.value("SpadeRevealTime", box.SpadeRevealTime);
        box.SpadeScale = p.value("SpadeScale", box.SpadeScale);
        box.SpadeScaleDuration = p.value("SpadeScaleDuration", box.SpadeScaleDuration);
        box.SpadeFadeDuration = p.value("SpadeFadeDuration", box.SpadeFadeDuration);
    });
}

void MessageBox::SetHost(NodeHandle host) {
    g_host = host;
}

Node* MessageBox::Host() {
    // A host set through SetHost wins while it is alive; after that the lowest screen of the
    // default layer serves, or null when there is none.
    if (Node* n = g_host.Get(); n && !n->IsDestroying()) return n;
    auto* system = Quillmere::ScenesManager::SceneSystem::Instance();
    if (!system) return nullptr;
    auto* layer = system->FindLayer(Quillmere::ScenesManager::MySceneManager::kDefault);
    if (!layer) return nullptr;
    auto* bottom = layer->GetDownScene();
    return bottom ? &bottom->GetNode() : nullptr;
}

MessageBox* MessageBox::Find(const std::string& message) {
    auto& shown = _shown();
    auto it = shown.find(message);
    if (it == shown.end()) return nullptr;
    if (MessageBox* box = BoxOf(it->second)) return box;
    shown.erase(it);  // its node went with the table
    return nullptr;
}

bool MessageBox::Contains(const std::string& message) {
    return Find(message) != nullptr;
}

bool MessageBox::HaveTipsShowing() {
    auto& shown = _shown();
    // Dead entries are removed first, as otherwise boxes that went with their table would still
    // count.
    std::erase_if(shown, [](const auto& entry) { return BoxOf(entry.second) == nullptr; });
    return !shown.empty();
}

void MessageBox::Unregister(const std::string& message, NodeHandle box) {
    auto& shown = _shown();
    auto it = shown.find(message);
    // The handle must match too: a box that ends late must not remove the entry of a newer box
    // with the same text.
    if (it != shown.end() && it->second == box) shown.erase(it);
}

void MessageBox::Destroy(const std::string& message) {
    auto& shown = _shown();
    auto it = shown.find(message);
    if (it == shown.end()) return;
    NodeHandle handle = it->second;
    // The entry goes before the node, so the text can be shown again at once. The tweens are
    // stopped before the node they animate is destroyed.
    shown.erase(it);
    if (Node* n = handle.Get()) {
        Engine::Tweens::KillAll(*n);
        n->Destroy();
    }
}

void MessageBox::DestroyAll() {
    // The loop works on its own copy of the map, so anything that changes the shared one during
    // destruction cannot disturb it. The clear puts the moved-from map into a known state.
    auto shown = std::move(_shown());
    _shown().clear();
    for (auto& [message, handle] : shown)
        if (Node* n = handle.Get()) {
            Engine::Tweens::KillAll(*n);
            n->Destroy();
        }
}

void MessageBox::Bind() {
    Node& self = GetNode();
    _tips = self.Handle();
    auto handleOf = [&self](const char* name) {
        Node* n = self.FindDescendant(name);
        return n ? n->Handle() : NodeHandle{};
    };
    _text = handleOf("Text");
    _image = handleOf("Icon");
    M_Sweep = handleOf("Sweep");
}

MessageBox* MessageBox::Make(const std::string& message, const std::string& layout, const std::string& icon,
                             Vec2 size, Vec2 pos, Kind kind) {
    if (MessageBox* existing = Find(message)) return existing;
    Node* host = Host();
    if (!host) {
        MyLogger::LogWarn(kTag, "No table to show the message on: " + message);
        return nullptr;
    }
    // The component type has to be known before the template is built, since the layout may name
    // it. A layout without it gets a box with default settings below.
    RegisterComponentType();
    Node* node = Quillmere::Helpers::LoaderHelper::Instance().InstantiateTemplate(layout, host);
    if (!node) return nullptr;
    MessageBox* box = node->GetComponent<MessageBox>();
    if (!box) box = &node->AddComponent<MessageBox>();
    box->Bind();
    box->message_ = message;
    box->kind_ = kind;
    _shown()[message] = node->Handle();
    // Stays hidden while it is filled in; GrowIn shows it after setting the small start scale, so
    // it does not appear at full size first.
    node->SetActive(false);
    if (!IsZero(size)) node->SetRectSize(size);
    if (!IsZero(pos)) node->position = pos;
    if (Node* text = box->_text.Get()) {
        text->Text().key.clear();
        text->Text().text = message;
    }
    if (Node* image = box->_image.Get()) {
        image->SetActive(!icon.empty());
        if (!icon.empty()) {
            image->Image().sprite = icon;
            // Runs after the box has its final size, as the text's edges may depend on it.
            box->KeepTextBesideIcon();
        }
    }
    if (Node* sweep = box->M_Sweep.Get()) sweep->SetActive(false);
    return box;
}

// A text that would run under the icon starts just right of it (its right edge stays).
void MessageBox::KeepTextBesideIcon() {
    Node* text = _text.Get();
    Node* image = _image.Get();
    // Both edges are compared in the parent's coordinates, which only makes sense when text and
    // icon share that parent.
    if (!text || !image || text->Parent() != image->Parent()) return;
    constexpr float kGap = 16;
    float iconRight = image->LocalTransform().Apply({image->LocalRect().Right(), 0}).x;
    float textLeft = text->LocalTransform().Apply({text->LocalRect().x, 0}).x;
    // With the icon's right edge at 120 and the text's left at 100 the push is 120 + 16 - 100 =
    // 36. A text 400 wide becomes 364 and, with a centred pivot, moves right by 18: its left edge
    // lands at 136 and its right edge stays at 500.
    float push = iconRight + kGap - textLeft;
    if (push <= 0) return;
    text->size.x -= push;
    text->position.x += push * (1 - text->pivot.x);
}

// Tips: 0.5 → 1.2 (0.15 s, the shine starts) → 0.95 (0.1 s) → 1.02 (0.05 s) → 1.0 (0.05 s); out 1.1
// (0.15 s) → 0 (0.15 s). Bubbles: 0.5 → 1.2 (0.2 s) → 1.0 (0.1 s); out 1.2 (0.2 s) → 0 (0.3 s).
void MessageBox::GrowIn(double duration) {
    Node& node = GetNode();
    NodeHandle self = node.Handle();
    node.scale = {0.5f, 0.5f};
    node.SetActive(true);
    Sequence seq;
    if (kind_ == Kind::Tips) {
        seq.Append(Tween::Scale(node, 1.2f, 0.15));
        seq.AppendCallback([self] {
            if (MessageBox* box = BoxOf(self)) box->Sweep();
        });
        seq.Append(Tween::Scale(node, 0.95f, 0.1))
            .Append(Tween::Scale(node, 1.02f, 0.05))
            .Append(Tween::Scale(node, 1.0f, 0.05));
    } else {
        seq.Append(Tween::Scale(node, 1.2f, 0.2)).Append(Tween::Scale(node, 1.0f, 0.1));
    }
    seq.AppendCallback([self] {
        if (MessageBox* box = BoxOf(self)) box->grown_ = true;
    });
    // A duration of zero or less adds no exit, and the box stays until something destroys it.
    if (duration > 0) {
        // The exit starts kOutLead before the duration ends; for a shorter duration the wait is
        // zero and the box leaves right after growing in.
        seq.AppendInterval(std::max(0.0, duration - kOutLead));
        if (kind_ == Kind::Tips)
            seq.Append(Tween::Scale(node, 1.1f, 0.15)).Append(Tween::Scale(node, 0.0f, 0.15));
        else
            seq.Append(Tween::Scale(node, 1.2f, 0.2)).Append(Tween::Scale(node, 0.0f, 0.3));
        // Copied because the callback must not rely on the box still being there to read its text.
        std::string message = message_;
        seq.AppendCallback([self, message] {
            Unregister(message, self);
            if (Node* n = self.Get()) n->Destroy();
        });
    }
    seq.SetLink(self);
}

// The shine crosses the box once, left to right.
void MessageBox::Sweep() {
    Node* sweep = M_Sweep.Get();
    if (!sweep) return;
    float width = GetNode().RectSize().x;
    float w = sweep->RectSize().x;
    sweep->SetActive(true);
    // Start and end lie just outside the box: with a box 600 wide and a shine 100 wide it travels
    // from -350 to 350.
    sweep->position.x = -(width + w) / 2;
    NodeHandle handle = sweep->Handle();
    Tween::MoveX(*sweep, (width + w) / 2, 0.45).SetEase(Engine::Ease::InOutSine).OnComplete([handle] {
        if (Node* n = handle.Get()) n->SetActive(false);
    });
}

// The large spade: hidden for SpadeRevealTime, then grows to SpadeScale and fades out, then hides.
void MessageBox::SpadeReveal() {
    Node* spade = GetNode().FindDescendant("SpadeBig");
    if (!spade) return;
    spade->SetActive(false);
    // Scale and opacity are reset here because the sequence ends with the spade enlarged and
    // transparent.
    spade->scale = {1, 1};
    spade->opacity = 1;
    NodeHandle handle = spade->Handle();
    Sequence seq;
    seq.AppendInterval(SpadeRevealTime);
    seq.AppendCallback([handle] {
        if (Node* n = handle.Get()) n->SetActive(true);
    });
    seq.Append(Tween::Scale(*spade, SpadeScale, SpadeScaleDuration).SetEase(Engine::Ease::OutBack));
    seq.Append(Tween::Fade(*spade, 0.0f, SpadeFadeDuration));
    seq.AppendCallback([handle] {
        if (Node* n = handle.Get()) n->SetActive(false);
    });
    seq.SetLink(handle);
}

// ---- Showing -------------------------------------------------------------------------------------------

MessageBox* MessageBox::ShowTips(const std::string& message, const std::string& icon, Vec2 size, Vec2 pos,
                                 double duration, const std::string& layout) {
    // Make would also return the existing box, but GrowIn would then restart its animation, so a
    // repeat leaves here.
    if (MessageBox* existing = Find(message)) return existing;
    MessageBox* box = Make(message, layout.empty() ? kTipsLayout : layout, icon, size, pos, Kind::Tips);
    if (box) box->GrowIn(duration);
    return box;
}

MessageBox* MessageBox::ShowTips_TM(const std::string& message, const std::string& material, Vec2 size,
                                    Vec2 pos, double duration) {
    if (MessageBox* existing = Find(message)) return existing;
    MessageBox* box = Make(message, kTipsTMLayout, {}, size, pos, Kind::Tips);
    if (!box) return nullptr;
    // The material is applied as the sprite of the box's own node, not of its icon.
    if (!material.empty()) box->GetNode().Image().sprite = material;
    box->GrowIn(duration);
    return box;
}

MessageBox* MessageBox::ShowDialog(const std::string& message, Vec2 size, Vec2 pos, double duration) {
    if (MessageBox* existing = Find(message)) return existing;
    MessageBox* box = Make(message, kDialogLayout, {}, size, pos, Kind::Dialog);
    if (box) box->GrowIn(duration);
    return box;
}

void MessageBox::ShowSpadeBroken(double delay) {
    Node* host = Host();
    if (!host) {
        MyLogger::LogWarn(kTag, "No table to announce that spades are broken on");
        return;
    }
    // A negative delay counts as zero. The wait is linked to the table's node, so the announcement
    // is dropped if the table goes first.
    Tween::Delay(std::max(0.0, delay) + kSpadeBrokenDelay).SetLink(host->Handle()).OnComplete([] {
        MyAudioHelper::PlaySound(AudioConfig::Load().SpadeBroken, -1);
        std::string text = Quillmere::Localization::GetText("spade_broken");
        // Asked before ShowTips, which registers the text: afterwards a new box and one already
        // showing would look the same, and the spade would be revealed again on the old one.
        bool fresh = !Contains(text);
        MessageBox* box = ShowTips(text, kSpadeIcon, {}, {}, kSpadeBrokenDuration, kSpadeBrokenLayout);
        if (box && fresh) box->SpadeReveal();
    });
}

// ---- One box ---------------------------------------------------------------------------------------------

void MessageBox::SetTipsActive(bool active) {
    GetNode().SetActive(active);
}

void MessageBox::SetTipsPos(Vec2 pos) {
    GetNode().position = pos;
}

void MessageBox::SetColor(Engine::Color color) {
    if (Node* text = _text.Get()) text->Text().color = color;
}

}  // namespace Spades::Misc
