// The background download of catalog and bundles against the local content server, in good order and
// in every hostile mode the server offers.
#include <gmock/gmock.h>

#include <zip.h>

#include "RemoteFixture.h"
#include "content/AssetBundle.h"
#include "save/PrefsHelper.h"

namespace RemoteTest {
namespace {

using SpadesTools::Fault;
using States = Spades::AssetbundleDownloadStates;

class BundleTest : public RemoteFixture {};

TEST_F(BundleTest, RetryWaitsGrowToFiveMinutes) {
    const std::pair<int, double> cases[] = {{0, 13}, {1, 15},  {2, 21},  {3, 39},
                                            {4, 93}, {5, 255}, {6, 300}, {40, 300}};
    for (auto [retry, seconds] : cases) EXPECT_DOUBLE_EQ(Spades::GetWaitForSeconds(retry), seconds) << retry;
    EXPECT_EQ(log_.Count("当前下载出错, 将在等待39秒后重新下载..."), 1);
    EXPECT_EQ(log_.Count("当前下载出错, 将在等待300秒后重新下载..."), 2);
}

TEST_F(BundleTest, InstallIdentifierIsMadeOnceAndKept) {
    std::string id = Spades::InstallIdentifier();
    EXPECT_THAT(id, ::testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    EXPECT_EQ(Spades::InstallIdentifier(), id);
    EXPECT_EQ(Platform::PrefsStore::Default().GetString(Spades::kInstallIdKey), id) << "stored plain";
    EXPECT_FALSE(Platform::PrefsStore::Default().HasPendingWrites()) << "flushed when made";
}

// The whole sequence: ads, version file, catalog, manifest, a new bundle; identification headers on the
// endpoint requests; the downloaded catalog and bundle are used from the next start.
TEST_F(BundleTest, NetworkActivityFetchesCatalogAndNewBundles) {
    Serve("styles.bundle", {{"back7", "picture"}, {"Configs/Extra.txt", "from afar"}});
    Write(content_ / kStorage / "catalog.json",
          R"({"bundles": [{"id": "{RuntimePath}/GooglePlay/styles.bundle"}]})");
    Write(content_ / "more_games/com.quillmere.spades.txt", "GooglePlay,1.0.1,0.9\n");
    ASSERT_TRUE(RunToEnd(bundles_->NetworkActivity())) << log_.Dump();

    EXPECT_EQ(adsStarted_, 1);
    EXPECT_EQ(Read(data_ / "game_version.txt"), "GooglePlay,1.0.1,0.9\n");
    EXPECT_EQ(versions_->string_store_version, "1.0.1");
    EXPECT_TRUE(fs::exists(data_ / "catalog.json"));
    EXPECT_TRUE(fs::exists(data_ / "asset_bundles.assetbundle"));
    EXPECT_TRUE(fs::exists(data_ / "styles.bundle"));
    EXPECT_FALSE(fs::exists(data_ / "styles.bundle.tmp"));
    EXPECT_EQ(bundles_->GetHash("styles.bundle"),
              SpadesTools::ContentHash(Read(content_ / kStorage / "styles.bundle")));
    EXPECT_EQ(log_.Count("下载成功：catalog.json"), 1);
    EXPECT_EQ(log_.Count("下载成功: <color=green>styles.bundle</color> ，是否保存成功：True"), 1);
    EXPECT_EQ(log_.Count("======所有资源开始成功======"), 1);

    for (const auto& r : server_->Requests()) {
        if (r.path.rfind("/files/", 0) == 0) {
            EXPECT_EQ(r.headers.count("___did"), 0u) << "the real address is fetched without headers";
            continue;
        }
        SCOPED_TRACE(r.path);
        EXPECT_EQ(r.headers.at("___sv"), "1");
        EXPECT_EQ(r.headers.at("___cv"), "1.0.0");
        EXPECT_EQ(r.headers.at("___pid"), Spades::InstallIdentifier());
        EXPECT_EQ(r.headers.at("___aid"), "Spades");
        EXPECT_EQ(r.headers.at("___pp"), "0");
        EXPECT_FALSE(r.headers.at("___did").empty());
        EXPECT_FALSE(r.headers.at("___pf").empty());
    }
    EXPECT_EQ(server_->CountRequests("/container/spades/storage/1.0.0/Spades-GooglePlay/catalog.json"), 1);
    EXPECT_EQ(server_->CountRequests("/plinket/more_games/com.quillmere.spades.txt"), 1);

    // Nothing changes during the run; the next start reads the downloaded catalog and bundle.
    auto& loader = Quillmere::Helpers::LoaderHelper::Instance();
    EXPECT_FALSE(loader.GetText("Configs/Extra.txt"));
    loader.Init();
    EXPECT_EQ(loader.GetText("Configs/Extra.txt").value_or(""), "from afar");
}

// Retries come after 13, 15, 21 and 39 s of game time and carry the previous attempt's error tag.
TEST_F(BundleTest, RetriesWaitOnTheGameClockAndCarryTheErrorTag) {
    Write(content_ / kStorage / "catalog.json", R"({"bundles": []})");
    server_->SetFault(Fault::ServerError, 4, "catalog.json");
    auto id = runner_->Start("test", bundles_->DownloadFile("catalog.json", 0, 0, ""));
    std::vector<double> at;
    auto endpoint = "/container/spades/storage/1.0.0/Spades-GooglePlay/catalog.json";
    for (int n = 1; n <= 5; ++n) {
        ASSERT_TRUE(Drive([&] { return server_->CountRequests(endpoint) >= n; }, 100, 0.05)) << n;
        at.push_back(app_->Time().unscaledTime);
    }
    ASSERT_TRUE(Drive([&] { return !runner_->IsRunning(id); }));
    // Each interval also holds the real time the failed answer took to come back, which the driving loop
    // turns into game time (0.05 s a step); half a second keeps the waits told apart on a loaded machine.
    const double expected[] = {13, 15, 21, 39};
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(at[i + 1] - at[i], expected[i], 0.5) << i;
    auto requests = server_->Requests();
    EXPECT_EQ(requests[0].headers["___tag"], "");
    EXPECT_EQ(requests[1].headers["___tag"], Quillmere::Helpers::Base64Encode("connect error"));
    EXPECT_EQ(log_.Count("connect error"), 4);
    EXPECT_TRUE(fs::exists(data_ / "catalog.json"));
}

// Each fault of the server costs one failed attempt with its log line and a retry; the retry stores the
// bundle; nothing lands outside the data folder; frames keep running all the while.
TEST_F(BundleTest, HostileServerModesAreSurvived) {
    Serve("x.bundle", {{"a.txt", std::string(20000, 'a')}});
    struct Case {
        Fault fault;
        const char* path;
        const char* line;
    };
    const Case cases[] = {
        {Fault::NoAnswer, "/container/", "无法连接到下载服务器:<color=green>x.bundle</color>"},
        {Fault::ServerError, "/container/", "无法连接到下载服务器:<color=green>x.bundle</color>"},
        {Fault::EmptyUrl, "/container/", "你已经被服务器屏蔽下载: x.bundle"},
        {Fault::FileUrl, "/container/", "下载<color=green>x.bundle</color>失败: "},
        {Fault::Truncated, "/files/", "下载<color=green>x.bundle</color>失败: "},
        {Fault::FlipBytes, "/files/", "下载<color=green>x.bundle</color>完成,但解压失败"},
        {Fault::Endless, "/files/", "失败: body too large"},
        {Fault::Slow, "/files/", "下载<color=green>x.bundle</color>失败: "},
    };
    const long before = PeakResidentKilobytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.fault));
        fs::remove(data_ / "x.bundle");
        log_.Clear();
        server_->SetFault(c.fault, 1, c.path);
        Spades::AssetbundleConfig config;
        const auto framesBefore = app_->FramesRun();
        ASSERT_TRUE(RunToEnd(bundles_->DownloadFromAzure("x.bundle", &config, "", "", 0, 0))) << log_.Dump();
        EXPECT_EQ(log_.Count(c.line), 1) << log_.Dump();
        EXPECT_EQ(log_.Count("当前下载出错, 将在等待13秒后重新下载..."), 1);
        EXPECT_EQ(config.downloadState, States::Success);
        ASSERT_TRUE(config.asset_bundle);
        EXPECT_TRUE(config.asset_bundle->Verify());
        EXPECT_EQ(Read(data_ / "x.bundle"), Read(content_ / kStorage / "x.bundle"));
        EXPECT_GT(app_->FramesRun() - framesBefore, 13 * 4) << "the game's frames ran through the wait";
        EXPECT_THAT(FilesOutsideTheDataFolder(), ::testing::IsEmpty());
    }
    EXPECT_LT(PeakResidentKilobytes() - before, 64 * 1024) << "an endless body is cut at the ceiling";
}

TEST_F(BundleTest, ManifestNamesThatLeaveTheDataFolderAreIgnored) {
    Serve("good.bundle", {{"a.txt", "a"}});
    std::string text = manifest_;
    for (const char* name : {"../evil.bundle", "sub/evil.bundle", "sub\\evil.bundle", "..", "/abs.bundle"})
        text += std::string(name) + ",1234\n";
    text += "no comma line\ngood.bundle,second line loses\n";
    ServeManifestText(text);
    ASSERT_TRUE(RunToEnd(bundles_->DownloadAssetbundles())) << log_.Dump();
    EXPECT_TRUE(fs::exists(data_ / "good.bundle"));
    EXPECT_EQ(server_->CountRequests("evil"), 0);
    EXPECT_EQ(server_->CountRequests("abs.bundle"), 0);
    EXPECT_EQ(bundles_->GetHash("good.bundle"),
              SpadesTools::ContentHash(Read(content_ / kStorage / "good.bundle")));
    EXPECT_THAT(FilesOutsideTheDataFolder(), ::testing::IsEmpty());
}

TEST_F(BundleTest, ZipEntryThatClimbsOutStaysInsideTheBundle) {
    Serve("climb.bundle", {{"../../escape.txt", "out"}, {"ok.txt", "in"}});
    Write(content_ / kStorage / "catalog.json",
          R"({"bundles": [{"id": "{RuntimePath}/GooglePlay/climb.bundle"}]})");
    ASSERT_TRUE(RunToEnd(bundles_->DownloadFile("catalog.json", 0, 0, "")));
    ASSERT_TRUE(RunToEnd(bundles_->DownloadAssetbundles()));
    ASSERT_TRUE(fs::exists(data_ / "climb.bundle"));
    auto& loader = Quillmere::Helpers::LoaderHelper::Instance();
    loader.Init();
    EXPECT_EQ(loader.GetText("ok.txt").value_or(""), "in");
    EXPECT_FALSE(loader.GetText("../../escape.txt"));
    EXPECT_FALSE(fs::exists(base_.parent_path() / "escape.txt"));
    EXPECT_THAT(FilesOutsideTheDataFolder(), ::testing::IsEmpty());
}

// Writes the server's manifest bundle with `bytes` of manifest lines, streamed from a file so that the
// test itself stays small in memory.
void WriteHugeManifest(const fs::path& content, size_t bytes) {
    const fs::path text = content / "huge.txt";
    {
        std::ofstream out(text, std::ios::binary);
        std::string block;
        while (block.size() < (1u << 20)) block += "a.bundle,0123456789abcdef\n";
        for (size_t written = 0; written < bytes; written += block.size())
            out.write(block.data(), std::streamsize(std::min(block.size(), bytes - written)));
    }
    int error = 0;
    const fs::path bundle = content / RemoteFixture::kStorage / "asset_bundles.assetbundle";
    zip_t* archive = zip_open(bundle.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    zip_source_t* source = zip_source_file(archive, text.string().c_str(), 0, -1);
    ASSERT_NE(source, nullptr);
    ASSERT_GE(zip_file_add(archive, "asset_bundles.txt", source, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(archive), 0);
    fs::remove(text);
}

// Manifest text that compresses to almost nothing: over the entry ceiling the manifest bundle counts as
// damaged and is fetched again later; over the text ceiling its table is empty. Memory stays low.
TEST_F(BundleTest, HugeManifestIsRefusedWithinTheMemoryCeiling) {
    struct Case {
        size_t bytes;
        const char* line;
    };
    const Case cases[] = {
        {size_t(100) << 20, "下载<color=green>asset_bundles.assetbundle</color>完成,但解压失败"},
        {size_t(700) << 10, "remote_hash_assetbundles == null"},
    };
    limits_.maxManifestTextBytes = 512 << 10;  // under the entry ceiling of 1 MB
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        MakeServices();
        log_.Clear();
        WriteHugeManifest(content_, c.bytes);
        const long before = PeakResidentKilobytes();
        auto id = runner_->Start("check", bundles_->DownloadAssetbundles());
        ASSERT_TRUE(Drive([&] { return log_.Count(c.line) > 0 || !runner_->IsRunning(id); })) << log_.Dump();
        EXPECT_EQ(log_.Count(c.line), 1) << log_.Dump();
        runner_->StopAll();
        EXPECT_EQ(server_->CountRequests("a.bundle"), 0);
        EXPECT_LT(PeakResidentKilobytes() - before, 32 * 1024);
    }
}

// Package lists and the known hash: local-only bundles are never fetched; a bundle of both lists is
// compared through the hash record, the side file, then the packaged manifest.
TEST_F(BundleTest, KnownHashesDecideWhatIsFetched) {
    Write(packaged_ / "build_bundle_local", "local.bundle\n");
    Write(packaged_ / "build_bundle_both", " record.bundle \nside.bundle\npackaged.bundle\nchanged.bundle\n");
    WriteBundle(packaged_ / "Bundles/GooglePlay/asset_bundles.assetbundle",
                {{"asset_bundles.txt", "packaged.bundle,P1\nchanged.bundle,OLD\n"}});
    for (const char* n :
         {"local.bundle", "record.bundle", "side.bundle", "packaged.bundle", "changed.bundle", "new.bundle"})
        Serve(n, {{"x", n}});
    std::string text;
    text += "local.bundle,L9\nrecord.bundle,R1\nside.bundle,S1\npackaged.bundle,P1\n";
    text += "changed.bundle," + SpadesTools::ContentHash(Read(content_ / kStorage / "changed.bundle")) + "\n";
    text += "new.bundle," + SpadesTools::ContentHash(Read(content_ / kStorage / "new.bundle")) + "\n";
    ServeManifestText(text);
    bundles_->SetHash("record.bundle", "R1");
    Write(data_ / "side.bundle.txt", "S1");

    ASSERT_TRUE(RunToEnd(bundles_->DownloadAssetbundles())) << log_.Dump();
    for (const char* n : {"local.bundle", "record.bundle", "side.bundle", "packaged.bundle"})
        EXPECT_EQ(server_->CountRequests(n), 0) << n;
    for (const char* n : {"record.bundle", "side.bundle", "packaged.bundle"})
        EXPECT_EQ(log_.Count(std::string("因为本地服务器一致忽略下载：") + n), 1) << n;
    EXPECT_TRUE(fs::exists(data_ / "changed.bundle"));
    EXPECT_TRUE(fs::exists(data_ / "new.bundle"));
    EXPECT_TRUE(bundles_->GetHash("changed.bundle"));
    EXPECT_TRUE(bundles_->GetHash("new.bundle"));
}

TEST_F(BundleTest, SecondStartRepeatsTheCatalogButNotTheBundleCheck) {
    Serve("one.bundle", {{"x", "1"}});
    Write(content_ / kStorage / "catalog.json", R"({"bundles": []})");
    ASSERT_TRUE(RunToEnd(bundles_->NetworkActivity()));
    ASSERT_TRUE(RunToEnd(bundles_->NetworkActivity()));
    EXPECT_EQ(server_->CountRequests("Spades-GooglePlay/catalog.json"), 4);  // endpoint and file, twice
    EXPECT_EQ(
        server_->CountRequests("/container/spades/storage/1.0.0/Spades-GooglePlay/asset_bundles.assetbundle"),
        1);
    EXPECT_EQ(log_.Count("======资源开始下载======"), 1);
}

TEST_F(BundleTest, CookiesOfTheEndpointAreClearedBeforeEachRequest) {
    server_->SetCookieOnAnswers(true);
    Write(content_ / kStorage / "catalog.json", R"({"bundles": []})");
    ASSERT_TRUE(RunToEnd(bundles_->DownloadFile("catalog.json", 0, 0, "")));
    ASSERT_TRUE(RunToEnd(bundles_->DownloadFile("catalog.json", 0, 0, "")));
    for (const auto& r : server_->Requests()) EXPECT_EQ(r.headers.count("cookie"), 0u) << r.path;
}

// A bundle of the same name in use keeps the download in its temporary file; the next start puts kept
// files in place only when the stored manifest lists them, and drops those that no longer load.
TEST_F(BundleTest, KeptTemporaryFilesArePromotedAtTheNextStartWhenListed) {
    WriteBundle(packaged_ / "Bundles/GooglePlay/inuse.bundle", {{"Configs/InUse.txt", "old"}});
    Write(packaged_ / "catalog.json", R"({"bundles": [{"id": "{RuntimePath}/GooglePlay/inuse.bundle"}]})");
    Write(packaged_ / "build_bundle_both", "inuse.bundle\n");
    // A catalog downloaded earlier: bundle files of the data folder take over at the next start.
    Write(data_ / "catalog.json", R"({"bundles": [{"id": "{RuntimePath}/GooglePlay/inuse.bundle"}]})");
    auto& loader = Quillmere::Helpers::LoaderHelper::Instance();
    loader.Init();
    ASSERT_EQ(loader.GetText("Configs/InUse.txt").value_or(""), "old");  // the bundle is now loaded
    Serve("inuse.bundle", {{"Configs/InUse.txt", "new"}});
    ASSERT_TRUE(RunToEnd(bundles_->DownloadAssetbundles())) << log_.Dump();
    EXPECT_EQ(log_.Count("下载<color=green>inuse.bundle</"
                         "color>完成,但内存中有同名bundle，保留临时文件，下次游戏启动时检测"),
              1);
    EXPECT_TRUE(fs::exists(data_ / "inuse.bundle.tmp"));
    EXPECT_FALSE(fs::exists(data_ / "inuse.bundle"));
    EXPECT_FALSE(bundles_->GetHash("inuse.bundle")) << "recorded only once in place";

    // Two more kept files: one the manifest does not list, one damaged.
    WriteBundle(data_ / "unlisted.bundle.tmp", {{"x", "x"}});
    Write(data_ / "broken.bundle.tmp", "not a zip");
    ServeManifestText(manifest_ + "broken.bundle,B1\n");
    fs::copy_file(content_ / kStorage / "asset_bundles.assetbundle", data_ / "asset_bundles.assetbundle",
                  fs::copy_options::overwrite_existing);

    MakeServices();  // the next start
    bundles_->HandleTemAssetFiles();
    loader.Init();
    EXPECT_TRUE(fs::exists(data_ / "inuse.bundle"));
    EXPECT_FALSE(fs::exists(data_ / "inuse.bundle.tmp"));
    EXPECT_EQ(log_.Count("保存资源: <color=green>inuse.bundle</color> 成功：True"), 1);
    EXPECT_EQ(bundles_->GetHash("inuse.bundle"),
              SpadesTools::ContentHash(Read(content_ / kStorage / "inuse.bundle")));
    EXPECT_TRUE(fs::exists(data_ / "unlisted.bundle.tmp"));
    EXPECT_FALSE(fs::exists(data_ / "broken.bundle.tmp"));
    EXPECT_EQ(log_.Count("解压<color=green>broken.bundle</color>失败"), 1);
    EXPECT_EQ(loader.GetText("Configs/InUse.txt").value_or(""), "new");
}

TEST_F(BundleTest, HashRecordIsBase64JsonAndSurvivesGarbage) {
    bundles_->SetHash("b.bundle", "h2");
    bundles_->SetHash("a.bundle", "h1");
    EXPECT_EQ(
        Quillmere::Helpers::PrefsHelper::GetString(Spades::AssetbundleHelper::kHashRecordKey),
        R"({"asset_bundles":[{"asset_bundle":"a.bundle","hash":"h1"},{"asset_bundle":"b.bundle","hash":"h2"}]})");
    MakeServices();
    EXPECT_EQ(bundles_->GetHash("a.bundle"), "h1");
    bundles_->ClearAssetsHash();
    EXPECT_FALSE(bundles_->GetHash("a.bundle"));
    Quillmere::Helpers::PrefsHelper::SetString(Spades::AssetbundleHelper::kHashRecordKey, "{not json");
    MakeServices();
    EXPECT_FALSE(bundles_->GetHash("a.bundle"));
}

TEST_F(BundleTest, WithoutAServerNothingIsRequested) {
    Spades::ServerConfig::OverrideContentServer("");
    Spades::ServerConfig::Reset();
    Write(packaged_ / "Configs/ServerConfig.asset", R"({"StorageServer": "", "MoreGamesServer": ""})");
    ASSERT_TRUE(RunToEnd(bundles_->NetworkActivity(), 5));
    EXPECT_TRUE(server_->Requests().empty());
}

}  // namespace
}  // namespace RemoteTest
