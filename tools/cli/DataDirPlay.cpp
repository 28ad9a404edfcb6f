// `spades-cli play --data-dir DIR [--stop-after-tricks K] [--stop-in STATE]`: plays the current partnership
// record's match of the saved state in DIR, writing the document where the match driver writes it (after
// every trick, at every round end, at match end). A match saved earlier is taken up where it stopped.
//
// --stop-after-tricks K stops after K tricks, as if the application had been killed after the write.
// --stop-in STATE (after K tricks, 0 by default) goes on to the next moment the match is in STATE, writes
// the document there as losing focus would, and ends the process at once, as if it were killed then:
//   WaitBid         two seats of a round have bid
//   PlayTrick       two cards of a trick are on the table, the third seat is about to play
//   TrickOver       a trick is complete and cleared, cards are left in the hands
//   TrickOverEmpty  the last trick of a round is complete, the round is not scored yet
//   RoundOver       a round has been scored (the round-end write)
//   MatchOver       the match has ended (the match-end write)
// The tutorial, when it is due, is skipped (as by the tutorial's skip button).
//
// Every failed save is said on stderr (the next save tries again) and makes the command exit 1; a store
// that cannot be opened exits 3 and leaves the files as they are, a data folder in use by another
// process exits 4.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "CommandRegistry.h"
#include "PlayCommand.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "rules/MatchSettings.h"
#include "save/GameData.h"
#include "save/SavePoints.h"

namespace SpadesCli {
namespace {

using namespace Spades::Data;

const std::vector<std::string> kStopStates = {"WaitBid",        "PlayTrick", "TrickOver",
                                              "TrickOverEmpty", "RoundOver", "MatchOver"};

struct DataDirOptions {
    std::string dataDir;
    int stopAfterTricks = -1;
    std::string stopIn;
};

// The driver's save points, and the stop points of the options.
class DataDirListener : public SavePoints {
  public:
    DataDirListener(GameData& data, const DataDirOptions& options) : SavePoints(data), options_(options) {}

    void OnTrickCleared(MatchFlow& driver, int /*trick*/, Player& /*winner*/) override {
        ++tricks_;
        if (!Armed()) return;
        const TeamMatch& m = driver.Match();
        const bool cardsLeft = std::any_of(m.Players.begin(), m.Players.end(),
                                           [](const Player* p) { return !p->HandCards.empty(); });
        if (options_.stopIn == "TrickOver" && cardsLeft) SaveAndEnd();
        if (options_.stopIn == "TrickOverEmpty" && !cardsLeft) SaveAndEnd();
    }
    void OnBid(MatchFlow& driver, Player& /*seat*/, int /*bid*/) override {
        if (!Armed() || options_.stopIn != "WaitBid") return;
        const TeamMatch& m = driver.Match();
        if (std::count_if(m.Players.begin(), m.Players.end(), [](const Player* p) { return p->HaveBid; }) ==
            2)
            SaveAndEnd();
    }
    void OnPlay(MatchFlow& driver, Player& /*seat*/, int /*card*/, int /*trick*/) override {
        if (!Armed() || options_.stopIn != "PlayTrick") return;
        const TeamMatch& m = driver.Match();
        if (std::count_if(m.Players.begin(), m.Players.end(),
                          [](const Player* p) { return p->TableCard >= 0; }) == 2)
            SaveAndEnd();
    }
    void OnAfterTrick(MatchFlow& driver) override {
        SavePoints::OnAfterTrick(driver);
        StopIfDue(driver);
    }
    void OnRoundEnded(MatchFlow& driver, TeamRoundResult& result) override {
        SavePoints::OnRoundEnded(driver, result);
        if (Armed() && options_.stopIn == "RoundOver") driver.RequestStop();
        StopIfDue(driver);
    }
    void OnMatchEnded(MatchFlow& driver, TeamRoundResult& result) override {
        SavePoints::OnMatchEnded(driver, result);
        if (Armed() && options_.stopIn == "MatchOver") driver.RequestStop();
        StopIfDue(driver);
    }

  private:
    bool Armed() const {
        return !options_.stopIn.empty() && tricks_ >= std::max(0, options_.stopAfterTricks);
    }
    void StopIfDue(MatchFlow& driver) {
        if (options_.stopIn.empty() && options_.stopAfterTricks >= 0 && tricks_ >= options_.stopAfterTricks)
            driver.RequestStop();
    }
    // The document is written as when the application loses focus; then the process ends at once.
    static void SaveAndEnd() {
        const bool saved = GameData::Save() && GameData::FailedSaveCount() == 0;
        std::fflush(stdout);
        if (!saved)
            std::fputs("spades-cli: the match was stopped but not every save reached the store\n", stderr);
        std::fflush(stderr);
        std::_Exit(saved ? kExitOk : kExitFailure);
    }

    const DataDirOptions& options_;
    int tricks_ = 0;
};

// Save problems as the player would be told them, on stderr.
class StderrProblemView : public SaveProblemView {
  public:
    void ShowSaveProblem(const SaveProblem& problem) override {
        std::fprintf(stderr, "spades-cli: %s%s%s\n", problem.message.c_str(),
                     problem.detail.empty() ? "" : " ", problem.detail.c_str());
    }
    void ClearSaveProblem() override { std::fputs("spades-cli: the game is saved again\n", stderr); }
};

class DataDirSession : public PlaySession {
  public:
    DataDirSession(GameData& data, const DataDirOptions& options)
        : data_(data), options_(options), listener_(data, options) {}
    ~DataDirSession() override { GameData::SetSaveProblemView(nullptr); }

    std::vector<Player*> Seats() override { return data_.GetTeamGame(true)->PlayerList(); }
    TeamMatch& CurrentMatch() override { return *data_.GetTeamGame(true)->GetMatch(); }
    void StartNewMatch() override { data_.StartNewMatch(); }
    MatchSettings& Settings() override { return GameDataMatchSettings(); }
    MatchFlowListener* Listener() override { return &listener_; }
    bool StopBeforePlay() override { return options_.stopIn.empty() && options_.stopAfterTricks == 0; }

    bool Finish(bool stopped, std::string& error) override {
        if (stopped && StopBeforePlay()) GameData::Save();  // as the application losing focus would
        const int failed = GameData::FailedSaveCount();
        if (failed > 0) {
            error = std::to_string(failed) + (failed == 1 ? " save" : " saves") +
                    " did not reach the store in " + options_.dataDir +
                    (GameData::CurrentSaveProblem().kind == SaveProblem::Kind::None
                         ? " (the last one did)"
                         : "; the last save failed too, so the store holds an earlier state");
            return false;
        }
        if (stopped)
            std::printf("Stopped; the match is saved in %s and resumes at the next run\n",
                        options_.dataDir.c_str());
        return true;
    }

    StderrProblemView view;

  private:
    GameData& data_;
    const DataDirOptions& options_;
    DataDirListener listener_;
};

class DataDirExtension : public PlayExtension {
  public:
    void AddOptions(CLI::App& play) override {
        play.add_option("--data-dir", options_.dataDir,
                        "Play the saved match of the data folder DIR, saving as the game does");
        play.add_option("--stop-after-tricks", options_.stopAfterTricks,
                        "With --data-dir: stop after K tricks as if the application had been killed")
            ->check(CLI::NonNegativeNumber);
        play.add_option("--stop-in", options_.stopIn,
                        "With --data-dir: after K tricks, save in this state and end at once "
                        "(WaitBid, PlayTrick, TrickOver, TrickOverEmpty, RoundOver, MatchOver)")
            ->check(CLI::IsMember(kStopStates));
    }

    std::unique_ptr<PlaySession> MakeSession(const PlayOptions& options, std::string& error,
                                             int& exitCode) override {
        if (options_.dataDir.empty()) {
            if (options_.stopAfterTricks >= 0 || !options_.stopIn.empty())
                error = "--stop-after-tricks and --stop-in need --data-dir";
            return nullptr;
        }
        std::error_code ec;
        std::filesystem::create_directories(options_.dataDir, ec);
        if (!std::filesystem::is_directory(options_.dataDir, ec)) {
            error = "cannot use data folder " + options_.dataDir;
            exitCode = kExitStore;
            return nullptr;
        }
        Platform::SetDataFolder(options_.dataDir);
        Platform::PrefsStore::SetDefault(nullptr);  // opens in the new folder on first use
        GameData::SetStore(nullptr);
        GameData::SetDebugDealText(options.dealText);
        if (Platform::PrefsStore::Default().IsStandIn()) {
            // Nothing is played on a saved game that cannot be read; the files stay as they are.
            const auto status = Platform::PrefsStore::DefaultState();
            exitCode = status.fault == Platform::StoreFault::InUse ? kExitInUse : kExitStore;
            error = status.fault == Platform::StoreFault::InUse
                        ? status.error
                        : "the saved game in " + options_.dataDir + " cannot be opened (" +
                              Platform::ToString(status.fault) + ": " + status.error +
                              "); it is left as it is";
            return nullptr;
        }

        GameData& data = GameData::Get();
        data.MatchPoint = options.points;
        data.MercyScore = options.mercy ? -200 : INT_MIN;
        data.Sandbag = options.sandbag;
        data.SwitchToTeamGame();
        if (data.playTeamModeTutorial()) data.SkipTeamGameTutorial();
        auto session = std::make_unique<DataDirSession>(data, options_);
        GameData::SetSaveProblemView(&session->view);
        return session;
    }

  private:
    DataDirOptions options_;
};

PlayExtensionRegistration<DataDirExtension> registration;

}  // namespace
}  // namespace SpadesCli
