/*
 * Draws house advertisements as nodes of the game's own scene: one full-screen piece at a time,
 * and a banner independent of it. Requests are moved to the main thread, where Open builds the
 * piece, keeps its call-back and holds the back key. The close buttons, the end of a rewarded
 * clip, CloseFullScreen and a newer piece all end it through Finish, which removes the nodes,
 * frees the key and reports the outcome. For a rewarded clip that outcome decides the reward.
 */
#include "ads/HouseAdDisplay.h"

#include <cmath>

#include "ads/GoogleAdHelper.h"
#include "screens/EscapeInputHelper.h"

namespace Spades {
namespace {

using Engine::Color;
using Engine::Node;
using Engine::Vec2;

Node& Label(Node& parent, const std::string& name, const std::string& text, float size, Vec2 position,
            Vec2 box) {
    Node& node = parent.CreateChild(name);
    node.size = box;
    node.position = position;
    auto& t = node.Text();
    t.text = text;
    t.size = size;
    t.bold = true;
    return node;
}

Node& Button(Node& parent, const std::string& name, const std::string& text, Vec2 position, Vec2 box,
             Color color, std::function<void()> onClick) {
    Node& node = parent.CreateChild(name);
    node.size = box;
    node.position = position;
    node.Image().color = color;
    node.Button().onClick = std::move(onClick);
    // The caption takes 45 percent of the button's height: a button 120 high gets text of size 54.
    Label(node, "Text", text, box.y * 0.45f, {0, 0}, box);
    return node;
}

void HoldBackKey(bool hold) {
    if (auto* input = Quillmere::ScenesManager::EscapeInputHelper::Instance()) {
        if (hold)
            input->AppendBusy(HouseAdDisplay::kBusyKey);
        else
            input->RemoveBusy(HouseAdDisplay::kBusyKey);
    }
}

}  // namespace

// Buttons, posted steps and the frame call-back test a copy of this flag and do nothing once it is
// false.
HouseAdDisplay::~HouseAdDisplay() {
    *alive_ = false;
    if (tickApp_ && tick_) tickApp_->RemoveFrameCallback(tick_);
}

void HouseAdDisplay::ShowFullScreen(Kind kind, const std::string& picture, double lengthSeconds,
                                    std::function<void(bool)> closed) {
    OnMainThread([this, alive = alive_, kind, picture, lengthSeconds, closed] {
        if (*alive) Open(kind, picture, lengthSeconds, closed);
    });
}

void HouseAdDisplay::Open(Kind kind, const std::string& picture, double lengthSeconds,
                          std::function<void(bool)> closed) {
    Engine::App* app = Engine::App::Current();
    if (!app) {
        // Nothing can be drawn without an app, so the piece counts as closed at once: true for the
        // other kinds, false for a rewarded clip, which was not watched.
        if (closed) closed(kind != Kind::Rewarded);
        return;
    }
    // Must come before the new state is stored, since Finish would otherwise consume the new
    // call-back. The replaced piece hears false.
    if (fullScreen_) Finish(false);  // one full-screen piece at a time
    closed_ = std::move(closed);
    rewarded_ = kind == Kind::Rewarded;
    remaining_ = lengthSeconds;

    Node& root = app->Root().CreateChild("HouseAd");
    root.Stretch();
    root.blocksInput = true;
    root.Canvas().sortingOrder = kFullScreenOrder;
    root.Image().color = Color::Hex(0x000000e0);
    fullScreen_ = root.Handle();
    HoldBackKey(true);

    const Vec2 scene = app->GetViewport().sceneSize;
    // A scene 1080 wide gives 993.6, and the picture below is then 993.6 * 1600 / 1080 = 1472
    // high. From a width of about 1087 the limit of 1000 applies.
    const float width = std::min(scene.x * 0.92f, 1000.f);
    if (kind == Kind::Interstitial || kind == Kind::Rewarded) {
        Node& art = root.CreateChild("Picture");
        art.size = {width, width * 1600.f / 1080.f};
        art.Image().sprite = picture.empty() ? std::string() : picture + ".png";
        art.Image().preserveAspect = true;
        art.Image().raycastTarget = true;
        const float top = art.size.y / 2;
        Button(root, "Close", "X", {width / 2 - 60, top - 60}, {96, 96}, Color::Hex(0x000000b0),
               [this, alive = alive_] {
                   // Closing by hand gives up the reward of a clip, but is the normal end of an
                   // interstitial.
                   if (*alive) Finish(!rewarded_);
               });
        if (rewarded_) {
            Node& count = Label(root, "Countdown", "", 44, {0, -top - 70}, {width, 80});
            countdown_ = count.Handle();
        }
    } else if (kind == Kind::ConsentForm) {
        Node& panel = root.CreateChild("Panel");
        panel.size = {width, 900};
        panel.Image().color = Color::Hex(0xf4f1eaff);
        Node& title = Label(panel, "Title", "Your privacy", 64, {0, 330}, {width - 80, 100});
        title.Text().color = Color::Hex(0x1d2a36ff);
        Node& body = Label(panel, "Body",
                           "This free game shows ads. Our house-ad network uses no personal data and stores "
                           "nothing about you. Tap Agree to go on.",
                           42, {0, 60}, {width - 120, 420});
        body.Text().bold = false;
        body.Text().color = Color::Hex(0x1d2a36ff);
        Button(panel, "Agree", "Agree", {0, -320}, {420, 120}, Color::Hex(0x2f7d4fff),
               [this, alive = alive_] {
                   if (*alive) Finish(true);
               });
    } else {
        Node& panel = root.CreateChild("Panel");
        panel.size = {width, 1200};
        panel.Image().color = Color::Hex(0x101820f0);
        std::vector<std::string> lines = {"Ad inspector"};
        if (inspectorFacts)
            for (auto& line : inspectorFacts()) lines.push_back(line);
        float y = 500;
        // Line i sits at 500 - 90 * i, so ten facts under the title end at -400, just above the
        // Close button at -500.
        for (size_t i = 0; i < lines.size(); ++i, y -= 90)
            Label(panel, "Line" + std::to_string(i), lines[i], i == 0 ? 56 : 38, {0, y}, {width - 80, 80});
        Button(panel, "Close", "Close", {0, -500}, {360, 110}, Color::Hex(0x3a5f85ff),
               [this, alive = alive_] {
                   if (*alive) Finish(true);
               });
    }

    // With a length of zero or less there is no tick, and the piece stays until something closes
    // it.
    if (lengthSeconds > 0 && (kind == Kind::Rewarded || kind == Kind::Interstitial)) {
        tickApp_ = app;
        tick_ = app->AddFrameCallback([this, alive = alive_](const Engine::FrameTime& time) {
            if (!*alive || !fullScreen_) return;
            // Unscaled time keeps the countdown running at real speed whatever the game's time
            // scale is. The text rounds up, so 4.2 seconds left reads "5 s" and zero is not shown
            // before the end.
            remaining_ -= time.unscaledDeltaTime;
            if (Node* count = countdown_.Get())
                count->Text().text = remaining_ > 0
                                         ? "Reward in " + std::to_string(int(std::ceil(remaining_))) + " s"
                                         : "Reward earned";
            // The rewarded clip ends by itself with its reward; an interstitial waits for its close button.
            if (remaining_ <= 0 && rewarded_) Finish(true);
        });
    }
}

// The call-back runs last, when the state is already cleared, because it may open the next piece
// at once. closed_ is set to null explicitly, as a moved-from std::function has no defined
// content.
void HouseAdDisplay::Finish(bool watchedToTheEnd) {
    if (tickApp_ && tick_) {
        tickApp_->RemoveFrameCallback(tick_);
        tick_ = 0;
    }
    if (Node* node = fullScreen_.Get()) node->Destroy();
    fullScreen_ = {};
    countdown_ = {};
    HoldBackKey(false);
    auto closed = std::move(closed_);
    closed_ = nullptr;
    if (closed) closed(watchedToTheEnd);
}

void HouseAdDisplay::CloseFullScreen() {
    // A clip with 3 seconds left reports false; one whose time has run out, or another kind of
    // piece, reports true.
    if (fullScreen_) Finish(!rewarded_ || remaining_ <= 0);
}

void HouseAdDisplay::ShowBanner(const std::string& picture, Platform::AdPosition position, int heightPixels) {
    OnMainThread([this, alive = alive_, picture, position, heightPixels] {
        if (!*alive) return;
        Engine::App* app = Engine::App::Current();
        if (!app) return;
        // An empty picture name is the request to remove the banner. Otherwise an existing node is
        // reused and takes the new picture, edge and height.
        if (picture.empty()) {
            if (Node* node = banner_.Get()) node->Destroy();
            banner_ = {};
            return;
        }
        Node* node = banner_.Get();
        if (!node) {
            node = &app->Root().CreateChild("HouseBanner");
            node->Canvas().sortingOrder = kBannerOrder;
            node->Image().raycastTarget = true;  // a tap on the banner does not reach the table
            banner_ = node->Handle();
        }
        const float scale = app->GetViewport().scale > 0 ? app->GetViewport().scale : 1.f;
        // Converts window pixels to scene units: 150 pixels at a scale of 1.5 are 100 units. A
        // scale that is not positive counts as 1, which avoids a division by zero.
        const float height = float(heightPixels) / scale;
        const bool top = position == Platform::AdPosition::Top;
        // The horizontal anchors span the whole width, so the width of 0 set below adds nothing to
        // it. Anchors and pivot share one edge, which lets the banner grow from there into the
        // screen.
        node->anchorMin = {0, top ? 1.f : 0.f};
        node->anchorMax = {1, top ? 1.f : 0.f};
        node->pivot = {0.5f, top ? 1.f : 0.f};
        node->position = {0, 0};
        node->size = {0, height};
        node->Image().sprite = picture + ".png";
        node->Image().preserveAspect = true;
        node->Image().color = Color::White();
    });
}

}  // namespace Spades
