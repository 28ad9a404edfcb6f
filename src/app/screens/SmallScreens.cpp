/*
 * Runs four popups: skinned explanation pages, a text page filled by key, a language chooser and a
 * star rating prompt. A static Open asks the default scene manager for the popup and then hands
 * the new scene its data; Awake binds the buttons and the back key. The handlers hold a NodeHandle
 * and look the scene up when they run, so a click or timed routine that comes after the scene is
 * gone does nothing. Picking a language empties the translation cache, which makes an open text
 * page fill itself again.
 */
#include "app/screens/SmallScreens.h"

#include <algorithm>

#include "content/audio/MyAudioHelper.h"
#include "content/localization/LanguageConfig.h"
#include "content/localization/LocalizationHelper.h"
#include "diagnostics/MyLogger.h"
#include "engine/Tween.h"
#include "platform/Device.h"
#include "rules/GamePlayConfig.h"
#include "save/GameData.h"
#include "screens/MySceneManager.h"
#include "screens/SceneEffects.h"
#include "ui/LocalizationWidgets.h"

namespace Spades::Scenes {

using Engine::Node;
using Engine::NodeHandle;
using Engine::Tween;
using Quillmere::Localization::GetText;
using Quillmere::Localization::LanguageConfig;
using Quillmere::Localization::LocalizationHelper;
using Quillmere::ScenesManager::MySceneManager;
using Quillmere::ScenesManager::ResolveScene;
using Quillmere::ScenesManager::SceneEffects;

namespace {
// Puts a fixed string on a text node and empties its localization key, so the node carries the
// literal alone. Null is accepted because callers pass the result of Find directly.
void SetLiteral(Node* n, const std::string& text) {
    if (!n) return;
    n->Text().key.clear();
    n->Text().text = text;
}

// A scrolling page's text grows to its measured height (when the app can measure text), and the
// scrolled content with it.
void FitPageText(Node& page) {
    Node* content = page.Find("Root/Body/Content");
    Node* text = content ? content->Find("Text") : nullptr;
    auto* system = Quillmere::ScenesManager::SceneSystem::Instance();
    if (!text || !text->text || !system) return;
    auto size = system->App().MeasureText(text->DisplayText(), *text->text, text->RectSize().x);
    if (!size) return;
    // The content gets 60 units more than the measured text but is not made lower than the body
    // around it. With a body 700 high, a text measured at 900 gives content 960 and text 920; one
    // measured at 300 gives content 700 and text 320.
    const float h = std::max(size->y + 60, content->Parent()->RectSize().y);
    content->SetRectSize({content->RectSize().x, h});
    text->SetRectSize({text->RectSize().x, size->y + 20});
}

// Sets the click handler of the button at a path, for answers and stars as well as for closing; a
// path absent from the layout is skipped.
void BindClose(Node& root, const char* path, std::function<void()> action) {
    if (Node* b = root.Find(path)) b->Button().onClick = std::move(action);
}
}  // namespace

void RegisterSmallScreens() {
    using Quillmere::ScenesManager::RegisterSceneType;
    RegisterSceneType<IntroductionScene>("IntroductionScene");
    RegisterSceneType<BrowserScene>("BrowserScene");
    RegisterSceneType<LanguageSelectScene>("LanguageSelectScene");
    RegisterSceneType<RateScene>("RateScene");
}

// ---- explanation pages ----------------------------------------------------------------------------------

IntroductionScene* IntroductionScene::Open(const std::string& address, const MenuSkin& skin) {
    auto* page = MySceneManager::GetDefault().Popup<IntroductionScene>(address);
    if (!page) return nullptr;
    page->SetBackground(skin);
    return page;
}

void IntroductionScene::Awake() {
    BaseScene::Awake();
    NodeHandle me = GetNodeHandle();
    auto close = [me] {
        if (auto* s = ResolveScene<IntroductionScene>(me))
            if (MySceneManager* layer = s->Manager()) layer->Close(s);
    };
    BindClose(GetNode(), "Root/Header/Close", close);
    OnEscClick = close;
    // This class sets no text of its own, so one fit at creation is enough; BrowserScene has to
    // fit again after each fill.
    FitPageText(GetNode());
}

void IntroductionScene::SetBackground(const MenuSkin& skin) {
    if (Node* n = GetNode().Find("Root")) n->Image().sprite = skin.list;
    if (Node* n = GetNode().Find("Root/Header")) n->Image().sprite = skin.header;
    if (Node* n = GetNode().Find("Root/HeaderShadow")) n->Image().sprite = skin.headerShadow;
}

// ---- text page ------------------------------------------------------------------------------------------

BrowserScene* BrowserScene::Open(const std::string& key) {
    auto* page = MySceneManager::GetDefault().Popup<BrowserScene>(kAddress, SceneEffects::ScaleIn());
    if (page) page->OnStart(key);
    return page;
}

void BrowserScene::Awake() {
    BaseScene::Awake();
    NodeHandle me = GetNodeHandle();
    auto close = [me] {
        if (auto* s = ResolveScene<BrowserScene>(me)) s->OnCloseClick();
    };
    BindClose(GetNode(), "Root/Header/Close", close);
    OnEscClick = close;
    // Subscribes to the emptying of the translation cache, so title and body are looked up again
    // in the new language. The token is kept because OnDestroyScene needs it to unsubscribe.
    token_ = LocalizationHelper::AddOnClear([me] {
        if (auto* s = ResolveScene<BrowserScene>(me)) s->Fill();
    });
}

void BrowserScene::OnDestroyScene() {
    if (token_) LocalizationHelper::RemoveOnClear(token_);
    token_ = 0;
}

void BrowserScene::OnStart(const std::string& key) {
    _key = key;
    Fill();
}

// With the key "privacy" this looks up privacy_title and privacy_content. The fit comes last,
// since it measures the text the node shows at that moment.
void BrowserScene::Fill() {
    SetLiteral(GetNode().Find("Root/Header/Title"), GetText(_key + "_title"));
    SetLiteral(GetNode().Find("Root/Body/Content/Text"), GetText(_key + "_content") + "\n");
    FitPageText(GetNode());
}

void BrowserScene::OnCloseClick() {
    // The page leaves with the same effect it came with.
    if (MySceneManager* layer = Manager()) layer->Close(this, {}, SceneEffects::ScaleIn());
}

// ---- language chooser -----------------------------------------------------------------------------------

LanguageSelectScene* LanguageSelectScene::Open(std::function<void()> callback) {
    auto* chooser =
        MySceneManager::GetDefault().Popup<LanguageSelectScene>(kAddress, SceneEffects::ScaleIn());
    if (chooser) chooser->OnStart(std::move(callback));
    return chooser;
}

// Builds the list by cloning the Template child once per supported language. The language title
// becomes the node name, by which Entries, Marked and Mark tell the entries apart.
void LanguageSelectScene::Awake() {
    BaseScene::Awake();
    NodeHandle me = GetNodeHandle();
    auto close = [me] {
        if (auto* s = ResolveScene<LanguageSelectScene>(me))
            if (MySceneManager* layer = s->Manager()) layer->Close(s);
    };
    BindClose(GetNode(), "Root/Header/Close", close);
    OnEscClick = close;
    Node* list = GetNode().Find("Root/List");
    Node* templ = list ? list->Find("Template") : nullptr;
    // The close handlers are already bound here, so a chooser without a template stays empty but
    // can still be closed.
    if (!templ) {
        MyLogger::LogWarn("LanguageSelectScene", "The chooser has no entry template");
        return;
    }
    float y = 0;
    for (const auto& language : LanguageConfig::GetLanguageConfig().SupportedLanguages()) {
        Node& entry = list->AddChild(templ->Clone());
        entry.SetName(language.Title);
        entry.SetActive(true);
        // Entries run downwards with a gap of 20: with a height of 100 they sit at 0, -120 and
        // -240.
        entry.position.y = -y;
        y += entry.RectSize().y + 20;
        SetLiteral(entry.Find("Label"), language.Title);
        entry.Button().onClick = [me, title = language.Title] {
            if (auto* s = ResolveScene<LanguageSelectScene>(me)) s->OnLanguageSelected(title);
        };
        ButtonSound::Attach(entry);
    }
    Mark(LanguageConfig::StoredLanguage());
}

void LanguageSelectScene::OnStart(std::function<void()> callback) {
    callback_ = std::move(callback);
}

std::vector<std::string> LanguageSelectScene::Entries() const {
    std::vector<std::string> titles;
    if (Node* list = GetNode().Find("Root/List"))
        for (const auto& c : list->Children())
            if (c->Name() != "Template") titles.push_back(c->Name());
    return titles;
}

std::string LanguageSelectScene::Marked() const {
    if (Node* list = GetNode().Find("Root/List"))
        for (const auto& c : list->Children())
            if (c->Name() != "Template")
                if (Node* mark = c->Find("Mark"); mark && mark->Active()) return c->Name();
    return "";
}

// Goes through all children, so setting the new mark also clears the previous one.
void LanguageSelectScene::Mark(const std::string& title) {
    if (Node* list = GetNode().Find("Root/List"))
        for (const auto& c : list->Children())
            if (Node* mark = c->Find("Mark")) mark->SetActive(c->Name() == title);
}

void LanguageSelectScene::OnLanguageSelected(const std::string& language) {
    LanguageConfig::SelectLanguage(language);  // stores, flushes and empties the translation cache
    Mark(language);
    // Labels are refreshed only after the language is switched, as they would otherwise fetch the
    // old texts again. Going through the layers also reaches the screens beneath the chooser.
    if (auto* system = Quillmere::ScenesManager::SceneSystem::Instance())
        for (MySceneManager* layer : system->Layers())
            if (Node* root = layer->LayerNode())
                Quillmere::Localization::LocalizationLabel::RefreshAll(*root);
    // The callback is kept rather than moved out, so another choice in the same chooser calls it
    // again.
    if (callback_) callback_();
}

// ---- rating prompt --------------------------------------------------------------------------------------

bool RateScene::ShouldPopRateUs(bool matchOver, bool ourTeamLeading) {
    // Both answers, yes and no, set RateUs and end the prompting, while closing the prompt leaves
    // the flag alone, so it can come up again after a later win.
    return matchOver && ourTeamLeading && !Data::GameData::Get().RateUs;
}

RateScene* RateScene::Open(std::function<void()> callback) {
    auto* prompt = MySceneManager::GetDefault().Popup<RateScene>(kAddress, SceneEffects::ScaleIn());
    if (!prompt) {
        // Without the prompt the game still goes on.
        if (callback) callback();
        return nullptr;
    }
    prompt->OnStart(std::move(callback));
    return prompt;
}

void RateScene::Awake() {
    BaseScene::Awake();
    NodeHandle me = GetNodeHandle();
    auto on = [me](void (RateScene::*f)()) {
        return [me, f] {
            if (auto* s = ResolveScene<RateScene>(me)) (s->*f)();
        };
    };
    BindClose(GetNode(), "Root/Close", on(&RateScene::OnCloseClick));
    BindClose(GetNode(), "Root/Buttons/Yes", on(&RateScene::OnYesClick));
    BindClose(GetNode(), "Root/Buttons/No", on(&RateScene::OnNoClick));
    OnEscClick = on(&RateScene::OnCloseClick);
    for (int n = 1; n <= 5; ++n)
        BindClose(GetNode(), ("Root/Stars/" + std::to_string(n)).c_str(), [me, n] {
            if (auto* s = ResolveScene<RateScene>(me)) s->OnStarClick(n);
        });
}

void RateScene::OnStart(std::function<void()> callback) {
    _callback = std::move(callback);
    Data::GameData& g = Data::GameData::Get();
    g.RateScenePopCount += 1;
    g.RateScenePopTime = Data::GameData::UtcNowTicks();
    Node& self = GetNode();
    if (Node* n = self.Find("Root/Close")) n->SetActive(true);
    if (Node* n = self.Find("Root/Buttons")) n->SetActive(false);
    if (Node* n = self.Find("Root/Separator")) n->SetActive(false);
    for (int n = 1; n <= 5; ++n)
        if (Node* star = self.Find("Root/Stars/" + std::to_string(n)))
            star->Image().sprite = "CommonAtlas[star_off]";
    // The key marks the animation as running, as Attention tests it; AttentionAnim hands it back
    // when the rounds are over.
    attentionKey_ = AppendGraphicRaycaster();
    Routines().Start("Attention", AttentionAnim(GetNodeHandle()));
}

// Pulses the stars in turn. Each star adds a wait of 0.12 s and each round ends with 0.24 s more,
// so two rounds last 2 * (5 * 0.12 + 0.24) = 1.68 s. The scene is resolved again after each wait
// because it may be destroyed in the meantime.
Engine::Routine RateScene::AttentionAnim(NodeHandle self) {
    for (int round = 0; round < kAttentionRounds; ++round) {
        for (int n = 1; n <= 5; ++n) {
            RateScene* s = ResolveScene<RateScene>(self);
            if (!s) co_return;
            if (Node* star = s->GetNode().Find("Root/Stars/" + std::to_string(n))) {
                Engine::Sequence seq;
                seq.SetLink(star->Handle());
                seq.Append(Tween::Scale(*star, 1.25f, kStarPulse))
                    .Append(Tween::Scale(*star, 1.f, kStarPulse));
            }
            co_await Engine::Seconds(kStarPulse);
        }
        co_await Engine::Seconds(kStarPulse * 2);
    }
    if (RateScene* s = ResolveScene<RateScene>(self)) {
        s->DeleteGraphicRaycaster(s->attentionKey_);
        s->attentionKey_.clear();
    }
}

// Lights the stars up to the clicked one: n = 3 turns 1 to 3 on, 4 and 5 off. The rating can be
// changed by further clicks until an answer sets done_.
void RateScene::OnStarClick(int n) {
    if (done_) return;
    _currentStar = std::clamp(n, 1, 5);
    Node& self = GetNode();
    for (int i = 1; i <= 5; ++i)
        if (Node* star = self.Find("Root/Stars/" + std::to_string(i)))
            star->Image().sprite = i <= _currentStar ? "CommonAtlas[star_on]" : "CommonAtlas[star_off]";
    if (Node* c = self.Find("Root/Close")) c->SetActive(false);
    if (Node* b = self.Find("Root/Buttons")) b->SetActive(true);
    if (Node* s = self.Find("Root/Separator")) s->SetActive(true);
}

// Only five stars open the rating page, as the test is _currentStar > 4; a lower rating just
// records the answer. Setting done_ first makes clicks during the closing delay harmless.
void RateScene::OnYesClick() {
    if (done_) return;
    done_ = true;
    Data::GameData::Get().RateUs = true;
    if (_currentStar > 4) Platform::OpenUrl(Data::GamePlayConfig::Load().RateUrl);
    Routines().Start("CloseLater", CloseLater(GetNodeHandle()));
}

Engine::Routine RateScene::CloseLater(NodeHandle self) {
    co_await Engine::Seconds(kYesCloseDelay);
    if (RateScene* s = ResolveScene<RateScene>(self)) s->Finish(true);
}

void RateScene::OnNoClick() {
    if (done_) return;
    done_ = true;
    Data::GameData::Get().RateUs = true;
    Finish(true);
}

void RateScene::OnCloseClick() {
    if (done_) return;
    done_ = true;
    Finish(false);
}

// The continuation is moved into a local before Close, so it can still run if closing destroys
// this scene. The member is set to nullptr explicitly because a moved-from std::function has an
// unspecified state.
void RateScene::Finish(bool /*answered*/) {
    auto callback = std::move(_callback);
    _callback = nullptr;
    if (MySceneManager* layer = Manager()) layer->Close(this, {}, SceneEffects::ScaleOut());
    if (callback) callback();
}

}  // namespace Spades::Scenes
