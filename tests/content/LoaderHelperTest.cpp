/*
 * Checks how content addresses become assets: loose packaged files, frames inside an atlas, files
 * inside the bundles a catalog names, and downloaded bundles that replace packaged ones, followed
 * by the platform strings and the config loaders. Tests write content into the fixture's packaged_
 * and data_ folders and read it back through Loader() or the static helpers. A test that depends
 * on a catalog writes it first and then calls Restart(), because catalogs take effect at a start
 * and not during the run. The URL opener and the server configuration are static state, so the
 * tests that change them put them back.
 */
#include <gmock/gmock.h>

#include "ContentFixture.h"
#include "content/CatalogHelper.h"
#include "content/ConfigLoaders.h"
#include "platform/Device.h"

namespace ContentTest {
namespace {

using namespace Quillmere::Helpers;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class LoaderHelperTest : public ContentFixture {
  protected:
    // "PlaySceneAtlas": a 256 x 128 picture with three frames.
    void WriteAtlas(const std::string& base) {
        // A header alone is enough, because the sprite tests look at the size of a picture and not
        // at its pixels.
        Write(packaged_ / (base + ".png"), PngHeader(256, 128));
        // di_up ends exactly on the picture's edge (100 + 156 = 256, height 128) and is still
        // valid. The frame "outside" would end at 200 + 100 = 300 across and 100 + 100 = 200 down,
        // beyond 256 x 128, so it has to be dropped. Only "di" carries a border and a pivot; the
        // other frames show the defaults.
        Packaged(base + ".json", R"({"frames": {
            "di": {"x": 0, "y": 0, "w": 100, "h": 60, "border": [10, 12, 14, 16], "pivot": [0.5, 0]},
            "di_up": {"x": 100, "y": 0, "w": 156, "h": 128},
            "outside": {"x": 200, "y": 100, "w": 100, "h": 100}}})");
    }
};

TEST_F(LoaderHelperTest, TextByAddressAndMissingAddresses) {
    // The escape \xBF ends here because "n" is not a hexadecimal digit. A text starting with a
    // digit or a letter from a to f would have to be split into a literal of its own.
    Packaged("Configs/ThemeEventConfig.csv", "\xEF\xBB\xBFname,start\nXmas,2024\n");
    LogCollector log;
    auto text = Loader().GetAsset<TextAsset>("Configs/ThemeEventConfig.csv");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "name,start\nXmas,2024\n");  // the byte-order mark is not part of the text

    EXPECT_EQ(Loader().GetAsset<TextAsset>("Configs/Nothing.csv"), nullptr);
    EXPECT_EQ(Loader().GetAsset<Sprite>("Textures/none.png"), nullptr);
    // An empty address is an ordinary miss: it gives null and does not throw.
    EXPECT_EQ(Loader().GetAsset<BinaryAsset>(""), nullptr);
    // Counted before the Exists call below, so the single warning belongs to the one GetAsset
    // call.
    EXPECT_EQ(log.CountContaining("Missing asset 'Configs/Nothing.csv'"), 1u);
    EXPECT_FALSE(Loader().Exists("Configs/Nothing.csv"));
    EXPECT_TRUE(Loader().Exists("Configs/ThemeEventConfig.csv"));
}

TEST_F(LoaderHelperTest, AddressesThatLeaveTheContentFolderAreRefused) {
    // Lies in base_ and not in packaged_, so that an address which climbs out of the content
    // folder has a real file to find; otherwise a refusal would look the same as a missing file.
    Write(base_ / "secret.txt", "outside");
    // The second address goes down one folder and up two, so it ends outside although it starts
    // with an ordinary folder name. The others are a leading parent step, an absolute path and a
    // parent step written with a backslash.
    for (const char* address : {"../secret.txt", "Configs/../../secret.txt", "/etc/passwd", "..\\secret.txt"})
        EXPECT_FALSE(Loader().GetText(address)) << address;
}

TEST_F(LoaderHelperTest, AtlasNotationResolvesFrames) {
    WriteAtlas("PlaySceneAtlas");
    auto di = Loader().GetAsset<Sprite>("PlaySceneAtlas[di]");
    ASSERT_TRUE(di);
    // The sprite is named by the full address, not by the frame name "di" alone.
    EXPECT_EQ(di->name, "PlaySceneAtlas[di]");
    EXPECT_EQ(di->rect, (PixelRect{0, 0, 100, 60}));
    EXPECT_EQ(di->border, (std::array<int, 4>{10, 12, 14, 16}));
    EXPECT_FLOAT_EQ(di->pivot[1], 0.0f);
    ASSERT_TRUE(di->picture);
    EXPECT_EQ(di->picture->address, "PlaySceneAtlas.png");
    EXPECT_EQ(di->picture->width, 256);

    auto up = Loader().GetAsset<Sprite>("PlaySceneAtlas[di_up]");
    ASSERT_TRUE(up);
    EXPECT_FALSE(up->HasBorder());
    // This compares pointers, so a second picture object with equal contents would fail here.
    EXPECT_EQ(up->picture, di->picture);  // one picture for the whole atlas

    EXPECT_EQ(Loader().GetAsset<Sprite>("PlaySceneAtlas[outside]"), nullptr);  // frame beyond the picture
    EXPECT_EQ(Loader().GetAsset<Sprite>("PlaySceneAtlas[none]"), nullptr);
    EXPECT_EQ(Loader().GetAsset<Sprite>("OtherAtlas[di]"), nullptr);
    // Exists looks at the frame as well as the atlas: the same atlas with an unknown frame gives
    // false.
    EXPECT_TRUE(Loader().Exists("PlaySceneAtlas[di]"));
    EXPECT_FALSE(Loader().Exists("PlaySceneAtlas[none]"));

    // Without brackets the address means the atlas itself. Its JSON names three frames but only
    // two are listed, because the one that leaves the picture is not kept.
    auto atlas = Loader().GetAsset<SpriteAtlas>("PlaySceneAtlas");
    ASSERT_TRUE(atlas);
    EXPECT_THAT(atlas->SpriteNames(), ElementsAre("di", "di_up"));
}

TEST_F(LoaderHelperTest, AtlasesMayLiveInTheAtlasesFolder) {
    WriteAtlas("Atlases/RoundResultAtlas");
    // The address leaves out the folder "Atlases/", and the name of the sprite repeats the address
    // as it was asked for, without the folder.
    auto won = Loader().GetAsset<Sprite>("RoundResultAtlas[di]");
    ASSERT_TRUE(won);
    EXPECT_EQ(won->name, "RoundResultAtlas[di]");
}

TEST_F(LoaderHelperTest, PlainPicturesAreWholeSprites) {
    Write(packaged_ / "Textures/NotAtlasShared/NIL_icon.png", PngHeader(64, 32));
    // A baseline JPEG: SOI, an APP0 segment, then SOF0 with height 90 and width 120.
    Write(packaged_ / "tablePlots/table1.jpg",
          std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x11, 0x08,
                               0x00, 0x5A, 0x00, 0x78, 0x03});
    auto nil = Loader().GetAssetDirect<Sprite>("Textures/NotAtlasShared/NIL_icon.png");
    ASSERT_TRUE(nil);
    // A picture without an atlas gives one sprite whose rectangle starts at 0, 0 and covers the
    // whole picture.
    EXPECT_EQ(nil->rect, (PixelRect{0, 0, 64, 32}));
    auto table = Loader().GetAsset<Sprite>("tablePlots/table1.jpg");
    ASSERT_TRUE(table);
    // JPEG stores the height before the width while the rectangle takes the width first, so a
    // reader that mixed them up would give 90 x 120.
    EXPECT_EQ(table->rect, (PixelRect{0, 0, 120, 90}));
}

TEST_F(LoaderHelperTest, HeldAssetsAreShared) {
    WriteAtlas("PlaySceneAtlas");
    auto a = Loader().GetAsset<Sprite>("PlaySceneAtlas[di]");
    auto b = Loader().GetAsset<Sprite>("PlaySceneAtlas[di]");
    // While a sprite is held, a second request returns the same object and not an equal copy.
    EXPECT_EQ(a, b);
    std::weak_ptr<const Sprite> weak = a;
    // Both owners have to let go before the check, since either one alone would keep the sprite
    // alive.
    a.reset();
    b.reset();
    EXPECT_TRUE(weak.expired());  // the loader itself does not keep a released sprite alive
}

TEST_F(LoaderHelperTest, PackagedCatalogServesBundleContentFirst) {
    // The same address is written loose and into a bundle with different contents, so the text
    // that comes back tells which source was used.
    Packaged("Configs/Styles.json", R"({"from": "loose"})");
    Packaged("Configs/Loose.txt", "loose only");
    // The folder that {RuntimePath} in the catalog stands for is packaged_/Bundles, so the
    // archives must be written below it for the ids to match.
    std::string runtime = packaged_.string() + "/Bundles/GooglePlay/";
    WriteZip(runtime + "configs.bundle", {{"Configs/Styles.json", R"({"from": "bundle"})"}});
    WriteZip(runtime + "xmas.bundle", {{"XmasAtlas.png", std::string(256, 'x')}, {"Xmas/a.txt", "A"}});
    // The first entry lists its assets and the second does not, so both ways of learning the
    // contents of a bundle are covered.
    Packaged("catalog.json", R"({"bundles": [
        {"id": "{RuntimePath}/GooglePlay/configs.bundle", "assets": ["Configs/Styles.json"]},
        {"id": "{RuntimePath}/GooglePlay/xmas.bundle"}]})");
    Restart();
    EXPECT_FALSE(CatalogHelper::UsingDownloadedCatalog());
    EXPECT_EQ(Loader().GetText("Configs/Styles.json"), R"({"from": "bundle"})");
    // An address that no bundle holds falls back to the loose file.
    EXPECT_EQ(Loader().GetText("Configs/Loose.txt"), "loose only");
    EXPECT_EQ(Loader().GetText("Xmas/a.txt"), "A");  // listed from the archive itself
    // Both bundles have been read from by now. The order of the names is not promised, hence the
    // unordered match.
    EXPECT_THAT(Loader().LoadedBundleNames(),
                ::testing::UnorderedElementsAre("configs.bundle", "xmas.bundle"));
    ASSERT_TRUE(Loader().FindLoadedBundle("xmas.bundle"));
    // Unloading takes the bundle out of the loaded set but not out of the catalog, which is why
    // the read below can bring it back.
    EXPECT_TRUE(Loader().UnloadBundle("xmas.bundle"));
    EXPECT_EQ(Loader().FindLoadedBundle("xmas.bundle"), nullptr);
    EXPECT_EQ(Loader().GetText("Xmas/a.txt"), "A");  // loaded again on demand
}

TEST_F(LoaderHelperTest, AllAssetNamesOfLoadedBundlesAndThePackage) {
    Packaged("Configs/a.csv", "a");
    Packaged("Music/Music.mp3", "m");
    WriteZip(packaged_ / "Bundles/GooglePlay/b.bundle", {{"Bundled/b.csv", "b"}});
    Packaged("catalog.json", R"({"bundles": [{"id": "{RuntimePath}/GooglePlay/b.bundle"}]})");
    Restart();
    // This read loads b.bundle; the listing below covers loaded bundles, so without it
    // "Bundled/b.csv" could not be expected there.
    ASSERT_TRUE(Loader().GetText("Bundled/b.csv"));
    // The filter ignores case, so ".CSV" accepts "a.csv", while Music.mp3 and catalog.json are
    // left out.
    auto csv = Loader().GetAllAssetNames([](const std::string& n) { return EndsWithIgnoreCase(n, ".CSV"); });
    // ElementsAre checks the order too: the names come back in ascending order, with the bundled
    // one first here.
    EXPECT_THAT(csv, ElementsAre("Bundled/b.csv", "Configs/a.csv"));
}

TEST_F(LoaderHelperTest, BrokenBundlesAndCatalogsAreAbsentContent) {
    Write(packaged_ / "Bundles/GooglePlay/broken.bundle", "this is not a zip archive");
    Packaged("catalog.json", R"({"bundles": [{"id": "{RuntimePath}/GooglePlay/broken.bundle",
                                             "assets": ["Configs/x.txt"]}]})");
    Restart();
    // The catalog promises this address, but its archive cannot be opened. The result is a plain
    // miss, with no exception and no failed start.
    EXPECT_FALSE(Loader().GetText("Configs/x.txt"));
    EXPECT_FALSE(AssetBundle::LoadFromFile((packaged_ / "Bundles/GooglePlay/broken.bundle").string()));

    // A downloaded catalog that does not parse is ignored, and the start goes on with the packaged
    // one.
    Write(data_ / "catalog.json", "{ not json");
    // The packaged catalog still assigns this address to the broken bundle, so the read below also
    // shows that a failed bundle gives way to a loose file.
    Packaged("Configs/x.txt", "packaged");
    Restart();
    EXPECT_FALSE(CatalogHelper::UsingDownloadedCatalog());
    EXPECT_EQ(Loader().GetText("Configs/x.txt"), "packaged");
}

// A downloaded catalog with its bundles in the data folder: the packaged location of a bundle loads the
// downloaded file of the same name; other locations are unchanged.
TEST_F(LoaderHelperTest, DownloadedCatalogRedirectsBundleLocations) {
    std::string runtime = packaged_.string() + "/Bundles";
    WriteZip(runtime + "/GooglePlay/theme.bundle", {{"Theme/title.txt", "packaged theme"}});
    // This bundle is never downloaded, so it shows that locations without a downloaded file keep
    // pointing at the package.
    WriteZip(runtime + "/GooglePlay/other.bundle", {{"Other/o.txt", "packaged other"}});
    Packaged("catalog.json", R"({"bundles": [{"id": "{RuntimePath}/GooglePlay/theme.bundle"},
                                            {"id": "{RuntimePath}/GooglePlay/other.bundle"}]})");
    Restart();
    EXPECT_EQ(Loader().GetText("Theme/title.txt"), "packaged theme");

    // Downloads arrive during the run: nothing changes until the next start.
    WriteZip(data_ / "theme.bundle", {{"Theme/title.txt", "downloaded theme"}, {"Theme/new.txt", "new"}});
    // A file without the bundle suffix, which must not enter the redirection table.
    Write(data_ / "notabundle.txt", "x");
    // The ids are the same as in the packaged catalog and still name packaged locations; only the
    // table built at the next start leads them to the data folder.
    Write(data_ / "catalog.json", R"({"bundles": [{"id": "{RuntimePath}/GooglePlay/theme.bundle"},
                                                 {"id": "{RuntimePath}/GooglePlay/other.bundle"}]})");
    EXPECT_EQ(Loader().GetText("Theme/title.txt"), "packaged theme");
    EXPECT_FALSE(Loader().Exists("Theme/new.txt"));

    Restart();
    EXPECT_TRUE(CatalogHelper::UsingDownloadedCatalog());
    // One entry, for theme.bundle: the text file and the catalog in the data folder do not count,
    // and other.bundle is not there.
    EXPECT_EQ(IDTransformer::InternalIdMap.size(), 1u);
    EXPECT_EQ(IDTransformer::InternalIdMap.at(runtime + "/GooglePlay/theme.bundle"),
              data_.string() + "/theme.bundle");
    EXPECT_EQ(IDTransformer::Transform(runtime + "/GooglePlay/theme.bundle"),
              data_.string() + "/theme.bundle");
    EXPECT_EQ(IDTransformer::Transform(runtime + "/GooglePlay/other.bundle"),
              runtime + "/GooglePlay/other.bundle");
    // The name differs from a downloaded bundle only in its suffix, so the whole location has to
    // match and not just the stem.
    EXPECT_EQ(IDTransformer::Transform(runtime + "/GooglePlay/theme.png"), runtime + "/GooglePlay/theme.png");
    EXPECT_EQ(Loader().GetText("Theme/title.txt"), "downloaded theme");
    // This address exists only in the downloaded archive, so it proves that the contents were
    // listed from there.
    EXPECT_EQ(Loader().GetText("Theme/new.txt"), "new");
    EXPECT_EQ(Loader().GetText("Other/o.txt"), "packaged other");
}

TEST_F(LoaderHelperTest, RedirectionTableIsBuiltFromBundleFilesOnly) {
    // Empty files will do, because the table is built from file names and the archives are not
    // opened for it.
    Write(data_ / "a.bundle", "");
    Write(data_ / "B.BUNDLE", "");
    Write(data_ / "c.bundle.tmp", "");
    // A folder is left out even though its name ends in ".bundle".
    fs::create_directories(data_ / "dir.bundle");
    // Called directly, without a restart or a catalog: the table depends only on what lies in the
    // data folder.
    CatalogHelper::InitIDTransform();
    std::string prefix = CatalogHelper::RuntimePath() + "/GooglePlay/";
    EXPECT_EQ(IDTransformer::InternalIdMap.size(), 2u);
    EXPECT_EQ(IDTransformer::InternalIdMap.count(prefix + "a.bundle"), 1u);
    // The suffix is matched without regard to case, but the key keeps the spelling of the file
    // name.
    EXPECT_EQ(IDTransformer::InternalIdMap.count(prefix + "B.BUNDLE"), 1u);
}

TEST(LoaderHelperAddresses, LayoutSuffixIsAppendedOnlyWhenMissing) {
    EXPECT_EQ(LoaderHelper::WithLayoutSuffix("Prefabs/BidDialog"), "Prefabs/BidDialog.layout");
    // A suffix that is already there is recognised in any case and left as written, so no second
    // one is added.
    EXPECT_EQ(LoaderHelper::WithLayoutSuffix("Prefabs/BidDialog.LAYOUT"), "Prefabs/BidDialog.LAYOUT");
    EXPECT_EQ(LoaderHelper::WithLayoutSuffix("Prefabs/BidDialog.Layout"), "Prefabs/BidDialog.Layout");
    EXPECT_EQ(LoaderHelper::WithConfigSuffix("Configs/ServerConfig"), "Configs/ServerConfig.asset");
}

TEST(LoaderHelperAddresses, AtlasNotation) {
    auto a = ParseAtlasAddress("menuSharedAtlas[bg_content]");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->atlas, "menuSharedAtlas");
    EXPECT_EQ(a->sprite, "bg_content");
    EXPECT_FALSE(ParseAtlasAddress("Textures/a.png"));
    // Both parts must be filled: an empty atlas name or an empty sprite name makes the address no
    // atlas address at all.
    EXPECT_FALSE(ParseAtlasAddress("[x]"));
    EXPECT_FALSE(ParseAtlasAddress("Atlas[]"));
}

class PlatformStringsTest : public ContentFixture {};

TEST_F(PlatformStringsTest, ReadConfigAndStringTable) {
    EXPECT_EQ(PlatformHelper::GetPlatformString(), "GooglePlay");
    EXPECT_EQ(PlatformHelper::GetBundleRootPath(), "Spades-GooglePlay");
    EXPECT_EQ(PlatformHelper::GetPlatformStringFileAddress(), "Configs/string_googleplay.csv");
    // The rows cover a blank first line, spaces around the values, a Windows line end, rows of two
    // and three columns, and a repeated key.
    Packaged("Configs/string_googleplay.csv",
             "\n"
             "bannerView, ca-banner \r\n"
             "1,storeUrl, https://store.example/spades\n"
             "2, terms_url ,https://example.org/terms\n"
             "bannerView,second\n");
    EXPECT_EQ(PlatformHelper::ReadConfig("storeUrl"), "https://store.example/spades");
    EXPECT_EQ(PlatformHelper::ReadConfig("terms_url"), "https://example.org/terms");
    // A missing entry gives an empty result here, whereas GetString gives an empty string.
    EXPECT_FALSE(PlatformHelper::ReadConfig("privacy_url"));
    // GetString searches the first column of the same file and returns the second, so the key "1"
    // gives "storeUrl" and not the address.
    EXPECT_EQ(PlatformStringHelper::GetString("1"), "storeUrl");
    EXPECT_EQ(PlatformStringHelper::GetString("bannerView"), "ca-banner");  // the first line of a key
    EXPECT_EQ(PlatformStringHelper::GetString("2"), "terms_url");
    EXPECT_EQ(PlatformStringHelper::GetString("missing"), "");
}

TEST_F(PlatformStringsTest, JoinMarketOpensTheStorePage) {
    Packaged("Configs/string_googleplay.csv", "1,storeUrl, https://store.example/spades\n");
    std::vector<std::string> opened;
    // Records the address in place of opening it; returning true reports success to the caller.
    Platform::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    PlatformHelper::JoinMarket();
    // The file has no such row, so the call reports failure and the opener is not reached; the
    // list below still holds one address.
    EXPECT_FALSE(PlatformHelper::OpenConfigUrl("privacy_url"));
    // The opener refers to the local list, so it must be removed before that list goes out of
    // scope.
    Platform::SetUrlOpener({});
    EXPECT_THAT(opened, ElementsAre("https://store.example/spades"));
}

// The smallest type the config loaders accept here: a type name, from which GetDefault finds
// DemoConfig.asset, and a from_json function.
struct DemoConfig {
    static constexpr const char* kTypeName = "DemoConfig";
    int Count = 0;
};
// nlohmann::json finds this function through the namespace of DemoConfig, so the two must stay
// together. at() and get() throw on a missing or wrongly typed value.
void from_json(const nlohmann::json& j, DemoConfig& c) {
    c.Count = j.at("Count").get<int>();
}

class ConfigLoadersTest : public ContentFixture {};

TEST_F(ConfigLoadersTest, JsonAndScriptConfigs) {
    Packaged("DemoConfig.asset", R"({"Count": 3})");
    Packaged("Configs/Demo.json", R"({"Count": 7})");
    Packaged("Configs/Bad.json", R"({"Count": "many"})");
    EXPECT_EQ(ScriptConfig<DemoConfig>::GetDefault()->Count, 3);
    EXPECT_EQ(ScriptConfig<DemoConfig>::Get("DemoConfig")->Count, 3);
    EXPECT_EQ(JsonConfig<DemoConfig>::Get("Configs/Demo.json")->Count, 7);
    // "many" is not a number, so from_json throws; the loader turns that into an empty result, the
    // same as for a missing file.
    EXPECT_FALSE(JsonConfig<DemoConfig>::Get("Configs/Bad.json"));
    EXPECT_FALSE(JsonConfig<DemoConfig>::Get("Configs/None.json"));
    // Nothing is cached: a change of content is read by the next call.
    Packaged("Configs/Demo.json", R"({"Count": 8})");
    EXPECT_EQ(JsonConfig<DemoConfig>::Get("Configs/Demo.json")->Count, 8);
}

TEST_F(ConfigLoadersTest, ServerConfigDefaultsAndContent) {
    // No file has been packaged yet, so these are the built-in defaults. The reference is read
    // only before the Reset below.
    const auto& defaults = Spades::ServerConfig::Get();
    EXPECT_THAT(defaults.StorageServer, ::testing::EndsWith("/container/spades/storage"));
    EXPECT_FLOAT_EQ(defaults.GetAdRequestTimeOutSeconds(), 5.0f);

    Packaged(
        "Configs/ServerConfig.asset",
        R"({"StorageServer": "http://127.0.0.1:9/container/spades/storage", "AdRequestTimeOutSeconds": 2.5})");
    // Drops the kept configuration; without this the next Get would still return the defaults and
    // not the new file.
    Spades::ServerConfig::Reset();
    EXPECT_EQ(Spades::ServerConfig::Get().StorageServer, "http://127.0.0.1:9/container/spades/storage");
    EXPECT_FLOAT_EQ(Spades::ServerConfig::Get().AdRequestTimeOutSeconds, 2.5f);
    // Loaded once and kept.
    Packaged("Configs/ServerConfig.asset", R"({"AdRequestTimeOutSeconds": 9})");
    EXPECT_FLOAT_EQ(Spades::ServerConfig::Get().AdRequestTimeOutSeconds, 2.5f);
    // Takes effect at once, without a Reset, and wins over the address read from the file.
    Spades::ServerConfig::OverrideStorageServer("http://localhost:1/container/spades/storage");
    EXPECT_EQ(Spades::ServerConfig::Get().StorageServer, "http://localhost:1/container/spades/storage");
    // Withdraws the override and drops the kept configuration, so that neither carries over into
    // later tests.
    Spades::ServerConfig::OverrideStorageServer("");
    Spades::ServerConfig::Reset();
}

}  // namespace
}  // namespace ContentTest
