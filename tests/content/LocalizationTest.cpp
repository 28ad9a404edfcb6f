/*
 * Checks how a key becomes the text on screen. The stored "language" preference holds a title,
 * languages.json turns the title into a file name, and that file in the folder of a region gives
 * the table in which the key is looked up. The fixture writes three languages, and the tests then
 * change files or the preference and look at what comes back. Loaded tables are cached, so such a
 * change is seen only after Clear or SelectLanguage, while a file that was missing is looked for
 * again by the next lookup.
 */
#include <gmock/gmock.h>

#include "ContentFixture.h"
#include "content/localization/LanguageConfig.h"
#include "content/localization/LocalizationHelper.h"

namespace ContentTest {
namespace {

using namespace Quillmere::Localization;
using ::testing::ElementsAre;

class LocalizationTest : public ContentFixture {
  protected:
    void SetUp() override {
        // Has to come first, since the Packaged calls below write into the folders of the base
        // fixture.
        ContentFixture::SetUp();
        Packaged("languages.json", R"({"Configs": [
            {"Title": "English", "FileName": "English", "Support": true},
            {"Title": "简体中文", "FileName": "ChineseSimplified", "Support": true},
            {"Title": "Deutsch", "FileName": "German", "Support": false}]})");
        // The second "ok" row and the doubled braces are there on purpose, for the lookup and
        // format rules tested below.
        Packaged("normal_regions/English.json", R"({"content": [
            {"key": "ok", "value": "OK"},
            {"key": "bid_pop", "value": "Bid {0}"},
            {"key": "ok", "value": "Second OK"},
            {"key": "braces", "value": "{{x}}"}], "version": 3})");
        Packaged("normal_regions/ChineseSimplified.json", R"({"content": [{"key": "ok", "value": "确定"}]})");
        // German has a translation file but is marked as unsupported, so falling back to English
        // is due to the flag and not to a missing file.
        Packaged("normal_regions/German.json", R"({"content": [{"key": "ok", "value": "Gut"}]})");
    }
    Platform::PrefsStore& Prefs() { return Platform::PrefsStore::Default(); }
};

TEST_F(LocalizationTest, LookupRules) {
    auto table = LocalizationHelper::Get("normal_regions");
    EXPECT_EQ(table->GetString("ok", ""), "OK");  // the first row of a key wins
    EXPECT_EQ(table->GetString("", ""), "");
    // An empty key gives an empty text even when a fallback is passed.
    EXPECT_EQ(table->GetString("", "fallback"), "");
    // An unknown key shows the fallback, or the key itself when the fallback is empty.
    EXPECT_EQ(table->GetString("no_such_key", ""), "no_such_key");
    EXPECT_EQ(table->GetString("no_such_key", "Fallback"), "Fallback");
    EXPECT_EQ(GetFormat("bid_pop", "", 4), "Bid 4");
    // Doubled braces are the escape for single ones, so "{{x}}" comes out as "{x}" and the
    // argument goes unused.
    EXPECT_EQ(Format(GetText("braces"), 1), "{x}");
    // Placeholders that do not fit the arguments show the text as it stands.
    EXPECT_EQ(Format("Total {1}", 3), "Total {1}");
}

TEST_F(LocalizationTest, EmptyRegionIsNormalRegionsAndCached) {
    auto a = LocalizationHelper::Get("");
    auto b = LocalizationHelper::Get("normal_regions");
    EXPECT_EQ(a, b);
    // Served from the cache: a change of the file is not seen until Clear.
    Packaged("normal_regions/English.json", R"({"content": [{"key": "ok", "value": "Changed"}]})");
    EXPECT_EQ(GetText("ok"), "OK");
    int cleared = 0;
    // The callback runs on the first Clear and is removed before the second, so the count ends at
    // 1. It refers to a local variable and must not stay registered after the test.
    int token = LocalizationHelper::AddOnClear([&] { ++cleared; });
    LocalizationHelper::Clear();
    LocalizationHelper::RemoveOnClear(token);
    LocalizationHelper::Clear();
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(GetText("ok"), "Changed");
}

TEST_F(LocalizationTest, MissingFileWarnsAndIsRetried) {
    LogCollector log;
    EXPECT_EQ(GetText("theme_event_title", "XmasThemeEvent/theme_event_regions"), "theme_event_title");
    EXPECT_EQ(GetText("theme_event_title", "XmasThemeEvent/theme_event_regions"), "theme_event_title");
    // Two lookups give two warnings: a failed load is not cached.
    EXPECT_EQ(log.CountContaining(
                  "Missing 'XmasThemeEvent/theme_event_regions/English.json', error in 'LocalizationHelper'"),
              2u);
    Packaged("XmasThemeEvent/theme_event_regions/English.json",
             R"({"content": [{"key": "theme_event_title", "value": "Winter Table"}]})");
    // The file is found without a Clear, because the earlier misses left nothing in the cache.
    EXPECT_EQ(GetText("theme_event_title", "XmasThemeEvent/theme_event_regions"), "Winter Table");
}

TEST_F(LocalizationTest, BrokenFileShowsKeys) {
    // Replaces the file before anything has been looked up, so no cached table hides the broken
    // one.
    Packaged("normal_regions/English.json", "{ broken");
    EXPECT_EQ(GetText("ok"), "ok");
    // Empty text gives a table without rows, whereas valid JSON of the wrong shape gives no table
    // at all.
    EXPECT_EQ(LocalizationHelper::FromText("")->Count(), 0u);
    EXPECT_EQ(LocalizationHelper::FromText("[1, 2]"), nullptr);
}

TEST_F(LocalizationTest, LanguageChoice) {
    auto config = LanguageConfig::GetLanguageConfig();
    ASSERT_EQ(config.Configs.size(), 3u);
    std::vector<std::string> titles;
    for (const auto& l : config.SupportedLanguages()) titles.push_back(l.Title);
    EXPECT_THAT(titles, ElementsAre("English", "简体中文"));

    struct Case {
        const char* stored;  // nullptr: no preference
        const char* file;
        const char* storedAfter;
    } cases[] = {
        {nullptr, "English", "English"},
        {"简体中文", "ChineseSimplified", "简体中文"},
        {"Deutsch", "English", "English"},  // not supported
        {"Klingon", "English", "English"},  // unknown
    };
    for (const auto& c : cases) {
        // Each row starts from an empty store with nothing pending, so a write still waiting at
        // the end can only come from that row.
        Prefs().DeleteAll();
        Prefs().Flush();
        if (c.stored) Prefs().SetString("language", c.stored);
        EXPECT_EQ(config.GetLanguageFile(), c.file) << (c.stored ? c.stored : "none");
        EXPECT_EQ(Prefs().GetString("language"), c.storedAfter);
        EXPECT_FALSE(Prefs().HasPendingWrites());  // written back and flushed
    }
}

TEST_F(LocalizationTest, DefaultTitleIsTheEnglishEntrysTitle) {
    // The delimiter j is needed because the title "English (US)" contains a bracket followed by a
    // quote, which would end a plain raw string.
    Packaged("languages.json", R"j({"Configs": [
        {"Title": "中文", "FileName": "ChineseSimplified", "Support": true},
        {"Title": "English (US)", "FileName": "English", "Support": true}]})j");
    EXPECT_EQ(LanguageConfig::GetLanguageConfig().GetLanguageFile(), "English");
    // The default is found by its file name "English", and the title of that entry is stored; it
    // is neither the first entry nor the word "English".
    EXPECT_EQ(Prefs().GetString("language"), "English (US)");
}

TEST_F(LocalizationTest, MissingLanguageListMeansEnglish) {
    fs::remove(packaged_ / "languages.json");
    EXPECT_EQ(LanguageConfig::GetLanguageConfig().GetLanguageFile(), "English");
    EXPECT_EQ(GetText("ok"), "OK");
}

TEST_F(LocalizationTest, LanguageChangeTakesEffectAfterClear) {
    EXPECT_EQ(GetText("ok"), "OK");
    Prefs().SetString("language", "简体中文");
    EXPECT_EQ(GetText("ok"), "OK");  // the cached table stays until Clear
    LocalizationHelper::Clear();
    EXPECT_EQ(GetText("ok"), "确定");
    // Stores and flushes the choice and also drops the cached tables, so the lookup below is
    // English again without a Clear.
    LanguageConfig::SelectLanguage("English");
    EXPECT_EQ(LanguageConfig::StoredLanguage(), "English");
    EXPECT_FALSE(Prefs().HasPendingWrites());
    EXPECT_EQ(GetText("ok"), "OK");
    // GetText fills no placeholders; the empty second argument means the normal region.
    EXPECT_EQ(GetText("bid_pop", ""), "Bid {0}");
}

}  // namespace
}  // namespace ContentTest
