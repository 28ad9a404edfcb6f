/*
 * Exercises the saved-game document through a real store in a directory of the fixture's own:
 * first-start values, the exact keys and text, loading of old, odd and broken documents, and what
 * happens when a write is refused or the store cannot be opened. A test typically sets fields on
 * the single GameData instance, calls Save, and then uses Restart to read the file back into a new
 * instance. Time moves only when a test assigns utcTicks_ or realtime_. Views, style observers and
 * text sources are registered globally as pointers to locals, so a test detaches its own before it
 * ends.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "SaveTestSupport.h"
#include "platform/Log.h"
#include "save/DocumentJson.h"
#include "save/GameData.h"

using Spades::Data::GameData;
using Spades::Data::MatchState;
using Json = Spades::Data::Document::Json;

namespace {

class GameDataTest : public SaveTest::SaveFixture {};

// Gives the keys in iteration order. The expected lists are not alphabetical, so the comparisons
// depend on Json keeping keys in the order of the text; a sorting map would fail them all.
std::vector<std::string> Keys(const Json& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
}

// Nothing is stored yet, so the first Get builds the document and runs the new-install step. That
// step gives values the plain constructor does not: Nickname is "You" here but empty when an
// existing document lacks the key.
TEST_F(GameDataTest, FirstStartMakesANewDocumentWithItsDefaults) {
    GameData& d = GameData::Get();
    EXPECT_TRUE(d.NewInstall);
    EXPECT_TRUE(d.ShouldReportUserFunnel);
    EXPECT_EQ(d.MatchPoint, 250);
    // The lowest int, written as a subtraction because 2147483648 does not fit an int, so negating
    // it would give a wider type.
    EXPECT_EQ(d.MercyScore, -2147483647 - 1);
    EXPECT_EQ(d.PokerFaceStyle, "1");
    EXPECT_EQ(d.PokerBackStyle, "back1");
    EXPECT_EQ(d.TableStyle, "table1");
    EXPECT_EQ(d.Nickname, "You");
    EXPECT_EQ(d.Avatar, "2");
    EXPECT_EQ(d.PartnerAvatar, "1");
    EXPECT_EQ(d.TutorialRound, 1);
    // A player id is 32 lowercase hex digits without dashes, whereas game and match ids are 36
    // characters long.
    EXPECT_EQ(d.PlayerId.size(), 32u);
    EXPECT_EQ(d.PlayerId.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(d.InstallTime, utcTicks_);
    EXPECT_TRUE(d.SoundOn);
    EXPECT_TRUE(d.playTeamModeTutorial());
}

TEST_F(GameDataTest, TheDocumentHasItsKeysInOrderAndNothingThatIsNotStored) {
    GameData& d = GameData::Get();
    Json j = Json::parse(d.ToString());
    // The full list is compared, so adding, dropping, renaming or moving a stored key fails here.
    // Table options such as ShowLastTrick are missing on purpose: they are written only once they
    // differ from their defaults.
    const std::vector<std::string> expected = {"ShouldReportUserFunnel",
                                               "PlayerId",
                                               "Avatar",
                                               "Nickname",
                                               "PartnerAvatar",
                                               "TutorialRound",
                                               "TotalMatch",
                                               "TotalRound",
                                               "game",
                                               "multiTeamGame",
                                               "soloGame",
                                               "RelaxedHardGame",
                                               "RateUs",
                                               "RateScenePopTime",
                                               "RateScenePopCount",
                                               "InstallTime",
                                               "RemoveAdsExpiredTime",
                                               "PlayTime",
                                               "interstitialAdPlayedCount",
                                               "lastInterstitialAdTime",
                                               "CompletedTutorials",
                                               "Statistics",
                                               "SoundOn",
                                               "VibrateOn",
                                               "MatchPoint",
                                               "MercyScore",
                                               "Sandbag",
                                               "BlindNil",
                                               "CardRegisterBtn",
                                               "BiddingHint",
                                               "PlayingHint",
                                               "HardMode",
                                               "ShowReactions",
                                               "IndividualBids",
                                               "RightHanded",
                                               "SortCardsDesc",
                                               "PokerFaceStyle",
                                               "PokerBackStyle",
                                               "TableStyle",
                                               "EventTableStyle",
                                               "EventCardFaceStyle",
                                               "EventCardBackStyle",
                                               "themeEventName",
                                               "HasThemeEventPreset",
                                               "LastTimeThemeEventPreviewPop",
                                               "playTutorialFlag",
                                               "skipTeamGameTutorial"};
    EXPECT_EQ(Keys(j), expected);

    // Absent records are written with their type's defaults.
    const std::vector<std::string> gameKeys = {"Id",
                                               "Won",
                                               "Lost",
                                               "Rounds",
                                               "HighScore",
                                               "TotalScore",
                                               "CurrentWinningStreak",
                                               "LongestWinningStreak",
                                               "NilSuccess",
                                               "NilRounds",
                                               "Shutouts",
                                               "MostRoundsPerGame",
                                               "MutilPlayer",
                                               "Players",
                                               "TeamBidsMet",
                                               "OpponentBidsMet",
                                               "PartnerNilSuccess",
                                               "PartnerNilRounds",
                                               "OpponentNilSuccess",
                                               "OpponentNilRounds",
                                               "match"};
    EXPECT_EQ(Keys(j["game"]), gameKeys);
    // No game record exists in memory yet. The writer still puts a full object in its place, and
    // the empty Id is what tells such a placeholder from a record that was really started.
    EXPECT_EQ(j["game"]["Id"], "");
    EXPECT_EQ(j["game"]["Players"], Json::array());
    const std::vector<std::string> matchKeys = {"Id",
                                                "Multiplayer",
                                                "State",
                                                "Round",
                                                "MatchPoint",
                                                "MercyScore",
                                                "NilScore",
                                                "RemainingCards",
                                                "TrickStarter",
                                                "RoundStarter",
                                                "SpadesBroken",
                                                "SandbagEnabled",
                                                "NilSuccess",
                                                "NilRounds",
                                                "Shutouts",
                                                "currentRoundTricks_team",
                                                "Teams",
                                                "TeamBidsMet",
                                                "OpponentBidsMet",
                                                "PartnerNilSuccess",
                                                "PartnerNilRounds",
                                                "OpponentNilSuccess",
                                                "OpponentNilRounds",
                                                "Mode"};
    EXPECT_EQ(Keys(j["game"]["match"]), matchKeys);
    EXPECT_EQ(j["game"]["match"]["Mode"], "");
    EXPECT_EQ(j["game"]["match"]["MatchPoint"], 0);
    EXPECT_EQ(Keys(j["soloGame"]).back(), "match");
    EXPECT_EQ(j["Statistics"], Json::parse(R"({"Queue":[]})"));
    // Written as a long long so that the check is on the value in the text, -2147483648, which
    // must come out as a plain negative number.
    EXPECT_EQ(j["MercyScore"], -2147483647LL - 1);
    // Compact text.
    EXPECT_EQ(d.ToString().find('\n'), std::string::npos);
    // The search covers values as well as separators, so it holds only while no default text
    // contains a colon followed by a blank.
    EXPECT_EQ(d.ToString().find(": "), std::string::npos);
}

TEST_F(GameDataTest, ARecordWithSeatsAndAMatchIsWrittenFieldByField) {
    GameData& d = GameData::Get();
    // Passing true creates the record with its four seats; with false the call only looks and may
    // return null.
    auto* g = d.GetTeamGame(true);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->Players.size(), 4u);
    EXPECT_EQ(g->Id.size(), 36u);
    // Seat 0 is the user and copies the document's id, seat 2 is the partner with PartnerAvatar,
    // and seats 1 and 3 are the opponents, whose avatars must differ from each other.
    EXPECT_EQ(g->Players[0]->PlayerId, d.PlayerId);
    EXPECT_TRUE(g->Players[0]->IsMe);
    EXPECT_EQ(g->Players[1]->Nickname, "Player1");
    EXPECT_EQ(g->Players[2]->Nickname, "Player2");
    EXPECT_TRUE(g->Players[2]->IsPartner);
    EXPECT_EQ(g->Players[2]->Avatar, "1");
    EXPECT_EQ(g->Players[3]->Nickname, "Player3");
    EXPECT_NE(g->Players[1]->Avatar, g->Players[3]->Avatar);
    EXPECT_EQ(g->Players[1]->PlayerId.size(), 32u);
    // Has to be set before the first GetMatch: that call creates the match and takes its Mode from
    // the setting at that moment.
    d.HardMode = true;
    auto* m = g->GetMatch();
    EXPECT_EQ(m->Mode, "Hard");
    EXPECT_EQ(m->Id.size(), 36u);

    Json j = Json::parse(d.ToString());
    const std::vector<std::string> playerKeys = {
        "PlayerId",         "Nickname",    "Avatar",     "State",       "HandCards",
        "TableCard",        "PlayerIndex", "IsMe",       "IsPartner",   "RoundTricks",
        "RoundBid",         "MatchScore",  "RoundScore", "MatchBag",    "HaveBid",
        "HaveDealBlindNil", "NilBroken",   "BlindNil",   "RunOutSuits", "RestartRoundsCount"};
    EXPECT_EQ(Keys(j["game"]["Players"][0]), playerKeys);
    EXPECT_EQ(j["game"]["Players"][0]["TableCard"], -1);
    EXPECT_EQ(j["game"]["match"]["Mode"], "Hard");
    EXPECT_EQ(j["game"]["match"]["Id"], m->Id);
}

// Sets values that differ from the defaults, so a member that is not written or not read back
// shows up as its default after the restart. The inner block ends the first reference before
// Restart replaces the instance.
TEST_F(GameDataTest, SaveAndLoadKeepEveryStoredMember) {
    {
        GameData& d = GameData::Get();
        d.MatchPoint = 500;
        d.MercyScore = -200;
        d.Sandbag = true;
        d.SortCardsDesc = true;
        // Too large for a double to hold exactly: near 6.37e17 doubles are 128 apart, so this odd
        // number would come back changed if it ever passed through floating point.
        d.RateScenePopTime = 637000000000000123LL;
        d.CompleteTutorial("PlayedCardsTutorial");
        d.TableStyle = "table3";
        d.themeEventName = "\xe6\x98\xa5\xe8\x8a\x82";  // a Chinese name
        d.GetTeamGame(true)->Won = 4;
        d.GetTeamGame(true)->GetMatch();
        // Save adds the time since the last record point to PlayTime. The record point was taken
        // at load with the clock at 0, so the stored value becomes 12.5.
        realtime_ = 12.5f;
        GameData::Save();
    }
    // Taken after Save, because Save itself changes PlayTime; a text taken earlier would not match
    // the reloaded document.
    std::string before = GameData::Get().ToString();
    // Moves the clock so that the load time differs from any time already in the document, which
    // makes the lastInterstitialAdTime check below meaningful.
    utcTicks_ += 1000;
    GameData& d = Restart();
    EXPECT_FALSE(d.NewInstall);
    EXPECT_TRUE(d.ShouldReportUserFunnel);  // set at the first start and stored; nothing clears it
    EXPECT_EQ(d.MatchPoint, 500);
    // The document has no NilScore key of its own; the value is worked out from the loaded
    // settings.
    EXPECT_EQ(d.NilScore(), 100);
    EXPECT_EQ(d.MercyScore, -200);
    EXPECT_TRUE(d.Sandbag);
    EXPECT_EQ(d.RateScenePopTime, 637000000000000123LL);
    EXPECT_TRUE(d.IsTutorialCompleted("PlayedCardsTutorial"));
    EXPECT_EQ(d.themeEventName, "\xe6\x98\xa5\xe8\x8a\x82");
    EXPECT_FLOAT_EQ(d.PlayTime, 12.5f);
    EXPECT_EQ(d.teamGame()->Won, 4);
    // After any load the last-interstitial time is the load time.
    EXPECT_EQ(d.lastInterstitialAdTime, utcTicks_);
    // The load overwrites lastInterstitialAdTime, so that key is removed from both sides;
    // everything else must be equal, including members not checked one by one above.
    Json a = Json::parse(before), b = Json::parse(d.ToString());
    a.erase("lastInterstitialAdTime");
    b.erase("lastInterstitialAdTime");
    EXPECT_EQ(a, b);
}

// An option at its default leaves no key behind, so a document whose options were never touched
// keeps exactly the key list checked above.
TEST_F(GameDataTest, TableOptionsAreStoredOnlyOnceChanged) {
    EXPECT_FALSE(Json::parse(GameData::Get().ToString()).contains("ShowLastTrick"));
    {
        GameData& d = GameData::Get();
        d.ShowLastTrick = true;
        d.AnimationSpeed = 2;
        d.TurnMarker = true;
        d.ShowDealNumber = true;
        GameData::Save();
    }
    GameData& d = Restart();
    EXPECT_TRUE(d.ShowLastTrick);
    EXPECT_EQ(d.AnimationSpeed, 2);
    EXPECT_TRUE(d.TurnMarker);
    EXPECT_TRUE(d.ShowDealNumber);
    // Going back to the default takes the key out again; it does not stay behind with the value 0.
    d.AnimationSpeed = 0;
    EXPECT_FALSE(Json::parse(d.ToString()).contains("AnimationSpeed"));
    // The last fixed key is skipTeamGameTutorial, which this test never sets, so a final value of
    // true must come from one of the options written after it.
    EXPECT_EQ(Json::parse(d.ToString()).back(), true) << "the options come last";
}

// The record point moves each time play time is counted. Loaded at 5 and saved at 15 gives 10; the
// second save at 15 adds 0; CalcPlayTime at 16 adds 1, making 11. Counting from the load each time
// would give 10 + 10 + 11.
TEST_F(GameDataTest, PlayTimeGrowsOncePerIntervalAndSaveLogsItsLines) {
    SaveTest::LogCapture log;
    realtime_ = 5.f;
    GameData& d = GameData::Get();  // the record point is taken at load
    realtime_ = 15.f;
    GameData::Save();
    GameData::Save();
    EXPECT_FLOAT_EQ(d.PlayTime, 10.f);
    realtime_ = 16.f;
    d.CalcPlayTime();
    EXPECT_FLOAT_EQ(d.PlayTime, 11.f);
    EXPECT_TRUE(log.Has("GameData|开始保存游戏数据"));
    EXPECT_TRUE(log.Has("GameData|保存游戏数据成功"));
    // With the instance dropped, Save does not create one: writing a new document at this point
    // would replace the stored game. It logs that there is nothing to save.
    GameData::DropInstance();
    GameData::Save();
    EXPECT_TRUE(log.Has("GameData|Instance为空，保存游戏数据失败"));
}

TEST_F(GameDataTest, ReadingRuleConstructorValuesThenKeysUnknownKeysIgnored) {
    // Must come before the first Get, since that is the call that reads the stored text. Each key
    // here is a separate case: wrong kind, unknown key, whole number written as 3.0, out of range,
    // and a list with a foreign element.
    store_->SetString(GameData::kPrefsKey,
                      R"({"MatchPoint":500,"NoSuchKey":{"x":[1,2]},"SoundOn":"yes","TutorialRound":3.0,)"
                      R"("TotalMatch":99999999999,"PlayerId":"abc","CompletedTutorials":["a",7,"b"]})");
    GameData& d = GameData::Get();
    EXPECT_EQ(d.MatchPoint, 500);
    EXPECT_TRUE(d.SoundOn);  // a value of the wrong kind leaves the default
    // A number with a zero fraction is accepted for an int member.
    EXPECT_EQ(d.TutorialRound, 3);
    // 99999999999 exceeds 2147483647. The member keeps its constructor value rather than a wrapped
    // or clamped number.
    EXPECT_EQ(d.TotalMatch, 0);  // out of range for an int
    EXPECT_EQ(d.PlayerId, "abc");
    EXPECT_EQ(d.Nickname, "");  // missing: the constructor value, which is empty
    // The new-install step does not run for an existing document, so a missing install time stays
    // 0 instead of becoming the current time.
    EXPECT_EQ(d.InstallTime, 0);
    EXPECT_EQ(d.TableStyle, "table1");
    EXPECT_TRUE(d.playTutorialFlagValue());
    // The 7 is not a string and is skipped on its own; the elements around it are kept in their
    // order.
    EXPECT_EQ(d.CompletedTutorials, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(d.NewInstall);
}

TEST_F(GameDataTest, ADocumentOfAnEarlierVersionLoads) {
    // Written before the partnership record existed, without the theme-event and style keys, and with
    // pending records of the old remote table.
    store_->SetString(
        GameData::kPrefsKey,
        R"({"ShouldReportUserFunnel":true,"PlayerId":"0123456789abcdef0123456789abcdef","Avatar":"5",)"
        R"("Nickname":"Ann","TutorialRound":9999,"TotalMatch":3,"TotalRound":20,)"
        R"("game":{"Id":"","Won":0,"Lost":0,"Players":[],"match":{"Id":"","State":0,"Teams":[]}},)"
        R"("Statistics":{"Queue":["{\"RowKey\":\"r1\",\"Score\":10}","{\"NoKey\":1}"]},)"
        R"("SoundOn":false,"MatchPoint":250,"MercyScore":-200})");
    GameData& d = GameData::Get();
    EXPECT_EQ(d.Nickname, "Ann");
    EXPECT_EQ(d.TotalRound, 20);
    EXPECT_FALSE(d.SoundOn);
    // The key is missing from this text, so the constructor value applies.
    EXPECT_EQ(d.PokerBackStyle, "back1");
    // A stored placeholder loads as a record, not as null, so a null check alone does not tell
    // whether a game was started; the empty Id does.
    ASSERT_NE(d.teamGame(), nullptr);
    EXPECT_TRUE(d.teamGame()->Id.empty());
    // Asking with true turns the placeholder into a started game: it gets an Id and four seats,
    // and seat 0 takes the nickname and avatar loaded from the document.
    auto* g = d.GetTeamGame(true);
    EXPECT_FALSE(g->Id.empty());
    ASSERT_EQ(g->Players.size(), 4u);
    EXPECT_EQ(g->Players[0]->Nickname, "Ann");
    EXPECT_EQ(g->Players[0]->Avatar, "5");
    // The pending records moved into files; the one without a row key was dropped.
    ASSERT_NE(d.Statistics, nullptr);
    // Loading drains the queue. Each entry is itself JSON text, stored under its RowKey; "r1" gets
    // its own file and a line in the key file, while the entry with only NoKey has nothing to be
    // filed under.
    EXPECT_TRUE(d.Statistics->Queue.empty());
    EXPECT_EQ(d.Statistics->Keys(), (std::vector<std::string>{"r1"}));
    std::ifstream keyFile(dir_ / "StatisticsData_Keys");
    std::string line;
    std::getline(keyFile, line);
    EXPECT_EQ(line, "r1");
    std::ifstream record(dir_ / "StatisticsData_r1");
    std::getline(record, line);
    // The file holds the entry's own text, without the escaped quotes it needed as a string inside
    // the document.
    EXPECT_EQ(line, R"({"RowKey":"r1","Score":10})");
}

TEST_F(GameDataTest, AnUnreadableDocumentIsKeptAsACopyAndAFreshOneIsUsed) {
    const std::string broken =
        R"({"PlayerId":"keep-me","TotalMatch":41,)";  // cut off mid-write by an old bug
    store_->SetString(GameData::kPrefsKey, broken);
    SaveTest::LogCapture log;
    GameData& d = GameData::Get();
    // A stored text that cannot be parsed still counts as an earlier install, so the first-start
    // flags stay off although the document is new.
    EXPECT_FALSE(d.NewInstall);
    EXPECT_FALSE(d.ShouldReportUserFunnel);
    // Nothing is salvaged from the readable beginning: neither the 41 nor the player id is taken
    // over.
    EXPECT_EQ(d.TotalMatch, 0);
    EXPECT_NE(d.PlayerId, "keep-me");
    EXPECT_TRUE(log.HasPrefix("GameData|Load player data from storage failed."));
    // The name of the copy is known only from the log line, so the path is cut out of it: whatever
    // follows the fixed prefix.
    std::string keptLine;
    for (const auto& l : log.lines)
        if (l.rfind("GameData|The unreadable saved data was kept in ", 0) == 0) keptLine = l;
    ASSERT_FALSE(keptLine.empty());
    const std::string path =
        keptLine.substr(std::string("GameData|The unreadable saved data was kept in ").size());
    EXPECT_EQ(std::filesystem::path(path).parent_path(), dir_);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, broken);
    // The stored text stays until the next save replaces it.
    EXPECT_EQ(store_->GetString(GameData::kPrefsKey), broken);
    // The first save is what overwrites the broken text, which by then exists only in the kept
    // copy; the store must hold valid JSON afterwards.
    GameData::Save();
    EXPECT_NO_THROW(Json::parse(store_->GetString(GameData::kPrefsKey)));
}

// Reset does not touch the store: memory goes back to 0 matches while the stored text still says
// 7. Only a later Save would carry the reset into the file.
TEST_F(GameDataTest, ResetReplacesTheInstanceInMemoryOnly) {
    GameData::Get().TotalMatch = 7;
    GameData::Save();
    GameData::Reset();
    EXPECT_EQ(GameData::Get().TotalMatch, 0);
    EXPECT_NE(store_->GetString(GameData::kPrefsKey).find("\"TotalMatch\":7"), std::string::npos);
}

TEST_F(GameDataTest, RecordsAndSwitches) {
    GameData& d = GameData::Get();
    // A record stays null until something asks for it to be made. GetTeamGame(false) leaves it
    // null, while GetCurrentGame creates the team game as the default current one.
    EXPECT_EQ(d.teamGame(), nullptr);
    EXPECT_EQ(d.GetTeamGame(false), nullptr);
    Spades::Data::Game* current = d.GetCurrentGame();
    EXPECT_NE(current, nullptr);
    EXPECT_EQ(current, d.teamGame());
    d.SwitchToMultiTeamGame();
    auto* multi = d.GetMultiTeamGame();
    EXPECT_TRUE(multi->MutilPlayer);
    EXPECT_EQ(d.GetCurrentGame(), multi);
    EXPECT_TRUE(multi->GetMatch()->Multiplayer);
    // A copy, because StartNewMatch changes the match; the later check that it was not empty
    // proves the Id was there first and then removed.
    const std::string id = multi->GetMatch()->Id;
    d.StartNewMatch();
    EXPECT_TRUE(multi->GetMatch()->Id.empty());  // the new-match step gives no Id
    EXPECT_NE(id, "");
    d.SwitchToTeamGame();
    EXPECT_EQ(d.GetCurrentGame(), d.teamGame());
    // Each record keeps its own match, so switching back finds one that is not multiplayer,
    // whatever happened to the other record.
    EXPECT_FALSE(d.teamGame()->GetMatch()->Multiplayer);
}

TEST_F(GameDataTest, TutorialFunctions) {
    GameData& d = GameData::Get();
    d.CompleteTutorial("A");
    // Completing the same tutorial twice must not add a second entry.
    d.CompleteTutorial("A");
    EXPECT_EQ(d.CompletedTutorials.size(), 1u);
    EXPECT_TRUE(d.IsTutorialCompleted("A"));
    EXPECT_FALSE(d.IsTutorialCompleted("B"));
    EXPECT_TRUE(d.ShouldRunTutorial());
    // Skipping moves TutorialRound to 9999 and turns team-mode play off, but ShouldRunTutorial
    // still answers true as long as no match or round has been counted.
    d.SkipTeamGameTutorial();
    EXPECT_EQ(d.TutorialRound, 9999);
    EXPECT_FALSE(d.playTeamModeTutorial());
    EXPECT_TRUE(d.skipTeamGameTutorial);
    EXPECT_TRUE(d.ShouldRunTutorial());  // still no match or round
    d.TotalRound = 1;
    // After the skip and with a round counted, setting the flag to true does not bring the
    // tutorial back; the getter still answers false.
    d.set_playTeamModeTutorial(true);
    EXPECT_FALSE(d.playTeamModeTutorial());
}

// Records all three kinds of change in one list, with a prefix for the kind, so that the order
// between kinds is checked too.
struct StyleSpy : Spades::Data::StyleObserver {
    std::vector<std::string> calls;
    void OnBackgroundStyleChanged(const std::string& s) override { calls.push_back("table:" + s); }
    void OnCardFaceStyleChanged(const std::string& s) override { calls.push_back("face:" + s); }
    void OnCardBackStyleChanged(const std::string& s) override { calls.push_back("back:" + s); }
};

TEST_F(GameDataTest, StylesEventStyleWinsAndScreensAreReskinned) {
    GameData& d = GameData::Get();
    StyleSpy spy;
    GameData::AddStyleObserver(&spy);
    d.SetBackgroundStyle("table2", false);
    EXPECT_EQ(d.GetAppliedBackgroundStyle(), "table2");
    // The true marks an event style. It is kept apart from the player's choice, so TableStyle
    // remains "table2" while the applied style is the event's.
    d.SetBackgroundStyle("xmas_table", true);
    EXPECT_EQ(d.TableStyle, "table2");
    EXPECT_EQ(d.GetAppliedBackgroundStyle(), "xmas_table");
    d.SetPokerFaceStyle("xmas_face", true);
    EXPECT_EQ(d.GetAppliedCardFaceStyle(), "xmas_face");
    d.SetPokerFaceStyle("xmas_face", true);  // already the event face with an event table: nothing
    d.SetPokerBackStyle("back2", false);
    EXPECT_EQ(d.GetAppliedCardBackStyle(), "back2");
    // Choosing an ordinary face clears the event face; otherwise the event style would keep
    // winning and the choice would have no visible effect.
    d.SetPokerFaceStyle("3", false);
    EXPECT_EQ(d.EventCardFaceStyle, "");
    EXPECT_EQ(d.GetAppliedCardFaceStyle(), "3");
    d.SetBackgroundStyle("table1", false);
    EXPECT_EQ(d.GetAppliedBackgroundStyle(), "table1");
    GameData::RemoveStyleObserver(&spy);
    d.SetBackgroundStyle("table4", false);
    // Seven changes were made while the spy was attached and six are listed: the repeated
    // "xmas_face" told nobody. "table4" is missing because the spy had been removed by then.
    EXPECT_EQ(spy.calls, (std::vector<std::string>{"table:table2", "table:xmas_table", "face:xmas_face",
                                                   "back:back2", "face:3", "table:table1"}));
    EXPECT_EQ(d.GetCardFaceAtlas("2"), "Poker2Atlas");
    // Ordinary faces get an atlas name built from their number, but an event face needs its atlas
    // registered first. The registration is global, so it is cleared at the end for the tests that
    // follow.
    GameData::SetThemeEventCardFace("xmas_face", "ThemeEvent/xmas[face]");
    EXPECT_EQ(d.GetCardFaceAtlas("xmas_face"), "ThemeEvent/xmas[face]");
    GameData::SetThemeEventCardFace("", "");
}

TEST_F(GameDataTest, AdsAreRemovedWhileTheExpiryIsNotPast) {
    GameData& d = GameData::Get();
    EXPECT_FALSE(d.IsAdsRemoved());
    // The expiry tick itself still counts as ad-free; one tick later the ads are back.
    d.RemoveAdsExpiredTime = utcTicks_;
    EXPECT_TRUE(d.IsAdsRemoved());
    utcTicks_ += 1;
    EXPECT_FALSE(d.IsAdsRemoved());
    // Ticks are 100 ns steps counted from the start of year 1, so Unix time 0 is 62135596800
    // seconds, or 621355968000000000 ticks.
    EXPECT_EQ(GameData::UnixToTicks(0), 621355968000000000LL);
}

}  // namespace

namespace {

class SaveFailureTest : public SaveTest::SaveFixture {};

// What the screens were told.
struct RecordingView : Spades::Data::SaveProblemView {
    // Keeps the message texts in order, so a test can check both how many notices were shown and
    // what the latest says. BackgroundSaveTest.cpp has a struct of the same name; the unnamed
    // namespaces keep the two apart.
    std::vector<std::string> shown;
    int cleared = 0;
    void ShowSaveProblem(const Spades::Data::SaveProblem& p) override { shown.push_back(p.message); }
    void ClearSaveProblem() override { ++cleared; }
};

TEST_F(SaveFailureTest, AFailedWriteIsLoggedAndTheStoreKeepsThePreviousDocument) {
    GameData::Get().TotalMatch = 1;
    GameData::Save();
    const std::string previous = store_->GetString(GameData::kPrefsKey);
    // Another program changes the table so that the next document is refused.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "prefs.sqlite").c_str(), &other), SQLITE_OK);
    // Rebuilds the table with a CHECK. instr gives 0 when the text is not found, so a document
    // with "TotalMatch":2 is refused, while the present one with 1 passes and is copied over. The
    // pattern would also match 20 to 29, so the test keeps to single digits.
    ASSERT_EQ(sqlite3_exec(
                  other,
                  "CREATE TABLE kept AS SELECT * FROM prefs; DROP TABLE prefs; CREATE TABLE prefs (key TEXT "
                  "PRIMARY KEY NOT NULL, value, CHECK (instr(value, '\"TotalMatch\":2') = 0)); INSERT INTO "
                  "prefs SELECT * FROM kept",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    SaveTest::LogCapture log;
    RecordingView view;
    GameData::SetSaveProblemView(&view);
    // The count is global and may already include failures from earlier tests, so only the
    // difference is compared.
    const int failedBefore = GameData::FailedSaveCount();
    GameData::Get().TotalMatch = 2;
    EXPECT_FALSE(GameData::Save());
    EXPECT_TRUE(log.HasPrefix("GameData|保存游戏数据失败，"));
    EXPECT_FALSE(log.Has("GameData|保存游戏数据成功"));
    EXPECT_EQ(GameData::FailedSaveCount(), failedBefore + 1);
    // Fatal on purpose: the next line indexes the first message.
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_NE(view.shown[0].find("could not be saved"), std::string::npos);
    EXPECT_EQ(GameData::CurrentSaveProblem().kind, Spades::Data::SaveProblem::Kind::SaveFailed);
    EXPECT_EQ(GameData::Get().TotalMatch, 2);  // the instance is unchanged

    // The cause goes away: the next save retries and the message is taken down.
    ASSERT_EQ(sqlite3_open((dir_ / "prefs.sqlite").c_str(), &other), SQLITE_OK);
    // Rebuilds the table without the CHECK. The copy is called plain because the table kept from
    // the first change is still in the file and its name is taken.
    ASSERT_EQ(
        sqlite3_exec(other,
                     "CREATE TABLE plain AS SELECT * FROM prefs; DROP TABLE prefs; CREATE TABLE prefs (key "
                     "TEXT PRIMARY KEY NOT NULL, value); INSERT INTO prefs SELECT * FROM plain",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(other);
    GameData::Get().TotalMatch = 3;
    EXPECT_TRUE(GameData::Save());
    // The notice is taken down once, by the save that succeeds, with no call from the screens.
    EXPECT_EQ(view.cleared, 1);
    EXPECT_EQ(GameData::CurrentSaveProblem().kind, Spades::Data::SaveProblem::Kind::None);
    // The view is a local, so it is detached before the function ends; a later notice would
    // otherwise go to a dead object.
    GameData::SetSaveProblemView(nullptr);
    GameData& reloaded = Restart();
    EXPECT_EQ(reloaded.TotalMatch, 3);
    EXPECT_NE(store_->GetString(GameData::kPrefsKey), previous);
}

TEST_F(SaveFailureTest, AStoreThatCannotBeOpenedIsNeverWrittenOver) {
    // A good saved game, then the store path becomes unusable (here: a link), as a busy or full store is.
    GameData::Get().TotalMatch = 5;
    ASSERT_TRUE(GameData::Save());
    // The order matters: GameData first lets go of the instance and of its pointer to the store,
    // and only then is the store destroyed, which also closes the file before it is renamed.
    GameData::DropInstance();
    GameData::SetStore(nullptr);
    store_.reset();
    const auto real = dir_ / "prefs.sqlite";
    std::filesystem::rename(real, dir_ / "moved.sqlite");
    std::filesystem::create_symlink(dir_ / "moved.sqlite", real);
    // With no store set, GameData turns to the default one. Clearing that forces a new open, which
    // meets the link and refuses it.
    Platform::PrefsStore::SetDefault(nullptr);

    RecordingView view;
    GameData::SetSaveProblemView(&view);
    GameData& d = GameData::Get();  // a stand-in document: the real one is not readable now
    EXPECT_EQ(d.TotalMatch, 0);
    EXPECT_EQ(GameData::CurrentSaveProblem().kind, Spades::Data::SaveProblem::Kind::StoreUnavailable);
    ASSERT_FALSE(view.shown.empty());
    EXPECT_NE(view.shown.back().find("symbolic link"), std::string::npos);
    // The save fails without a write: the document in memory has 0 matches and was never read from
    // the file, which still holds 5.
    EXPECT_FALSE(GameData::Save());

    // The store comes back: the retry opens it, and still the stand-in document never replaces it.
    std::filesystem::remove(real);
    std::filesystem::rename(dir_ / "moved.sqlite", real);
    // The path opens again now, but writing would put the 0 over the 5. Save keeps refusing, and
    // the notice asks for a restart, the step that loads the real document.
    EXPECT_FALSE(GameData::Save());
    EXPECT_NE(view.shown.back().find("restart"), std::string::npos);
    GameData::SetSaveProblemView(nullptr);
    GameData::DropInstance();
    Platform::PrefsStore::SetDefault(nullptr);
    // The earlier game is intact after both refused saves.
    EXPECT_EQ(Restart().TotalMatch, 5);
}

}  // namespace

#include "rules/MatchSettings.h"

namespace {

class SettingsViewTest : public SaveTest::SaveFixture {};

TEST_F(SettingsViewTest, TheRulesReadTheSettingsOfTheDocument) {
    GameData& d = GameData::Get();
    d.MatchPoint = 500;
    d.Sandbag = true;
    d.MercyScore = -200;
    auto* m = d.GetTeamGame(true)->GetMatch();
    // NewMatch copies the rules from the document into the match, so a setting changed later
    // reaches the match only through another NewMatch.
    m->NewMatch();
    // Stays at 50 although MatchPoint is already 500; once the tutorial is skipped, the same
    // settings give 100.
    EXPECT_EQ(m->NilScore, 50);  // the tutorial has been neither played nor skipped
    EXPECT_TRUE(Spades::Data::MatchSettings::Current().PlayTeamModeTutorial());
    d.SkipTeamGameTutorial();
    m = d.GetTeamGame(true)->GetMatch();
    m->NewMatch();
    EXPECT_EQ(m->MatchPoint, 500);
    EXPECT_EQ(m->NilScore, 100);
    EXPECT_TRUE(m->SandbagEnabled);
    EXPECT_EQ(m->MercyScore, -200);
    EXPECT_FALSE(Spades::Data::MatchSettings::Current().PlayTeamModeTutorial());
    // A source that knows a single address and answers nullopt for the rest, which lets the test
    // tell a found text from a missing one.
    struct OneDeal : Spades::Data::TextAssetSource {
        std::optional<std::string> LoadText(const std::string& address) override {
            if (address == "TutorialRounds/001.txt") return std::string("deal");
            return std::nullopt;
        }
    } deals;
    GameData::UseTextAssets(&deals);
    EXPECT_EQ(Spades::Data::MatchSettings::Current().LoadTextAsset("TutorialRounds/001.txt"), "deal");
    EXPECT_EQ(Spades::Data::MatchSettings::Current().LoadTextAsset("none"), std::nullopt);
    // The source is a local object, so it is detached here; this also sets up the case without a
    // source.
    GameData::UseTextAssets(nullptr);
    // Without a source the match gets no text, and the log says why.
    std::vector<std::string> errors;
    // Copies each message into a string of its own, so the texts can be read after the callback
    // has returned.
    Platform::ScopedLogListener listen([&](const Platform::LogRecord& r) {
        if (r.level == Platform::LogLevel::Error) errors.emplace_back(r.message);
    });
    // nullopt is also the answer for an unknown address, so the result alone does not show that
    // the source is absent; the single error must name the address asked for.
    EXPECT_EQ(Spades::Data::MatchSettings::Current().LoadTextAsset("TutorialRounds/001.txt"), std::nullopt);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("TutorialRounds/001.txt"), std::string::npos);
}

}  // namespace

namespace {

class DocumentTextTest : public SaveTest::SaveFixture {};

TEST_F(DocumentTextTest, TheTextIsTheCompactFormOfItsOwnJsonAndOddTextsSurvive) {
    GameData& d = GameData::Get();
    // The blank after \xff is needed: a hex escape takes every hex digit that follows, so the e of
    // "end" would become part of it.
    d.Nickname =
        std::string("A\"b\\c\n\t\x01 \xe4\xbd\xa0 \xff end");  // quotes, controls, Chinese, a stray byte
    d.PlayTime = 0.1f;
    d.RateScenePopTime = -5;
    d.GetTeamGame(true)->GetMatch();
    const std::string text = d.ToString();
    // Parsing and dumping must give back the same bytes, which pins key order, escapes and number
    // format at once. 0.1f is a useful case because it has no exact binary value.
    EXPECT_EQ(text, Json::parse(text).dump());
    const std::string expected = "\"Nickname\":\"A\\\"b\\\\c\\n\\t\\u0001 \xe4\xbd\xa0 \xef\xbf\xbd end\"";
    EXPECT_NE(text.find(expected), std::string::npos) << text.substr(0, 200);
    GameData::Save();
    GameData& back = Restart();
    // The replacement is permanent: the reloaded name has the replacement character where the
    // stray byte was, and the rest is unchanged.
    EXPECT_EQ(back.Nickname, "A\"b\\c\n\t\x01 \xe4\xbd\xa0 \xef\xbf\xbd end");
    EXPECT_FLOAT_EQ(back.PlayTime, 0.1f);
    EXPECT_EQ(back.RateScenePopTime, -5);
}

}  // namespace

// This setting lives under a key of its own in the store, so Reset or a fresh document does not
// carry it, and ToString must not show it.
TEST_F(GameDataTest, TheExpertPartnerSettingKeepsItsOwnKeyAcrossRuns) {
    EXPECT_FALSE(GameData::ExpertPartnerSetting()) << "off on a new install";
    GameData::SetExpertPartnerSetting(true);
    GameData::Save();
    GameData& d = Restart();
    EXPECT_TRUE(GameData::ExpertPartnerSetting());
    EXPECT_TRUE(Spades::Data::GameDataMatchSettings().ExpertPartner()) << "what the rules read";
    EXPECT_FALSE(Json::parse(d.ToString()).contains("ExpertPartner")) << "not part of the document";
    // No GameData::Save follows this time; the setting must still read as off after the restart.
    GameData::SetExpertPartnerSetting(false);
    Restart();
    EXPECT_FALSE(GameData::ExpertPartnerSetting());
}
