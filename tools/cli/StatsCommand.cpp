// `spades-cli stats --data-dir DIR`: the rows of the statistics screen for the saved state in DIR, the
// normal-difficulty section and the hard-mode section.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "CommandRegistry.h"
#include "SavedStore.h"
#include "platform/PrefsStore.h"
#include "save/DocumentCheck.h"
#include "save/DocumentJson.h"
#include "save/GameData.h"
#include "save/StatisticsRows.h"

namespace SpadesCli {
namespace {

using namespace Spades::Data;

class StatsCommand : public Command {
  public:
    const char* Name() const override { return "stats"; }
    const char* Description() const override { return "Print the statistics screen of a data folder"; }
    void Setup(CLI::App& sub) override { sub.add_option("--data-dir", dir_, "The data folder")->required(); }
    int Run() override {
        std::string error;
        int exitCode = kExitUsage;
        auto store = OpenSavedStore(dir_, error, exitCode);
        if (!store) return Fail(exitCode, error);
        std::unique_ptr<GameData> data;
        try {
            data = store->HasKey(GameData::kPrefsKey) ? Document::Read(store->GetString(GameData::kPrefsKey))
                                                      : GameData::New();
        } catch (const std::exception& e) {
            return UsageError(std::string("the stored document cannot be read: ") + e.what());
        }
        // The figures the game would show: values out of range are mended as the game's load mends them.
        for (const auto& fault : MendDocument(*data))
            std::cerr << "spades-cli: the saved data is mended when the game loads it: " << fault
                      << std::endl;
        // Read-only: a missing record shows as an empty one.
        TeamGame empty;
        const TeamGame* normal = data->GetTeamGameForStatistics("Normal");
        const TeamGame* hard = data->RelaxedHardGame.get();
        Print("Normal", normal != nullptr ? *normal : empty);
        std::cout << "\n";
        Print("Hard", hard != nullptr ? *hard : empty);
        return kExitOk;
    }

  private:
    static void Print(const char* section, const TeamGame& record) {
        std::cout << section << "\n";
        for (const auto& row : StatisticsRows(record))
            std::cout << "  " << row.Name << ": " << row.Text << "\n";
    }
    std::string dir_;
};

CommandRegistration<StatsCommand> registration;

}  // namespace
}  // namespace SpadesCli
