// `spades-cli doc --data-dir DIR [--pretty]`: prints the saved-state document stored in DIR, and names on
// stderr every unreadable saved game the game kept aside there.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "CommandRegistry.h"
#include "SavedStore.h"
#include "platform/PrefsStore.h"
#include "save/GameData.h"

namespace SpadesCli {
namespace {

// Works through its checks in order: the store must open, the document's key must exist and, with
// --pretty, the text must parse. The first check that fails ends the run with a nonzero exit code
// before anything reaches stdout.
class DocCommand : public Command {
  public:
    const char* Name() const override { return "doc"; }
    const char* Description() const override { return "Print the saved-state document of a data folder"; }
    void Setup(CLI::App& sub) override {
        sub.add_option("--data-dir", dir_, "The data folder")->required();
        sub.add_flag("--pretty", pretty_, "Indent the JSON text");
    }
    int Run() override {
        std::string error;
        int exitCode = kExitUsage;
        // Runs before the store is opened, so it has had its say even when the open then fails.
        TellKeptUnreadable(dir_);
        auto store = OpenSavedStore(dir_, error, exitCode);
        if (!store) return Fail(exitCode, error);
        if (!store->HasKey(Spades::Data::GameData::kPrefsKey))
            return UsageError("no saved-state document in " + dir_);
        const std::string text = store->GetString(Spades::Data::GameData::kPrefsKey);
        if (pretty_) {
            // The false argument turns exceptions off: bad text gives a discarded value to test.
            // ordered_json keeps the keys in their stored order.
            auto j = nlohmann::ordered_json::parse(text, nullptr, false);
            if (j.is_discarded()) return UsageError("the stored document is not valid JSON");
            std::cout << j.dump(2) << "\n";
        } else {
            // The text is not parsed here, so even invalid JSON is printed as stored and exits 0.
            std::cout << text << "\n";
        }
        return kExitOk;
    }

  private:
    std::string dir_;
    bool pretty_ = false;
};

CommandRegistration<DocCommand> registration;

}  // namespace
}  // namespace SpadesCli
