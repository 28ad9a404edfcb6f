// The pictures the asset build makes, read through the game's own loader: every atlas and sprite the
// table, dialogs and menus name exists, lies inside its picture, and the style and avatar lists point
// at pictures that exist.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <string>

#include "content/LoaderHelper.h"
#include "ui/ContentWidgets.h"

using Quillmere::Helpers::LoaderHelper;
using Quillmere::Helpers::Picture;
using Quillmere::Helpers::Sprite;
using Quillmere::Helpers::SpriteAtlas;

namespace {

// Reads the finished asset folder through the process-wide LoaderHelper instance, so a build that
// drops or renames a picture fails here. The suite sets the packaged root first, then calls Init
// and registers the content widgets, and clears the root at the end; the tests between only read.
// Atlases are fetched whole and searched by frame name, single sprites by an address of the form
// Atlas[frame], and backgrounds as plain pictures. The style and avatar lists come as JSON text,
// and each name in them is then followed to its picture.
class BuiltArt : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite, so the tests share one loader setup and must
    // leave it unchanged.
    static void SetUpTestSuite() {
        LoaderHelper::SetPackagedRoot((std::filesystem::path(SPADES_BINARY_DIR) / "assets").string());
        LoaderHelper::Instance().Init();
        Quillmere::UI::UIs::RegisterContentWidgets();
    }
    static void TearDownTestSuite() { LoaderHelper::SetPackagedRoot(""); }
};

TEST_F(BuiltArt, CardFaceStyleOneHasEveryPartTheCardsUse) {
    auto atlas = LoaderHelper::Instance().GetAsset<SpriteAtlas>("Poker1Atlas");
    ASSERT_NE(atlas, nullptr);
    std::vector<std::string> names = {"Face", "yinying", "faguang2", "guang_4"};
    // Six frames for each s: s = 2 adds Suit_2_s through Suit_2_a. With the 4 names above and the
    // 26 numbers below, 54 frames are looked up.
    for (int s = 1; s <= 4; ++s) {
        for (const char* part : {"_s", "", "_J", "_Q", "_K", "_a"})
            names.push_back("Suit_" + std::to_string(s) + part);
    }
    for (int n = 1; n <= 26; ++n) names.push_back(std::to_string(n));
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // EXPECT lets the loop go on, so one run reports every missing frame. The at() calls after
        // the loop throw if their frame is absent.
        EXPECT_TRUE(atlas->frames.count(name));
    }
    // The fan needs the number and the small suit at the same sizes for every card.
    EXPECT_EQ(atlas->frames.at("1").rect.w, atlas->frames.at("26").rect.w);
    // A width to height ratio of 5:7, multiplied out to stay in exact integers: a face of 240 x
    // 336 gives 1680 on both sides.
    EXPECT_EQ(atlas->frames.at("Face").rect.w * 7, atlas->frames.at("Face").rect.h * 5);
}

TEST_F(BuiltArt, NamedSpritesOfTheScreensExistInsideTheirPictures) {
    const char* addresses[] = {
        "PlaySceneAtlas[di]",
        "PlaySceneAtlas[di_up]",
        "PlaySceneAtlas[di_up_shadow]",
        "PlaySceneAtlas[table_icon]",
        "PlaySceneAtlas[bubble]",
        "PlaySceneAtlas[nil]",
        "PlaySceneAtlas[nil_bust]",
        "PlaySceneAtlas[bid_dots]",
        "PlaySceneAtlas[avatar_frame]",
        "PlaySceneAtlas[btn_hint]",
        "PlaySceneAtlas[btn_menu]",
        "PlaySceneAtlas[btn_newgame]",
        "PlaySceneAtlas[btn_register]",
        "PlaySceneAtlas[dim]",
        "BidDialogAtlas[panel]",
        "BidDialogAtlas[bid_btn]",
        "BidDialogAtlas[bid_btn_active]",
        "CommonAtlas[dialog_panel]",
        "SettingSceneAtlas[music]",
        "SettingSceneAtlas[music_off]",
        "SettingSceneAtlas[icon_more]",
        "RoundResultAtlas[won]",
        "RoundResultAtlas[lost]",
        "RoundResultAtlas[tiao_1]",
        "RoundResultAtlas[tiao_2]",
        "menuSharedAtlas[bg_content]",
    };
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        auto sprite = LoaderHelper::Instance().GetAsset<Sprite>(address);
        // A null sprite or picture ends the whole test here, because the lines below dereference
        // both; addresses later in the list are then not checked.
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->picture, nullptr);
        EXPECT_GT(sprite->rect.w, 0);
        // The right and bottom edges may touch the picture's border: x = 10 with w = 50 still fits
        // a picture 60 wide.
        EXPECT_LE(sprite->rect.x + sprite->rect.w, sprite->picture->width);
        EXPECT_LE(sprite->rect.y + sprite->rect.h, sprite->picture->height);
    }
    // Nine-slice borders reach the loader.
    auto panel = LoaderHelper::Instance().GetAsset<Sprite>("BidDialogAtlas[panel]");
    // The pointer is used without a check because this address is also in the list above, where a
    // null would have ended the test.
    EXPECT_TRUE(panel->HasBorder());
    EXPECT_EQ(panel->border[0], 70);
}

TEST_F(BuiltArt, StylesAndAvatarsPointAtPictures) {
    auto& loader = LoaderHelper::Instance();
    // Gives the "Styles" array of a config, or an empty list when the text is missing. ASSERT
    // cannot be used in a lambda that returns a value, so the callers' ASSERT_FALSE(empty()) is
    // what stops the test.
    auto styles = [&](const char* address) {
        auto text = loader.GetText(address);
        EXPECT_TRUE(text.has_value()) << address;
        return text ? nlohmann::json::parse(*text)["Styles"].get<std::vector<std::string>>()
                    : std::vector<std::string>{};
    };
    const auto tables = styles("Configs/TableStyleConfig.asset");
    ASSERT_FALSE(tables.empty());
    // Order in the list matters: table1 must stay first, and so must back1 in the list of backs
    // below.
    EXPECT_EQ(tables.front(), "table1");
    for (const auto& style : tables) {
        SCOPED_TRACE(style);
        auto table = loader.GetAsset<Picture>(style);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->width, 1080);
        EXPECT_EQ(table->height, 2400);
        // Each table style needs a second picture, with its address built from the style name:
        // table1 leads to tablePlots/table1.jpg.
        EXPECT_NE(loader.GetAsset<Picture>("tablePlots/" + style + ".jpg"), nullptr);
    }
    const auto backs = styles("Configs/BackStyleConfig.asset");
    ASSERT_FALSE(backs.empty());
    EXPECT_EQ(backs.front(), "back1");
    for (const auto& style : backs) {
        auto back = loader.GetAsset<Picture>(style);
        ASSERT_NE(back, nullptr) << style;
        EXPECT_EQ(back->width, 240);
    }

    auto avatars = nlohmann::json::parse(*loader.GetText("Configs/AvatarConfig.asset"));
    auto atlas = loader.GetAsset<SpriteAtlas>("AvatarsAtlas");
    ASSERT_NE(atlas, nullptr);
    // Shared by the three lists, so an id must be unique across all of them and not just inside
    // its own.
    std::set<std::string> ids;
    for (const char* list : {"UserAvatars", "Robot1Avatars", "Robot2Avatars"}) {
        for (const auto& avatar : avatars[list]) {
            // insert() gives second = false when the id is already in the set, which is how a
            // duplicate shows.
            EXPECT_TRUE(ids.insert(avatar["Id"].get<std::string>()).second) << "two avatars share an id";
            EXPECT_TRUE(atlas->frames.count(avatar["Sprite"].get<std::string>())) << avatar.dump();
        }
    }
    EXPECT_TRUE(ids.count("1") && ids.count("2"));   // the defaults of the human and the partner
    EXPECT_GE(avatars["Robot2Avatars"].size(), 2u);  // two opponents never share one

    EXPECT_NE(loader.GetAsset<Picture>("Textures/NotAtlasShared/NIL_icon.png"), nullptr);
    EXPECT_NE(loader.GetAsset<Picture>("RoundComplete.png"), nullptr);
    EXPECT_NE(loader.GetAsset<Picture>("WellDone.png"), nullptr);
}

}  // namespace
