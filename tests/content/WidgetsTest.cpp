// Templates, the sprite resolver and the content widgets on a headless app.
#include <SDL.h>
#include <SDL_image.h>
#include <gmock/gmock.h>

#include <cmath>

#include "ContentFixture.h"
#include "content/localization/LanguageConfig.h"
#include "engine/App.h"
#include "engine/Layout.h"
#include "engine/Renderer.h"
#include "ui/CatalogImage.h"
#include "ui/ContentWidgets.h"
#include "ui/LocalizationWidgets.h"
#include "ui/RoundLabel.h"

namespace ContentTest {
namespace {

using namespace Quillmere::Helpers;
using namespace Quillmere::Localization;
using namespace Quillmere::UI::UIs;

// A real PNG (the renderer decodes it).
void WritePng(const fs::path& path, int w, int h) {
    // IMG_SavePNG does not create folders, so the parents are made first; the flags go into a
    // "Textures" folder below the packaged one.
    fs::create_directories(path.parent_path());
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    // A failed ASSERT leaves this helper only: the test is marked as failed, but the caller goes
    // on with its next line.
    ASSERT_NE(surface, nullptr);
    // The tests compare sizes and names, not pixels, so one opaque colour is enough.
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 30, 30, 255));
    ASSERT_EQ(IMG_SavePNG(surface, path.string().c_str()), 0);
    SDL_FreeSurface(surface);
}

// Records quads and decodes pictures with SDL_image, as a renderer would.
class RecordingRenderer final : public Engine::Renderer {
  public:
    // Quads gather in frame_ and are copied to quads_ at EndFrame, so Quads() shows the last
    // finished frame and not one that is half drawn.
    void BeginFrame(const Engine::Viewport&, Engine::Color) override { frame_.clear(); }
    void DrawQuad(const Engine::QuadCommand& quad) override { frame_.push_back(quad); }
    void DrawText(const Engine::TextCommand&) override {}
    void EndFrame() override { quads_ = frame_; }
    // Calls load once per key and remembers the outcome until ClearTextures. Ids come from the
    // map's size: the first key gets 1, and if the second fails to load it is stored with a
    // default info, so the third still gets 3.
    Engine::TextureInfo GetTexture(
        std::string_view key, const std::function<std::optional<std::vector<uint8_t>>()>& load) override {
        if (auto it = textures_.find(std::string(key)); it != textures_.end()) return it->second;
        Engine::TextureInfo info;
        if (auto bytes = load()) {
            // The stream reads straight from the vector's memory without a copy, so bytes must
            // live until the picture is decoded. The 1 passed to IMG_Load_RW makes it close the
            // stream, also when decoding fails.
            SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), int(bytes->size()));
            if (SDL_Surface* surface = IMG_Load_RW(rw, 1)) {
                info = {uint32_t(textures_.size() + 1), surface->w, surface->h};
                SDL_FreeSurface(surface);
            }
        }
        // A failed load is stored as well, so a picture that appears later under the same key is
        // not seen before ClearTextures.
        textures_[std::string(key)] = info;
        return info;
    }
    void ClearTextures() override { textures_.clear(); }
    // Text measures as empty, which keeps fonts out of these tests; they compare texts and
    // positions set by the widgets.
    Engine::Vec2 MeasureText(std::string_view, std::string_view, float, bool, float) override { return {}; }
    const std::vector<Engine::QuadCommand>& Quads() const { return quads_; }

  private:
    std::vector<Engine::QuadCommand> frame_, quads_;
    std::map<std::string, Engine::TextureInfo> textures_;
};

// Runs an app without a window on content files written for each test. Tests add layouts with
// Packaged, build them through Loader() below Root(), and call Restart() when content read earlier
// has to be dropped.
class WidgetsTest : public ContentFixture {
  protected:
    // The order matters: content is written first, then the app is made and given the loader, and
    // Restart() comes last so that this start finds both languages, the atlas and the flags.
    void SetUp() override {
        ContentFixture::SetUp();
        // Title is the name that ChangeLanguage takes and that is stored as the choice; FileName
        // picks the table, so "简体中文" leads to normal_regions/ChineseSimplified.json.
        Packaged("languages.json", R"({"Configs": [
            {"Title": "English", "FileName": "English", "Support": true},
            {"Title": "简体中文", "FileName": "ChineseSimplified", "Support": true}]})");
        // Two values serve single tests: "arc" has doubled braces to show how they are reduced,
        // and "flag" holds a picture's address instead of a text to display.
        Packaged("normal_regions/English.json", R"({"content": [
            {"key": "new_game", "value": "New Game"}, {"key": "ok", "value": "OK"},
            {"key": "arc", "value": "{{A}}"}, {"key": "flag", "value": "Textures/flag_en.png"}]})");
        Packaged("normal_regions/ChineseSimplified.json", R"({"content": [
            {"key": "new_game", "value": "新游戏"}, {"key": "ok", "value": "确定"},
            {"key": "flag", "value": "Textures/flag_zh.png"}]})");
        WritePng(packaged_ / "PlaySceneAtlas.png", 128, 64);
        // The frame fits in the 128 by 64 picture: it ends at 8 + 100 = 108 across and 4 + 50 = 54
        // down. The borders are left, top, right, bottom, with four different numbers so that a
        // mix-up would show.
        Packaged("PlaySceneAtlas.json", R"({"frames": {"di": {"x": 8, "y": 4, "w": 100, "h": 50,
                                                             "border": [10, 11, 12, 13]}}})");
        WritePng(packaged_ / "Textures/flag_en.png", 16, 16);
        WritePng(packaged_ / "Textures/flag_zh.png", 16, 16);
        Engine::App::Options options;
        // The app gets a plain pointer, so renderer_ has to outlive app_.
        options.renderer = &renderer_;
        app_ = std::make_unique<Engine::App>(std::move(options));
        LoaderHelper::InstallInto(*app_);
        Restart();
    }
    // The text lookup is set by a free function and not through app_, so it is cleared here by
    // hand. The app goes next, while the renderer and the base fixture's content still exist.
    void TearDown() override {
        Engine::SetTextLookup({});
        app_.reset();
        ContentFixture::TearDown();
    }
    Engine::Node& Root() { return app_->Root(); }

    // Declared before app_ and therefore destroyed after it, which keeps the app's renderer
    // pointer valid even if TearDown did not run to its end.
    RecordingRenderer renderer_;
    std::unique_ptr<Engine::App> app_;
};

// A small layout is read and parsed once: instances made later are built from what was read first, until
// the content starts again; a large one is read again once nobody holds it; one that is not JSON is
// reported each time and kept by nobody.
TEST_F(WidgetsTest, TemplatesAreParsedOnceUntilTheContentStartsAgain) {
    Packaged("Prefabs/Card.layout", R"({"name": "Card"})");
    ASSERT_NE(Loader().InstantiateTemplate("Prefabs/Card", &Root()), nullptr);
    // The file now differs from the parsed layout. The next instance still being "Card" proves
    // that the file was not read again.
    Packaged("Prefabs/Card.layout", R"({"name": "Changed"})");
    EXPECT_TRUE(Loader().Exists("Prefabs/Card.layout"));
    EXPECT_EQ(Loader().InstantiateTemplate("Prefabs/Card", &Root())->Name(), "Card");
    // Both spellings give the same object, so the cache entry belongs to the completed path and
    // not to the text the caller passed.
    EXPECT_EQ(Loader().ParsedLayout("Prefabs/Card.layout"), Loader().ParsedLayout("Prefabs/Card"));
    Restart();
    EXPECT_EQ(Loader().InstantiateTemplate("Prefabs/Card", &Root())->Name(), "Changed");

    // Spaces after the closing brace are valid JSON, so the layout means the same but its file
    // exceeds the limit: 17 characters of JSON plus kKeptLayoutBytes spaces.
    const std::string padding(LoaderHelper::kKeptLayoutBytes, ' ');
    Packaged("Prefabs/Scene.layout", R"({"name": "Scene"})" + padding);
    // This reference is what keeps the large layout alive; the loader itself does not hold on to
    // one of this size.
    auto held = Loader().ParsedLayout("Prefabs/Scene");
    ASSERT_NE(held, nullptr);
    Packaged("Prefabs/Scene.layout", R"({"name": "Other"})" + padding);
    EXPECT_EQ(Loader().InstantiateTemplate("Prefabs/Scene", &Root())->Name(), "Scene");  // still held
    // With the last holder gone the layout is freed, so the next instance comes from the changed
    // file, without a Restart().
    held.reset();
    EXPECT_EQ(Loader().InstantiateTemplate("Prefabs/Scene", &Root())->Name(), "Other");

    // Instantiating and asking for the parsed layout report the error once each, hence two
    // messages: a failure is not cached as an answer.
    LogCollector log;
    Packaged("Prefabs/Broken.layout", R"({"name": )");
    EXPECT_EQ(Loader().InstantiateTemplate("Prefabs/Broken", &Root()), nullptr);
    EXPECT_EQ(Loader().ParsedLayout("Prefabs/Broken"), nullptr);
    EXPECT_EQ(log.CountContaining("'Prefabs/Broken.layout' cannot be built: the layout is not valid JSON"),
              2u);
    // The mended file works without a Restart(), which it could not do if the earlier failure had
    // been remembered.
    Packaged("Prefabs/Broken.layout", R"({"name": "Mended"})");
    EXPECT_EQ(Loader().InstantiateTemplate("Prefabs/Broken", &Root())->Name(), "Mended");
}

TEST_F(WidgetsTest, InstantiateTemplateAppendsTheSuffixOnlyWhenMissing) {
    Packaged("Prefabs/Dialog.layout", R"({"name": "Dialog", "children": [{"name": "Title", "text": "x"}]})");
    // The suffix is recognised whatever its case. If ".layout" were appended here, the loader
    // would look for "Popup.LAYOUT.layout" and find nothing.
    Packaged("Prefabs/Popup.LAYOUT", R"({"name": "Popup"})");
    Engine::Node* dialog = Loader().InstantiateTemplate("Prefabs/Dialog", &Root());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Name(), "Dialog");
    EXPECT_EQ(dialog->Parent(), &Root());
    ASSERT_NE(dialog->Find("Title"), nullptr);
    // The popup goes below the dialog and not below the root, so the root's child count stays at
    // one and the popup goes away together with the dialog.
    Engine::Node* popup = Loader().InstantiateTemplate("Prefabs/Popup.LAYOUT", dialog);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Parent(), dialog);

    LogCollector log;
    EXPECT_EQ(Loader().InstantiateTemplate("Prefabs/Missing", &Root()), nullptr);
    // This one is valid JSON with a property that no node knows, so it fails while the nodes are
    // built and not while the text is parsed.
    Packaged("Prefabs/Broken.layout", R"({"name": "B", "bogus": 1})");
    EXPECT_EQ(Loader().InstantiateTemplate("Prefabs/Broken", &Root()), nullptr);
    EXPECT_EQ(log.CountContaining("Missing asset 'Prefabs/Missing.layout'"), 1u);
    EXPECT_EQ(Root().ChildCount(), 1u);  // nothing half-built is attached

    // The instance leaves the tree during the next frame, so the count is taken after RunFrame.
    Loader().DestroyTemplateInstance(dialog);
    app_->RunFrame();
    EXPECT_EQ(Root().ChildCount(), 0u);
}

TEST_F(WidgetsTest, AtlasSpritesReachTheRenderer) {
    Engine::Node& node = Root().CreateChild("Board");
    node.Image().sprite = "PlaySceneAtlas[di]";
    app_->RunFrame();
    // The borders leave a middle of 100 - 10 - 12 = 78 by 50 - 11 - 13 = 26 in the sprite, so none
    // of the nine parts is empty in the source.
    ASSERT_EQ(renderer_.Quads().size(), 9u);  // a nine-slice from the sprite's own borders
    for (const auto& quad : renderer_.Quads()) {
        EXPECT_TRUE(quad.texture.Valid());
        // 128 is the width of the whole atlas picture, not the sprite's 100: the quads share the
        // atlas texture and pick their part of it.
        EXPECT_EQ(quad.texture.width, 128);
    }
    const Engine::Sprite* sprite = app_->Sprites().Find("PlaySceneAtlas[di]", renderer_);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->source, (Engine::Rect{8, 4, 100, 50}));
    EXPECT_FLOAT_EQ(sprite->borderLeft, 10);
    EXPECT_FLOAT_EQ(sprite->borderTop, 11);
    EXPECT_FLOAT_EQ(sprite->borderRight, 12);
    EXPECT_FLOAT_EQ(sprite->borderBottom, 13);
    // A known atlas with an unknown frame name gives null and not some other frame.
    EXPECT_EQ(app_->Sprites().Find("PlaySceneAtlas[none]", renderer_), nullptr);
}

TEST_F(WidgetsTest, AtlasesUsedForDrawingStayLoadedUntilTheNextStart) {
    // Replaces the description from SetUp before a sprite of this atlas is asked for, so the
    // resolver reads the one with two frames.
    Packaged("PlaySceneAtlas.json", R"({"frames": {"di": {"x": 0, "y": 0, "w": 10, "h": 10},
                                                   "di_up": {"x": 10, "y": 0, "w": 10, "h": 10}}})");
    ASSERT_TRUE(app_->Sprites().Find("PlaySceneAtlas[di]", renderer_));
    fs::remove(packaged_ / "PlaySceneAtlas.json");
    fs::remove(packaged_ / "PlaySceneAtlas.png");
    // The second sprite of the atlas comes from the atlas already loaded, not from the files.
    EXPECT_TRUE(app_->Sprites().Find("PlaySceneAtlas[di_up]", renderer_));
    // The restart drops the loaded atlas. As its files are gone by now, the same name that was
    // found above no longer resolves.
    Restart();
    EXPECT_FALSE(app_->Sprites().Find("PlaySceneAtlas[di_up]", renderer_));
}

TEST_F(WidgetsTest, CatalogImageLoadsAndReleases) {
    // Both sprites are given, and the atlased one wins over the normal one.
    Packaged("Prefabs/Icon.layout", R"({"name": "Icon", "components": [
        {"type": "CatalogImage", "atlasedSprite": "PlaySceneAtlas[di]", "normalSprite": "Textures/flag_en.png"}]})");
    Engine::Node* icon = Loader().InstantiateTemplate("Prefabs/Icon", &Root());
    ASSERT_NE(icon, nullptr);
    auto* image = icon->GetComponent<CatalogImage>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(icon->image->sprite, "PlaySceneAtlas[di]");
    EXPECT_TRUE(image->CatalogLoaded());
    // A sprite that came from the layout does not count as set by hand; the SetSprite call below
    // changes that.
    EXPECT_FALSE(image->ManualSet());

    // A weak pointer watches the sprite without keeping it alive. A shared one would be a further
    // owner, and expired() could not show whether the widget let go.
    std::weak_ptr<const Sprite> layoutSprite = image->Shown();
    image->SetSprite("Textures/flag_zh.png");
    EXPECT_TRUE(layoutSprite.expired());  // the layout reference was released
    EXPECT_EQ(icon->image->sprite, "Textures/flag_zh.png");
    EXPECT_TRUE(image->ManualSet());
    std::weak_ptr<const Sprite> loaded = image->Shown();
    image->ReleaseAsset();
    EXPECT_TRUE(loaded.expired());
    EXPECT_FALSE(image->CatalogLoaded());

    // The test holds its own reference and passes false with it, which marks the sprite as not
    // loaded by the widget. ReleaseAsset then leaves it on show.
    auto held = Loader().GetAsset<Sprite>("Textures/flag_en.png");
    image->SetSprite(held, false);
    image->ReleaseAsset();
    EXPECT_EQ(image->Shown(), held);  // not loaded by the widget: not its to release

    image->SetSprite("Textures/none.png");  // absent: nothing drawn, nothing breaks
    EXPECT_EQ(image->Shown(), nullptr);
    // Runs a frame with the missing sprite set, so that the drawing path meets the empty image
    // too.
    app_->RunFrame();
}

TEST_F(WidgetsTest, CatalogSpriteRendererWarnsWithoutASprite) {
    LogCollector log;
    // Of the two renderers just "Card" lacks a sprite. Counts of exactly one below also show that
    // "Back", which has a normalSprite, stays silent.
    Packaged("Prefabs/Card.layout", R"({"name": "Table", "children": [{"name": "Card", "components": [
        {"type": "CatalogSpriteRenderer"}]}, {"name": "Back", "components": [
        {"type": "CatalogSpriteRenderer", "normalSprite": "Textures/flag_en.png"}]}]})");
    Engine::Node* table = Loader().InstantiateTemplate("Prefabs/Card", &Root());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(log.CountContaining("CatalogSpriteRenderer: 'Card' (under '"), 1u);
    EXPECT_EQ(log.CountContaining("has no valid sprite"), 1u);
    auto* back = table->Find("Back")->GetComponent<CatalogSpriteRenderer>();
    ASSERT_TRUE(back->Shown());
    // The layout gave a plain picture; SetSprite accepts the atlas form with a frame name in
    // brackets as well and puts it on the node's image.
    back->SetSprite("PlaySceneAtlas[di]");
    EXPECT_EQ(table->Find("Back")->image->sprite, "PlaySceneAtlas[di]");
}

TEST_F(WidgetsTest, LabelsFillThemselvesAndFollowTheLanguageChange) {
    // One child per rule: ToUpper changes the translated text, TMP and EmojiSupport leave the
    // node's own text alone, an unknown key shows itself, and "label" sends the text to the named
    // child instead of the component's own node.
    Packaged("Prefabs/Menu.layout", R"({"name": "Menu", "children": [
        {"name": "NewGame", "text": "", "components": [{"type": "LocalizationLabel", "key": "new_game"}]},
        {"name": "Upper", "text": "", "components": [{"type": "LocalizationLabel", "key": "new_game",
                                                       "ToUpper": true}]},
        {"name": "Rich", "text": "kept", "components": [{"type": "LocalizationLabel", "key": "ok", "TMP": true}]},
        {"name": "Emoji", "text": "kept", "components": [{"type": "LocalizationLabel", "key": "ok",
                                                           "EmojiSupport": true}]},
        {"name": "Missing", "text": "", "components": [{"type": "LocalizationLabel", "key": "no_such_key"}]},
        {"name": "Holder", "children": [{"name": "Caption", "text": ""}],
         "components": [{"type": "LocalizationLabel", "key": "ok", "label": "Caption"}]}]})");
    Engine::Node* menu = Loader().InstantiateTemplate("Prefabs/Menu", &Root());
    ASSERT_NE(menu, nullptr);
    auto shown = [&](const char* path) { return menu->Find(path)->DisplayText(); };
    EXPECT_EQ(shown("NewGame"), "New Game");
    EXPECT_EQ(shown("Upper"), "NEW GAME");
    EXPECT_EQ(shown("Rich"), "kept");
    EXPECT_EQ(shown("Emoji"), "kept");
    EXPECT_EQ(shown("Missing"), "no_such_key");
    EXPECT_EQ(shown("Holder/Caption"), "OK");

    // Takes the language's title and the root of the tree whose labels are to be refreshed.
    ChangeLanguage("简体中文", Root());
    // The title is what gets stored, not the FileName "ChineseSimplified".
    EXPECT_EQ(LanguageConfig::StoredLanguage(), "简体中文");
    EXPECT_EQ(shown("NewGame"), "新游戏");  // at once, without a frame
    EXPECT_EQ(shown("Holder/Caption"), "确定");
    EXPECT_EQ(shown("Rich"), "kept");
    // Choosing the language already chosen still refreshes.
    menu->Find("NewGame")->Text().text = "stale";
    ChangeLanguage("简体中文", Root());
    EXPECT_EQ(shown("NewGame"), "新游戏");
}

TEST_F(WidgetsTest, SetKeyBeforeTheFirstFrameIsShownAtThatFrame) {
    Engine::Node& node = Root().CreateChild("Button");
    // Called for its effect alone: the node has a text before the label is added, and the label
    // has something to fill.
    node.Text();
    auto& label = node.AddComponent<LocalizationLabel>();
    label.key = "ok";
    // The label is added by code here and not by a layout, so the test calls OnCreate itself,
    // after the key is set, because OnCreate already fills the text from it.
    label.OnCreate();
    EXPECT_EQ(node.DisplayText(), "OK");
    label.SetKey("new_game");
    EXPECT_EQ(node.DisplayText(), "OK");  // SetKey only stores the key
    app_->RunFrame();
    EXPECT_EQ(node.DisplayText(), "New Game");
    // Text written by hand after the first frame survives the second one; a label that refreshed
    // every frame would put "New Game" back.
    node.Text().text = "changed";
    app_->RunFrame();
    EXPECT_EQ(node.DisplayText(), "changed");  // the self-refresh happens once

    // A label destroyed before its first frame is never touched.
    Engine::Node& gone = Root().CreateChild("Gone");
    gone.Text();
    gone.AddComponent<LocalizationLabel>().OnCreate();
    gone.Destroy();
    // Two frames, so that the one in which the label would have refreshed itself and one after the
    // node's removal both pass without it.
    app_->RunFrame();
    app_->RunFrame();
}

TEST_F(WidgetsTest, LocalizationImageShowsTheAddressOfItsKey) {
    Packaged("Prefabs/Flag.layout",
             R"({"name": "Flag", "components": [{"type": "LocalizationImage", "key": "flag"}]})");
    Engine::Node* flag = Loader().InstantiateTemplate("Prefabs/Flag", &Root());
    ASSERT_NE(flag, nullptr);
    // The key is looked up first and its value is used as the sprite's address: "flag" gives
    // "Textures/flag_en.png".
    EXPECT_EQ(flag->image->sprite, "Textures/flag_en.png");
    // Images are not refreshed by a language change; a new one shows the new language.
    ChangeLanguage("简体中文", Root());
    EXPECT_EQ(flag->image->sprite, "Textures/flag_en.png");
    Engine::Node* again = Loader().InstantiateTemplate("Prefabs/Flag", &Root());
    EXPECT_EQ(again->image->sprite, "Textures/flag_zh.png");
}

TEST_F(WidgetsTest, RoundLabelLaysCharactersOnAnArc) {
    // The inactive Template sets the circle: it stands at (0, 100) and the centre "point" is (0,
    // 0), so the radius is 100. The localized component sits on the parent and passes its text to
    // the RoundLabel below it.
    Packaged("Prefabs/Arc.layout", R"({"name": "Badge", "children": [
        {"name": "Arc", "size": [400, 400], "children": [
            {"name": "Template", "active": false, "position": [0, 100], "size": [40, 40], "text": ""}],
         "components": [{"type": "RoundLabel", "point": [0, 0], "single_angle": 10}]}],
        "components": [{"type": "LocalizationRoundLabel", "key": "arc"}]})");
    Engine::Node* badge = Loader().InstantiateTemplate("Prefabs/Arc", &Root());
    ASSERT_NE(badge, nullptr);
    auto* arc = badge->Find("Arc")->GetComponent<RoundLabel>();
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->Text(), "{A}");  // "{{" and "}}" became single braces
    auto chars = arc->Characters();
    ASSERT_EQ(chars.size(), 3u);
    // Characters are 10 degrees apart and centred on zero. Three of them span 20 degrees, so they
    // start at +10 and go down to -10.
    const float expected[] = {10, 0, -10};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(chars[i]->Active());
        EXPECT_FLOAT_EQ(chars[i]->rotation, expected[i]);
        // Each position is the template's (0, 100) turned about the centre. At 10 degrees that
        // gives about (-17.4, 98.5), and at 0 it stays (0, 100).
        float r = expected[i] * 3.14159265f / 180;
        EXPECT_NEAR(chars[i]->position.x, -100 * std::sin(r), 1e-3);
        EXPECT_NEAR(chars[i]->position.y, 100 * std::cos(r), 1e-3);
    }
    EXPECT_EQ(chars[0]->DisplayText(), "{");
    EXPECT_EQ(chars[1]->DisplayText(), "A");

    // Two characters of three UTF-8 bytes each. Counted as bytes they would make six nodes; as
    // characters they stand at +5 and -5 degrees.
    arc->SetText("黑桃");  // characters, not bytes
    app_->RunFrame();
    chars = arc->Characters();
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0]->DisplayText(), "黑");
    EXPECT_FLOAT_EQ(chars[0]->rotation, 5);
    // Counted after a frame, when the three characters of the earlier text are gone; new ones are
    // added beside the template, which stays for the next text.
    EXPECT_EQ(badge->Find("Arc")->ChildCount(), 3u);  // the template and the two characters
}

TEST_F(WidgetsTest, KeyedTextsOfLayoutsUseTheTranslations) {
    Engine::Node& node = Root().CreateChild("Keyed");
    // No label component is involved: a key on the text itself is resolved through the text lookup
    // when the text is displayed.
    node.Text().key = "new_game";
    EXPECT_EQ(node.DisplayText(), "New Game");
}

// Property names are case-sensitive: "Key" is not "key". The whole layout is refused, so a typing
// error shows up as a missing instance and not as a label that stays empty.
TEST_F(WidgetsTest, MisspeltWidgetPropertiesFailTheLayout) {
    Packaged("Prefabs/Bad.layout",
             R"({"name": "Bad", "components": [{"type": "LocalizationLabel", "Key": "ok"}]})");
    EXPECT_EQ(Loader().InstantiateTemplate("Prefabs/Bad", &Root()), nullptr);
}

}  // namespace
}  // namespace ContentTest
