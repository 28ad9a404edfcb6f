// The content that ships with the game: the language list, the translations of every text the game
// looks up, the platform strings and the server configuration.
#include <gmock/gmock.h>

#include <set>

#include "ContentFixture.h"
#include "content/ConfigLoaders.h"
#include "content/localization/LanguageConfig.h"
#include "content/localization/LocalizationHelper.h"

namespace ContentTest {
namespace {

using namespace Quillmere::Localization;
using Quillmere::Helpers::PlatformHelper;
using Quillmere::Helpers::PlatformStringHelper;

// Every key the game's code looks up in "normal_regions".
const char* const kGameKeys[] = {
    "application_version_title", "application_version_message", "btn_update", "close", "bag_penalty",
    "bid_dialog_total", "bid_met", "bid_pop", "bidding", "bidding_hint", "bidding_hint_desc", "blind_nil",
    "blind_nil_desc", "busted_nil", "cancel", "check_network_desc", "check_network_desc2", "continue",
    "continue_playing", "forfeit", "forfeit_game_title", "forfeit_game_desc", "hard_mode",
    "hard_mode_confirm_1", "hard_mode_confirm_2", "lead_card_tips", "loading_ad", "mercy_rule",
    "mercy_rule_confirm_1", "mercy_rule_confirm_2", "mercy_rule_title", "must_not_spade", "must_same_suit",
    "new_game", "next", "next_round_time", "no", "no_video", "ok", "opponent_found", "partner",
    "play_result_desc", "play_result_title_relaxed", "played_cards", "played_cards_desc", "playing_hint",
    "playing_hint_desc", "prepare_game", "preview", "reset_statistics_confirm", "sandbag_penalty",
    "sandbag_penalty_confirm_1", "sandbag_penalty_confirm_2", "sandbag_penalty_title", "seatch_opponent",
    "signleplayer", "spade_broken", "statistics_reset", "team_bid", "them", "tutorial_achieve_scores",
    "tutorial_busted_nil", "tutorial_going_nil_1_desc", "tutorial_going_nil_1_title",
    "tutorial_highest_card_win", "tutorial_lead_trick", "tutorial_played_cards", "tutorial_spade",
    "tutorial_team_bid_meet", "tutorial_tricks", "tutorial_welcome", "until_next_take_effect", "us",
    "winning_score", "winning_score_confirm_1", "yes",
    // the text pages, key + "_title" and key + "_content"
    "privacy_title", "privacy_content", "terminology_title", "terminology_content", "basic_rules_title",
    "basic_rules_content", "general_tips_title", "general_tips_content", "rule_summary_title",
    "rule_summary_content",
    // suit names for the follow-suit tip
    "Spade", "Heart", "Club", "Diamond"};

// Keys the callers format, with the number of arguments they pass.
const std::map<std::string, int> kFormatted = {
    {"must_same_suit", 1},
    {"winning_score_confirm_1", 5},
    {"tutorial_going_nil_1_desc", 2},
    {"tutorial_team_bid_meet", 1},
    {"bid_pop", 1},
    {"bid_dialog_total", 1},
    {"play_result_title_relaxed", 1},
    {"play_result_desc", 1},
    {"next_round_time", 1},
    {"deal_code", 1},
    {"last_trick_winner", 1},
};

// Runs against the assets folder of the source tree and not against files written by the test, so
// a failure here usually means that the shipped content has to be corrected.
class ShippedContentTest : public ContentFixture {
  protected:
    void SetUp() override {
        ContentFixture::SetUp();
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot(std::string(SPADES_SOURCE_DIR) + "/assets");
        // The new root is set after the base fixture has started, so a restart is needed for the
        // content to be read from there.
        Restart();
    }
};

TEST_F(ShippedContentTest, LanguagesAndCompleteTranslations) {
    auto config = LanguageConfig::GetLanguageConfig();
    auto languages = config.SupportedLanguages();
    ASSERT_GE(languages.size(), 2u);
    std::set<std::string> files;
    for (const auto& l : languages) files.insert(l.FileName);
    EXPECT_TRUE(files.count("English"));
    EXPECT_TRUE(files.count("ChineseSimplified"));

    // Filled when the loop meets the English entry and compared with each other language after it.
    // English must therefore stand before the other supported languages in the list.
    std::set<std::string> englishKeys;
    for (const auto& language : languages) {
        // Adds the language file to each failure message inside the loop, since the checks
        // themselves name only the key.
        SCOPED_TRACE(language.FileName);
        // The rows are read from the raw JSON, because a loaded table keeps just the first row of
        // a key and would hide duplicates.
        auto text = Loader().GetText("normal_regions/" + language.FileName + ".json");
        ASSERT_TRUE(text);
        auto json = nlohmann::json::parse(*text);
        std::set<std::string> keys;
        for (const auto& row : json.at("content")) {
            std::string key = row.at("key");
            // insert reports false in its second part when the key is already in the set.
            EXPECT_TRUE(keys.insert(key).second) << "duplicate key " << key;
            EXPECT_FALSE(row.at("value").get<std::string>().empty()) << key;
        }
        // One direction only: the file may hold more keys than the list above, such as the "why_"
        // reasons.
        for (const char* key : kGameKeys) EXPECT_TRUE(keys.count(key)) << "missing " << key;
        if (language.FileName == "English") {
            englishKeys = keys;
        } else {
            // Comparing whole sets finds keys that are missing as well as keys that only this
            // language has.
            EXPECT_EQ(keys, englishKeys) << "the languages hold different keys";
        }

        // The same text now goes through the game's own parser, so the checks below see the values
        // as the game does.
        auto table = LocalizationHelper::FromText(*text);
        ASSERT_TRUE(table);
        for (const auto& [key, value] : table->dictionarys) {
            // rfind with position 0 tests for a prefix. In these texts each opening brace must
            // start a slot of exactly three characters: "{5}" passes, while "{6}" and a lone "{"
            // fail.
            if (key.rfind("why_", 0) == 0) {
                // The reasons of the computer players: filled by their own formatter, slots {0}..{5}.
                for (size_t at = value.find('{'); at != std::string::npos; at = value.find('{', at + 1))
                    EXPECT_TRUE(at + 2 < value.size() && value[at + 1] >= '0' && value[at + 1] <= '5' &&
                                value[at + 2] == '}')
                        << key << ": " << value;
                // Skips the checks below, which would treat the text as one without arguments and
                // reject its slots.
                continue;
            }
            auto it = kFormatted.find(key);
            // A key that is not in the table counts as a text shown without formatting.
            int args = it == kFormatted.end() ? 0 : it->second;
            // The number of arguments is known only at run time, so they are collected in a store
            // and not passed directly.
            fmt::dynamic_format_arg_store<fmt::format_context> store;
            for (int i = 0; i < args; ++i) store.push_back(100 + i);
            // Every placeholder is one the caller fills; texts nobody formats hold no braces at all.
            EXPECT_NO_THROW(fmt::vformat(value, store)) << key << ": " << value;
            if (args == 0) {
                // Stricter than the format check, which would accept doubled braces; an
                // unformatted text would show them as they are.
                EXPECT_EQ(value.find_first_of("{}"), std::string::npos) << key;
            }
            // The reverse check: each argument must appear in its plain numbered form. Five
            // arguments need {0} to {4}, and a form such as {} or {0:d} does not count.
            for (int i = 0; i < args; ++i)
                EXPECT_NE(value.find("{" + std::to_string(i) + "}"), std::string::npos)
                    << key << " lacks {" << i << "}";
        }
    }
}

TEST_F(ShippedContentTest, ChineseTextsAreShownAfterTheLanguageChange) {
    // No language has been chosen yet, so English is the default. This lookup also fills the
    // cache, which the change below has to drop.
    EXPECT_EQ(GetText("new_game"), "New Game");
    LanguageConfig::SelectLanguage("简体中文");
    EXPECT_EQ(GetText("new_game"), "新游戏");
    EXPECT_EQ(GetFormat("bid_dialog_total", "normal_regions", 5), "团队总叫牌：5");
    // The arguments fill the slots in number order: target score, then gain and loss for nil, then
    // gain and loss for blind nil. The minus signs come from the arguments and not from the text.
    EXPECT_EQ(GetFormat("winning_score_confirm_1", "", 500, 100, -100, 200, -200),
              "率先达到 500 分的队伍获胜。零叫：成功 100 分，失败 -100 分。盲零：成功 200 分，失败 -200 "
              "分。此设置从下一局游戏开始生效，要现在开始新游戏吗？");
}

TEST_F(ShippedContentTest, PlatformStringsAndServerConfig) {
    for (const char* key : {"storeUrl", "terms_url", "privacy_url"}) {
        auto url = PlatformHelper::ReadConfig(key);
        // Stops the test here, because the next check reads through the result.
        ASSERT_TRUE(url) << key;
        EXPECT_TRUE(url->rfind("https://", 0) == 0) << *url;
    }
    // GetString returns an empty string for an unknown key, so this catches both a missing row and
    // an empty value.
    for (const char* key : {"bannerView", "interstitial", "rewardedAd"})
        EXPECT_FALSE(PlatformStringHelper::GetString(key).empty()) << key;
    // Reads the shipped file directly and not through ServerConfig::Get, so a kept configuration
    // or an override cannot stand in for it.
    auto server = Quillmere::Helpers::ScriptConfig<Spades::ServerConfig>::Get(Spades::ServerConfig::kAddress);
    ASSERT_TRUE(server);
    // The shipped game points at no server and plays offline (--content-server points it at one).
    EXPECT_EQ(server->StorageServer, "");
    EXPECT_EQ(server->MoreGamesServer, "");
}

}  // namespace
}  // namespace ContentTest
