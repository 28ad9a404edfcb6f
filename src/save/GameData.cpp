/*
 * Keeps the one saved-state object of the run: loads it from the preference store, lends it to the
 * rules as their settings, counts results into it and writes it back as text. Get() loads on first
 * use, mends the document and then runs InvokeAfterLoad, which restores the partnership match.
 * Saves go through WriteDocument, on the calling thread or the store's writer, and their outcomes
 * end in one shared save problem that a view can show. The process-wide state behind the static
 * methods (instance, store, clocks, observers, failure count) sits in one Globals object. A
 * replayed deal borrows the partnership record: BeginReplay must store the real match as text
 * before the practice round changes it, and FinishReplay brings it back.
 */
#include "save/GameData.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "platform/DataFolder.h"
#include "platform/Guid.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/Random.h"
#include "rules/CollectionExtensions.h"
#include "rules/DealCode.h"
#include "rules/MatchSettings.h"
#include "save/DocumentCheck.h"
#include "save/DocumentJson.h"
#include "save/IOExtension.h"
#include "save/Resume.h"

namespace Spades::Data {

namespace {
constexpr const char* kTag = "GameData";
// A tick is 100 ns, so there are 10,000,000 to a second: 719,162 days * 86,400 s * 10,000,000
// gives this value.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;  // 1970-01-01 in ticks since 0001-01-01

// State that outlives the instance: DropInstance() and Reset() replace the GameData but leave the
// store, clocks, observers and other hooks as they were set.
struct Globals {
    std::unique_ptr<GameData> instance;
    Platform::PrefsStore* store = nullptr;
    std::function<int64_t()> utcTicks;
    std::function<float()> realtime;
    std::vector<StyleObserver*> styleObservers;
    std::string themeFaceName;
    std::string themeFaceAtlas;
    // RebuildSeats draws from a copy of this list for the two opponents, so it needs at least two
    // entries.
    std::vector<std::string> robotAvatars = {"3", "4", "5", "6", "7", "8"};
    std::string debugDealText;
    TextAssetSource* textAssets = nullptr;
    std::function<void()> remoteDownloadStarter;
    // Save problems: the one shown, the view, the failures counted; whether the instance was made while
    // the store could not be opened (then a store opened later must not be written over with it).
    SaveProblem problem;
    SaveProblemView* problemView = nullptr;
    // Counts up for the whole run; a later successful save clears the problem but not this number.
    int failedSaves = 0;
    bool madeWithoutStore = false;
    // The stored text of the last load, until the load checks are done; where it was kept, if it was.
    std::string loadedText;
    std::string loadedTextKept;
};
// Built on the first call, so a setter called during another file's static initialization still
// finds it constructed.
Globals& G() {
    static Globals g;
    return g;
}

// The first call fixes the value and later calls return the same point.
std::chrono::steady_clock::time_point StartTime() {
    static const auto start = std::chrono::steady_clock::now();
    return start;
}
// Taken when the program starts, so that the real-time clock counts from there.
const auto kStartTimeTaken = StartTime();

// UTC, so the names sort by time whatever the local zone is. The result has 15 characters, such as
// 19700101-000000 for time zero, and fits the 32-byte buffer with its terminator.
std::string TimeStamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Keeps a stored text that could not be read beside the store, so that the player's progress can be
// recovered. Returns the path, or "" when it could not be written.
std::string KeepUnreadableText(const std::string& text) {
    std::string folder;
    const std::string& storePath = GameData::Store().Path();
    if (!storePath.empty() && storePath != ":memory:")
        folder = std::filesystem::path(storePath).parent_path().string();
    // Reached for an in-memory store, a store without a path, and a bare file name, whose parent
    // path is empty.
    if (folder.empty()) folder = Platform::DataFolder();
    std::string base = folder + "/" + GameData::kPrefsKey + ".unreadable-" + TimeStamp();
    std::string path = base + ".txt";
    // The stamp is only exact to the second. A second file kept within the same second gets "-2",
    // the next "-3", so an earlier kept text is not written over.
    for (int n = 2; std::filesystem::exists(path); ++n) path = base + "-" + std::to_string(n) + ".txt";
    return Quillmere::Helpers::IOExtension::WriteAllText(path, text) ? path : std::string();
}

// Keeps the text of the last load beside the store (once per load) and logs where.
void KeepLoadedText() {
    auto& g = G();
    // A path already set means this load's text is kept. After a failed write the path is still
    // empty, so a later call tries once more.
    if (!g.loadedTextKept.empty() || g.loadedText.empty()) return;
    g.loadedTextKept = KeepUnreadableText(g.loadedText);
    if (!g.loadedTextKept.empty())
        Platform::LogError(kTag, "The saved data as it was stored is kept in " + g.loadedTextKept);
    else
        Platform::LogError(kTag, "The saved data as it was stored could not be kept in a file.");
}

// The rules read the settings of the instance through this adapter.
class GameDataSettings : public MatchSettings {
  public:
    int MatchPoint() const override { return GameData::Get().MatchPoint; }
    int MercyScore() const override { return GameData::Get().MercyScore; }
    bool SandbagEnabled() const override { return GameData::Get().Sandbag; }
    bool BlindNil() const override { return GameData::Get().BlindNil; }
    bool SortCardsDesc() const override { return GameData::Get().SortCardsDesc; }
    // Answered from its own preference key, not from the document, so Reset() does not change it.
    bool ExpertPartner() const override { return GameData::ExpertPartnerSetting(); }
    int TutorialRound() const override { return GameData::Get().TutorialRound; }
    bool PlayTeamModeTutorial() const override { return GameData::Get().playTeamModeTutorial(); }
    std::string DebugDealText() const override { return G().debugDealText; }
    // The replayed deal belongs to the partnership record: another table never plays it.
    std::string ReplayDealText() const override {
        GameData& d = GameData::Get();
        return d.Practicing() ? d.ReplayDeal : std::string();
    }
    std::optional<std::string> LoadTextAsset(const std::string& address) const override {
        if (G().textAssets) return G().textAssets->LoadText(address);
        Platform::LogError(kTag, "No text-asset source is set: \"" + address + "\" cannot be read");
        return std::nullopt;
    }
    void OnTeamMatchOver(TeamMatch& match, bool won) override {
        GameData::Get().RecordMatchResult(match, won);
    }
};
}  // namespace

namespace {
constexpr const char* kExpertPartnerKey = "expert_partner";
// The expert-partner setting as last read from or written to the store (the partner's every decision
// asks for it); forgotten whenever the store or the instance changes.
struct ExpertPartnerCache {
    // Separate from the value, so that a setting read as off can be told from one not read yet.
    bool known = false;
    bool on = false;
};
ExpertPartnerCache& PartnerCache() {
    static ExpertPartnerCache cache;
    return cache;
}
}  // namespace

bool GameData::ExpertPartnerSetting() {
    ExpertPartnerCache& cache = PartnerCache();
    // A key that was never stored reads as 0, which is off. One read then serves until SetStore or
    // DropInstance empties the cache.
    if (!cache.known) cache = {true, Store().GetInt(kExpertPartnerKey, 0) != 0};
    return cache.on;
}

void GameData::SetExpertPartnerSetting(bool on) {
    Platform::PrefsStore& store = Store();
    store.SetInt(kExpertPartnerKey, on ? 1 : 0);
    std::string error;
    if (!store.Flush(&error))
        Platform::LogWarn("GameData", "the expert-partner setting is not written yet: " + error);
    // Updated even when the flush failed: the run follows the new choice while the write is still
    // waiting in the store.
    PartnerCache() = {true, on};
}

MatchSettings& GameDataMatchSettings() {
    // Static because SetCurrent is given its address, which must stay valid after this call
    // returns.
    static GameDataSettings settings;
    return settings;
}

void InstallGameDataSettings() {
    MatchSettings::SetCurrent(&GameDataMatchSettings());
}

void GameData::SetDebugDealText(std::string text) {
    G().debugDealText = std::move(text);
}

void GameData::SetRemoteDownloadStarter(std::function<void()> starter) {
    G().remoteDownloadStarter = std::move(starter);
}

void GameData::UseTextAssets(TextAssetSource* source) {
    G().textAssets = source;
}

TextAssetSource* GameData::TextAssets() {
    return G().textAssets;
}

GameData::GameData() = default;
GameData::~GameData() = default;

// ---------------------------------------------------------------------------------------------------------
// Clocks and hooks
// ---------------------------------------------------------------------------------------------------------

int64_t GameData::UnixToTicks(double unixSeconds) {
    // For example, 1.5 s becomes the epoch plus 15,000,000 ticks. The cast cuts off fractions of a
    // tick. For present-day times the product is above 2^53, so a double resolves it only to about
    // two ticks.
    return kUnixEpochTicks + static_cast<int64_t>(unixSeconds * 1e7);
}

int64_t GameData::UtcNowTicks() {
    if (G().utcTicks) return G().utcTicks();
    auto since = std::chrono::system_clock::now().time_since_epoch();
    // Nanoseconds / 100 gives ticks.
    return kUnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

float GameData::RealtimeSinceStartup() {
    if (G().realtime) return G().realtime();
    // Uses the steady clock, so a change of the system time cannot make play time jump or run
    // backwards.
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - StartTime()).count();
}

// An empty function puts the real clock back. Set the real-time clock before the instance is
// loaded: _playTimeRecordPoint holds a reading of the clock in force then, and CalcPlayTime
// subtracts it from the new one.
void GameData::SetClocks(std::function<int64_t()> utcTicks, std::function<float()> realtime) {
    G().utcTicks = std::move(utcTicks);
    G().realtime = std::move(realtime);
}

void GameData::AddStyleObserver(StyleObserver* observer) {
    // Null is dropped here because the notifying loops call through the pointers without a test.
    if (observer != nullptr) CollectionExtensions::TryDistinctAdd(G().styleObservers, observer);
}
void GameData::RemoveStyleObserver(StyleObserver* observer) {
    // Removing an observer that was never added does nothing.
    std::erase(G().styleObservers, observer);
}

void GameData::SetThemeEventCardFace(std::string faceName, std::string atlasAddress) {
    G().themeFaceName = std::move(faceName);
    G().themeFaceAtlas = std::move(atlasAddress);
}

void GameData::SetRobotAvatars(std::vector<std::string> ids) {
    G().robotAvatars = std::move(ids);
}

Platform::PrefsStore& GameData::Store() {
    return G().store != nullptr ? *G().store : Platform::PrefsStore::Default();
}

// Only the place changes: an instance already loaded is neither saved nor read again, and its next
// save goes to the new store. The cached partner setting came from the former store and is
// forgotten.
void GameData::SetStore(Platform::PrefsStore* store) {
    G().store = store;
    PartnerCache() = {};
}

// ---------------------------------------------------------------------------------------------------------
// Instance, load and save
// ---------------------------------------------------------------------------------------------------------

GameData& GameData::Get() {
    auto& g = G();
    if (!g.instance) {
        // The instance is in place before the next two steps, so code they run that calls Get()
        // receives it and does not start a second load.
        g.instance = LoadFromStorage();
        InstallGameDataSettings();
        g.instance->InvokeAfterLoad();
    }
    return *g.instance;
}

GameData* GameData::Instance() {
    return G().instance.get();
}

// References from Get() and pointers to its records are invalid afterwards. The failure count and
// the hooks stay.
void GameData::DropInstance() {
    G().instance.reset();
    PartnerCache() = {};
    G().problem = {};
}

// Leaves NewInstall false. LoadFromStorage sets it only when the store opened and held no
// document, so a reset or an unreadable document does not count as a new install.
std::unique_ptr<GameData> GameData::New() {
    auto d = std::make_unique<GameData>();
    d->PlayerId = Platform::NewGuidDigits();
    d->Nickname = "You";
    d->InstallTime = UtcNowTicks();
    return d;
}

namespace {
void ShowProblem(SaveProblem::Kind kind, std::string message, std::string detail) {
    auto& g = G();
    g.problem = {kind, std::move(message), std::move(detail)};
    // Told at every failure: a screen change may have taken the message away in between.
    if (g.problemView != nullptr) g.problemView->ShowSaveProblem(g.problem);
}
void ClearProblem() {
    auto& g = G();
    // Leaves the ordinary case, a good save after a good save, without a log line or a call to the
    // view.
    if (g.problem.kind == SaveProblem::Kind::None) return;
    g.problem = {};
    Platform::LogInfo(kTag, "The saved game is kept again.");
    if (g.problemView != nullptr) g.problemView->ClearSaveProblem();
}
// The store cannot be opened: what the player is told, and the cause.
std::string UnavailableText() {
    return std::string("Your saved game cannot be opened (") +
           Platform::ToString(Platform::PrefsStore::DefaultState().fault) +
           "). It is left as it is; the game tries again after every trick.";
}
std::string UnavailableDetail() {
    return Platform::PrefsStore::DefaultState().error;
}
}  // namespace

SaveProblem GameData::CurrentSaveProblem() {
    return G().problem;
}
int GameData::FailedSaveCount() {
    return G().failedSaves;
}
void GameData::SetSaveProblemView(SaveProblemView* view) {
    G().problemView = view;
    // A view set after the problem arose, for instance when the load failed before any screen
    // existed, would otherwise learn of it only at the next failure.
    if (view != nullptr && G().problem.kind != SaveProblem::Kind::None) view->ShowSaveProblem(G().problem);
}

std::unique_ptr<GameData> GameData::LoadFromStorage() {
    Platform::PrefsStore& store = Store();
    // Set again at each load, so an instance made after the store has opened is free to be
    // written.
    G().madeWithoutStore = store.IsStandIn();
    if (store.IsStandIn()) {
        Platform::LogError(kTag, UnavailableText() + " " + UnavailableDetail());
        ShowProblem(SaveProblem::Kind::StoreUnavailable, UnavailableText(), UnavailableDetail());
        // Not marked as a new install: a player's document may well lie in the store that could
        // not be opened.
        return New();
    }
    // Declared outside the try block so that the catch below still has the text when parsing
    // throws.
    std::string text;
    try {
        if (store.HasKey(kPrefsKey)) {
            text = store.GetString(kPrefsKey);
            auto d = Document::Read(text);
            // Replaces the stored time, so whatever is measured from the last ad starts afresh
            // with this load.
            d->lastInterstitialAdTime = UtcNowTicks();
            // Set before mending, because mending changes the document and only this text still
            // shows what was stored. It stays until InvokeAfterLoad ends, which may need to keep
            // it too.
            G().loadedText = text;
            G().loadedTextKept.clear();
            const std::vector<std::string> faults = MendDocument(*d);
            for (const auto& fault : faults) Platform::LogError(kTag, "Saved data mended: " + fault);
            if (!faults.empty()) KeepLoadedText();
            return d;
        }
        auto d = New();
        d->NewInstall = true;
        d->ShouldReportUserFunnel = true;
        return d;
    } catch (const std::exception& e) {
        // Must happen before the new document is saved: that save uses the same key and replaces
        // the unreadable text in the store.
        std::string kept = KeepUnreadableText(text);
        Platform::LogError(kTag, std::string("Load player data from storage failed. ") + e.what());
        if (!kept.empty()) {
            Platform::LogError(kTag, "The unreadable saved data was kept in " + kept);
        } else {
            Platform::LogError(kTag, "The unreadable saved data could not be kept in a file.");
        }
        return New();
    }
}

// The old document stays in the store until the next save. Pointers into the former instance are
// invalid after the first line.
void GameData::Reset() {
    G().instance = New();
    InstallGameDataSettings();
    G().instance->InvokeAfterLoad();
}

// Adds only the time since the last call: with the record point at 10 s and the clock at 25.5 s,
// PlayTime grows by 15.5 and the point moves to 25.5. Repeated saves therefore count no second
// twice.
void GameData::CalcPlayTime() {
    const float now = RealtimeSinceStartup();
    PlayTime += now - _playTimeRecordPoint;
    _playTimeRecordPoint = now;
}

namespace {
// Begins with the bracket that closes the one opened in SaveFailed's message.
constexpr const char* kSaveFailedTail = "). It is tried again after every trick.";

bool SaveFailed(Platform::StoreFault fault, const std::string& why);

// The one place where a failed save is counted, logged and shown. It always returns false, so
// callers can return its result directly.
bool SaveFailedAs(SaveProblem::Kind kind, const std::string& message, const std::string& why) {
    ++G().failedSaves;
    Platform::LogError(kTag, "保存游戏数据失败，" + (why.empty() ? message : why));
    ShowProblem(kind, message, why);
    return false;
}

bool SaveFailed(Platform::StoreFault fault, const std::string& why) {
    return SaveFailedAs(
        SaveProblem::Kind::SaveFailed,
        std::string("The game could not be saved (") + Platform::ToString(fault) + kSaveFailedTail, why);
}

// Writes the document into the store and flushes it: on this thread, or on the store's writer thread.
bool WriteDocument(bool background) {
    // Instance(), not Get(): a save must not start a load. Without an instance the call fails but
    // is not counted as a failed save, and the view is told nothing.
    GameData* d = GameData::Instance();
    if (d == nullptr) {
        Platform::LogError(kTag, "Instance为空，保存游戏数据失败");
        return false;
    }
    // Earlier background writes are reported first, so an old failure cannot appear after this
    // save's own success and look like a new one.
    GameData::ReportBackgroundSaves();
    Platform::LogInfo(kTag, "开始保存游戏数据");
    try {
        // Must come before ToString(), or the document would go out without the time played since
        // the last save.
        d->CalcPlayTime();
        // Only the default store can be reopened. With a store given by SetStore the retry is
        // skipped and the save fails at once.
        if (GameData::Store().IsStandIn()) {
            // The store could not be opened: try again; a document stored there that this run never read
            // is never written over.
            if (G().store != nullptr || !Platform::PrefsStore::RetryDefault())
                return SaveFailedAs(SaveProblem::Kind::StoreUnavailable, UnavailableText(),
                                    UnavailableDetail());
            // The store has opened late and holds a document, while this run has been playing on a
            // blank one. Writing now would destroy the player's progress, so each save is refused
            // until a restart reads it.
            if (G().madeWithoutStore && GameData::Store().HasKey(GameData::kPrefsKey))
                return SaveFailedAs(
                    SaveProblem::Kind::StoreUnavailable,
                    "Your saved game can be opened again: restart the game to continue it.",
                    "the stored document was not read by this run, so it is not written over");
            // The store is open and held no document, so what this run writes is the player's
            // document from now on.
            G().madeWithoutStore = false;
        }
        // Asked for anew after a possible retry, so the document goes to the store that is current
        // now.
        Platform::PrefsStore& store = GameData::Store();
        store.SetString(GameData::kPrefsKey, d->ToString());
        if (background) {
            store.FlushInBackground();
            return true;  // the writer's outcome is reported by ReportBackgroundSaves
        }
        std::string error;
        if (!store.Flush(&error)) return SaveFailed(store.LastFlushFault(), error);
    } catch (const std::exception& e) {
        // Also catches an exception from turning the document into text, which has no store fault
        // of its own and is reported as Other.
        return SaveFailed(Platform::StoreFault::Other, e.what());
    }
    Platform::LogInfo(kTag, "保存游戏数据成功");
    ClearProblem();
    return true;
}
}  // namespace

bool GameData::Save() {
    return WriteDocument(false);
}

bool GameData::SaveInBackground() {
    return WriteDocument(true);
}

namespace {
// The writer's outcome; `stored`: everything saved so far is known to be in the store now.
void ReportOutcome(const Platform::PrefsStore::BackgroundOutcome& outcome, bool stored) {
    // Nothing was attempted since the last report. The per-frame caller usually leaves here,
    // without a log line.
    if (outcome.failed == 0 && outcome.committed == 0 && !stored) return;
    if (outcome.lastFailed && !stored) {
        // Every failed attempt counts, as a failed save on this thread does; the player is told once.
        G().failedSaves += outcome.failed - 1;
        SaveFailed(outcome.fault, outcome.error);
        return;
    }
    // The latest attempt succeeded or a flush has stored everything, so earlier failures are still
    // counted and logged but the problem is cleared.
    G().failedSaves += outcome.failed;
    if (outcome.failed > 0) Platform::LogError(kTag, "保存游戏数据失败，" + outcome.error);
    Platform::LogInfo(kTag, "保存游戏数据成功");
    ClearProblem();
}
}  // namespace

void GameData::ReportBackgroundSaves() {
    // No flush was made here, so only the writer's own outcome may decide between failure and
    // success.
    ReportOutcome(Store().TakeBackgroundOutcome(), false);
}

bool GameData::WaitForSaves() {
    Platform::PrefsStore& store = Store();
    std::string error;
    const bool stored = store.Flush(&error);
    // Taken after the flush, so attempts the writer finished meanwhile are in this report. With a
    // successful flush the problem is cleared even if the writer did nothing.
    ReportOutcome(store.TakeBackgroundOutcome(), stored);
    // The failed flush is an attempt of its own and is counted beside the writer's failures
    // reported above.
    if (!stored) return SaveFailed(store.LastFlushFault(), error);
    return true;
}

std::string GameData::ToString() {
    return Document::WriteText(*this);
}

// Needed after each load or reset, before play. The order matters: owners first, then the match,
// then an unfinished replay, and the loaded text is released last.
void GameData::InvokeAfterLoad() {
    // The record point is not stored. Left at 0, the first save would count the time from program
    // start to this load as play.
    _playTimeRecordPoint = RealtimeSinceStartup();
    for (Game* g : {static_cast<Game*>(game.get()), static_cast<Game*>(multiTeamGame.get()),
                    static_cast<Game*>(soloGame.get()), static_cast<Game*>(RelaxedHardGame.get())})
        if (g != nullptr) g->Owner = this;
    // A record with an empty Id counts as no record, here as in GetTeamGame.
    if (game && !game->Id.empty()) {
        TeamMatch* m = game->ExistingMatch();
        // A match saved before it was ever started has no teams yet: the driver starts it afresh.
        if (m != nullptr && m->State == MatchState::NewMatch && m->Teams.empty()) m = nullptr;
        if (m != nullptr) {
            m->RestoreData(game->Players);
            if (auto fault = CheckRestoredMatch(*m)) {
                Platform::LogError("RestoreMatch", "The saved match cannot be continued (" + *fault +
                                                       "); a new match starts.");
                // The seats and statistics of the record are kept; only its match is replaced. The
                // next save would overwrite the damaged one, so the stored text is put in a file
                // first.
                game->NewMatch();
                KeepLoadedText();
            }
        }
    }
    if (!ReplayDeal.empty() || !ReplayReturn.empty()) {
        // Stopped on the practice round's result (or with no practice match left): the match it was
        // replayed from comes back. A practice round still being played goes on.
        TeamMatch* m = game ? game->ExistingMatch() : nullptr;
        const bool underWay = m != nullptr && m->State != MatchState::NewMatch &&
                              m->State != MatchState::RoundOver && m->State != MatchState::MatchOver;
        // Also ends a replay with only the kept match and no deal text, since there is nothing
        // left to practise.
        if (!underWay || ReplayDeal.empty()) FinishReplay();
    }
    if (Statistics) Statistics->RestoreFromPreVersionIfNeeded();
    // KeepLoadedText does nothing once this is empty, so checks that want the original text kept
    // must run above this line.
    G().loadedText.clear();
}

// ---------------------------------------------------------------------------------------------------------
// Replaying a deal
// ---------------------------------------------------------------------------------------------------------

bool GameData::CanReplayDeal() {
    TeamGame* record = game.get();
    // The tests on the record come first because GetCurrentGame() creates a record when none is
    // current, and a mere question should not do that.
    if (record == nullptr || record->Id.empty() || GetCurrentGame() != record || playTeamModeTutorial())
        return false;
    TeamMatch* m = record->ExistingMatch();
    if (m == nullptr || (m->State != MatchState::RoundOver && m->State != MatchState::MatchOver))
        return false;
    // A finished round may still not yield a deal; BeginReplay relies on this test when it reads
    // the optional.
    return DealOfRound(*m).has_value();
}

std::optional<std::string> GameData::BeginReplay() {
    if (!CanReplayDeal()) return "no finished round of the partnership table to replay";
    TeamGame& record = *game;
    TeamMatch& m = *record.GetMatch();
    const std::optional<PlayedDeal> deal = DealOfRound(m);
    // Only when nothing is kept yet. Replaying again from a practice round would otherwise store
    // the practice match as the one to return to.
    if (ReplayReturn.empty()) ReplayReturn = Document::WriteMatchRecord(record);
    ReplayDeal = DealText(*deal);

    // The totals before the round, as its first trick's team snapshots kept them.
    for (auto& team : m.Teams) {
        // The first trick that has a snapshot for this team decides. If it says 70 and the round
        // brought the team to 120, the score and its display go back to 70. Without a snapshot the
        // totals stay as they are.
        for (const auto& trick : m.CurrentRoundTricks) {
            const auto* t = dynamic_cast<const TeamTrick*>(trick.get());
            const std::optional<TeamStepData>* step =
                t == nullptr ? nullptr : (team->IsMyTeam ? &t->OurTeamStep : &t->TheirTeamStep);
            if (step == nullptr || !step->has_value()) continue;
            team->MatchScore = (*step)->MatchScore;
            team->Sandbag = (*step)->Sandbag;
            team->MatchScoreDisplay = team->MatchScore;
            break;
        }
    }
    m.SpecifyRoundData.emplace(ReplayDeal);
    // NewRound raises the number again: in round 4 this makes it 3, and the practice round is 4
    // once more.
    m.Round -= 1;
    m.NewRound();  // the same round number; State DealCards: the next step deals the replayed cards
    Platform::LogInfo(kTag, "Replaying deal " + DealCode(*deal) + " of round " + std::to_string(m.Round));
    return std::nullopt;
}

bool GameData::FinishReplay() {
    if (ReplayDeal.empty() && ReplayReturn.empty()) return false;
    // Taken out and both fields cleared before anything else, so Practicing() is already false
    // while the match is restored and a nested call returns at once.
    const std::string kept = std::move(ReplayReturn);
    ReplayDeal.clear();
    ReplayReturn.clear();
    TeamGame* record = game.get();
    if (record == nullptr) {
        Platform::LogError(kTag, "A replayed deal without the partnership record; nothing to go back to.");
        return true;
    }
    TeamMatch* practice = record->ExistingMatch();
    // Reading in place keeps this match object, and without the reset its next round could still
    // be dealt from the replayed text.
    if (practice != nullptr) practice->SpecifyRoundData.reset();
    if (Document::ReadMatchRecordInPlace(kept, *record)) {
        // The same seat, match and team objects: a flow playing the practice match goes on with the kept
        // match.
        practice->RestoreData(record->Players);
        if (auto fault = CheckRestoredMatch(*practice)) {
            Platform::LogError("RestoreMatch",
                               "The match kept before the replayed deal cannot be continued (" + *fault +
                                   "); a new match starts.");
            record->NewMatch();
        }
        return true;
    }
    // Second way, when the match could not be read into the existing objects. It can leave the
    // record with a different match object, so the match is fetched again below.
    if (!Document::ReadMatchRecord(kept, *record)) {
        Platform::LogError(kTag,
                           "The match kept before the replayed deal cannot be read; the match goes on as the "
                           "practice round left it.");
        return true;
    }
    TeamMatch* m = record->ExistingMatch();
    // No match came out of the kept text. Going on with the practice match would let its scores
    // count as real ones, so a new match starts.
    if (m == nullptr || m == practice) {
        Platform::LogError(kTag, "The match kept before the replayed deal has no match; a new match starts.");
        record->NewMatch();
        return true;
    }
    m->RestoreData(record->Players);
    if (auto fault = CheckRestoredMatch(*m)) {
        Platform::LogError("RestoreMatch", "The match kept before the replayed deal cannot be continued (" +
                                               *fault + "); a new match starts.");
        record->NewMatch();
    }
    // True means that a replay was ended, not that the kept match could be continued.
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

void GameData::RebuildSeats(TeamGame& record) {
    // A copy, because RandomPop takes each drawn avatar out: the two opponents get different ones
    // and the shared list stays whole.
    std::vector<std::string> avatars = G().robotAvatars;
    record.Players.clear();
    record.Players.push_back(std::make_unique<Player>(PlayerId, Nickname, Avatar, true));
    for (int i = 0; i < 3; ++i) {
        auto p =
            std::make_unique<Player>(Platform::NewGuidDigits(), "Player" + std::to_string(i + 1), "", false);
        // The human is seat 0, so i = 1 fills seat 2, the one opposite. It is named Player2 and
        // wears the avatar chosen for the partner; seats 1 and 3 are the opponents.
        if (i == 1) {
            p->IsPartner = true;
            p->Avatar = PartnerAvatar;
        } else {
            p->Avatar = CollectionExtensions::RandomPop(avatars);
        }
        record.Players.push_back(std::move(p));
    }
}

TeamGame* GameData::MakeTeamGame(bool multi) {
    auto record = std::make_unique<TeamGame>();
    record->Id = Platform::NewGuid();
    record->MutilPlayer = multi;
    record->Owner = this;
    RebuildSeats(*record);
    auto& slot = multi ? multiTeamGame : game;
    // Must come before the slot is replaced, which destroys the old record and would leave
    // currentGame dangling. With no record and no current game both sides are null, so the new
    // record becomes current as well.
    if (currentGame == slot.get()) currentGame = record.get();
    slot = std::move(record);
    return slot.get();
}

TeamGame* GameData::GetTeamGame(bool create) {
    // With create false the result may be null or a record with an empty Id, and callers must test
    // for both.
    if (create && (!game || game->Id.empty())) MakeTeamGame(false);
    return game.get();
}

TeamGame* GameData::GetMultiTeamGame() {
    if (!multiTeamGame || multiTeamGame->Id.empty()) MakeTeamGame(true);
    return multiTeamGame.get();
}

Game* GameData::GetCurrentGame() {
    if (currentGame == nullptr) currentGame = GetTeamGame(true);
    return currentGame;
}

// Changes only the pointer. A replay under way is not ended by switching tables; Practicing() is
// simply false while the other record is current.
void GameData::SwitchToTeamGame() {
    currentGame = GetTeamGame(true);
}
void GameData::SwitchToMultiTeamGame() {
    currentGame = GetMultiTeamGame();
}

void GameData::StartNewMatch() {
    if (currentGame == nullptr) {
        Platform::LogWarn(kTag, "StartNewMatch without a current record; the partnership record is used.");
        currentGame = GetTeamGame(true);
    }
    // Must precede NewMatch: a kept match left behind would later be brought back over the new
    // one.
    if (currentGame == game.get()) FinishReplay();
    currentGame->NewMatch();
}

// ---------------------------------------------------------------------------------------------------------
// Statistics
// ---------------------------------------------------------------------------------------------------------

TeamGame* GameData::GetHardTeamGameForStatistics() {
    if (!RelaxedHardGame || RelaxedHardGame->Id.empty()) {
        RelaxedHardGame = std::make_unique<TeamGame>();
        RelaxedHardGame->Id = Platform::NewGuid();
        RelaxedHardGame->Owner = this;
    }
    return RelaxedHardGame.get();
}

TeamGame* GameData::GetTeamGameForStatistics(const std::string& mode) {
    std::string m = mode;
    // GetCurrentGame() may create the partnership record. When there is no team match to ask, the
    // mode stays empty and the partnership record is used.
    if (m.empty()) {
        if (Game* current = GetCurrentGame())
            if (auto* tm = dynamic_cast<TeamMatch*>(current->ExistingMatch())) m = tm->Mode;
    }
    if (m == "Hard") return GetHardTeamGameForStatistics();
    return game.get();
}

void GameData::ResetStatistics() {
    GetHardTeamGameForStatistics()->ResetStatistics();
    GetTeamGame(true)->ResetStatistics();
}

namespace {
// The record a finished match counts in; a partnership record that does not exist yet is built so that
// the result is not lost.
TeamGame* StatisticsRecord(GameData& d, const TeamMatch& match) {
    TeamGame* r = d.GetTeamGameForStatistics(match.Mode);
    if (r == nullptr || r->Id.empty()) r = d.GetTeamGame(true);
    return r;
}
}  // namespace

// The sums below are held at the largest int: a document at the edge of the counters' range never
// overflows.
void GameData::RecordMatchResult(TeamMatch& match, bool won) {
    // Asked before a counter changes, because the first win or loss recorded would itself make
    // this false.
    if (playTeamModeTutorial()) return;
    TeamGame* r = StatisticsRecord(*this, match);
    const int score = match.OurTeam != nullptr ? match.OurTeam->MatchScore : 0;
    if (won) {
        AddClamped(r->Won, 1);
        AddClamped(r->CurrentWinningStreak, 1);
    } else {
        AddClamped(r->Lost, 1);
        r->CurrentWinningStreak = 0;
    }
    // Lost matches count too, since a losing score can still be the highest.
    r->HighScore = std::max(r->HighScore, score);
    AddClamped(r->TotalScore, score);
    // After the streak was updated: a win at streak 3 and longest 3 makes both 4, while a loss
    // sets the streak to 0 and leaves the longest alone.
    r->LongestWinningStreak = std::max(r->LongestWinningStreak, r->CurrentWinningStreak);
}

void GameData::RecordRoundEnd(TeamMatch& /*match*/) {
    // Teaching rounds leave TotalRound at 0, which keeps ShouldRunTutorial() true for the next
    // one. The first round counted in TotalRound ends the tutorial.
    if (playTeamModeTutorial()) {
        AddClamped(TutorialRound, 1);
    } else {
        AddClamped(TotalRound, 1);
    }
}

void GameData::RecordMatchEnd(TeamMatch& match) {
    // The match's own mark is used because playTeamModeTutorial() turns false as soon as a win,
    // loss or ordinary round is counted.
    if (match.IsTutorialMatch) return;
    AddClamped(TotalMatch, 1);
    TeamGame* r = StatisticsRecord(*this, match);
    // A maximum, unlike the sums below: with a best of 9 and 12 rounds in all, a match of 10
    // rounds gives 10 and 22.
    r->MostRoundsPerGame = std::max(r->MostRoundsPerGame, match.Round);
    AddClamped(r->Rounds, match.Round);
    AddClamped(r->TeamBidsMet, match.TeamBidsMet);
    AddClamped(r->OpponentBidsMet, match.OpponentBidsMet);
    AddClamped(r->NilSuccess, match.NilSuccess);
    AddClamped(r->NilRounds, match.NilRounds);
    AddClamped(r->PartnerNilSuccess, match.PartnerNilSuccess);
    AddClamped(r->PartnerNilRounds, match.PartnerNilRounds);
    AddClamped(r->OpponentNilSuccess, match.OpponentNilSuccess);
    AddClamped(r->OpponentNilRounds, match.OpponentNilRounds);
    AddClamped(r->Shutouts, match.Shutouts);
}

// ---------------------------------------------------------------------------------------------------------
// Tutorial
// ---------------------------------------------------------------------------------------------------------

void GameData::CompleteTutorial(const std::string& name) {
    CollectionExtensions::TryDistinctAdd(CompletedTutorials, name);
}

bool GameData::IsTutorialCompleted(const std::string& name) const {
    return CollectionExtensions::SafeContains(CompletedTutorials, name);
}

bool GameData::ShouldRunTutorial() {
    TeamGame* g = GetTeamGame(true);
    return g->Won == 0 && g->Lost == 0 && TotalRound == 0;
}

bool GameData::playTeamModeTutorial() {
    // The flag is tested first, so with the tutorial switched off no record is created by asking.
    return playTutorialFlag && ShouldRunTutorial();
}

void GameData::SkipTeamGameTutorial() {
    GetTeamGame(true)->NewMatch();
    TutorialRound = 9999;
    // This is what turns playTeamModeTutorial() off; the win, loss and round counts are not
    // touched by skipping.
    playTutorialFlag = false;
    skipTeamGameTutorial = true;
    StartRemoteDownloadLater();
}

void GameData::StartRemoteDownloadLater() {
    // The remote-content download starts five seconds later; the composed game schedules it.
    if (G().remoteDownloadStarter)
        G().remoteDownloadStarter();
    else
        Platform::LogError(kTag, "No remote-content start is set: the download does not start");
}

// ---------------------------------------------------------------------------------------------------------
// Styles
// ---------------------------------------------------------------------------------------------------------

std::string GameData::GetAppliedBackgroundStyle() const {
    // An event style covers the player's own, which stays stored beneath it and shows again once
    // the event style is empty.
    return EventTableStyle.empty() ? TableStyle : EventTableStyle;
}
std::string GameData::GetAppliedCardFaceStyle() const {
    return EventCardFaceStyle.empty() ? PokerFaceStyle : EventCardFaceStyle;
}
std::string GameData::GetAppliedCardBackStyle() const {
    return EventCardBackStyle.empty() ? PokerBackStyle : EventCardBackStyle;
}

void GameData::SetBackgroundStyle(const std::string& style, bool eventStyle) {
    if (!eventStyle) {
        // The player's own choice ends the event's style; left set, it would go on hiding the new
        // choice.
        EventTableStyle.clear();
        TableStyle = style;
    } else if (EventTableStyle != style) {
        EventTableStyle = style;
    }
    // Goes through a copy, because a screen may add or remove observers while it re-skins, which
    // would invalidate iterators into the shared list.
    for (StyleObserver* o : std::vector<StyleObserver*>(G().styleObservers))
        o->OnBackgroundStyleChanged(style);
}

void GameData::SetPokerFaceStyle(const std::string& style, bool eventStyle) {
    if (eventStyle) {
        if (!EventTableStyle.empty() && EventCardFaceStyle == style) return;
        EventCardFaceStyle = style;
    } else {
        // Cleared for the same reason as the table's event style: it takes precedence in
        // GetAppliedCardFaceStyle().
        EventCardFaceStyle.clear();
        PokerFaceStyle = style;
    }
    for (StyleObserver* o : std::vector<StyleObserver*>(G().styleObservers)) o->OnCardFaceStyleChanged(style);
}

void GameData::SetPokerBackStyle(const std::string& style, bool eventStyle) {
    if (eventStyle) {
        if (!EventTableStyle.empty() && EventCardBackStyle == style) return;
        EventCardBackStyle = style;
    } else {
        EventCardBackStyle.clear();
        PokerBackStyle = style;
    }
    for (StyleObserver* o : std::vector<StyleObserver*>(G().styleObservers)) o->OnCardBackStyleChanged(style);
}

std::string GameData::GetCardFaceAtlas(const std::string& style) const {
    // The emptiness test keeps an empty style from matching when no theme event is set. An
    // ordinary style "1" gives "Poker1Atlas".
    if (!G().themeFaceName.empty() && style == G().themeFaceName) return G().themeFaceAtlas;
    return "Poker" + style + "Atlas";
}

bool GameData::IsAdsRemoved() const {
    // The tick of expiry itself still counts as removed. The default of 0 lies far in the past and
    // means ads are shown.
    return RemoveAdsExpiredTime >= UtcNowTicks();
}

}  // namespace Spades::Data
