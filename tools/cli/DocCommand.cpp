// `spades-cli doc --data-dir DIR [--pretty]`: prints the saved-state document stored in DIR.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "CommandRegistry.h"
#include "platform/PrefsStore.h"
#include "save/GameData.h"

namespace SpadesCli {
namespace {

// Opens the store of a data folder without creating one.
std::unique_ptr<Platform::PrefsStore> OpenExisting(const std::string& dir, std::string& error) {
    const auto path = std::filesystem::path(dir) / Platform::PrefsStore::kFileName;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "no saved state in " + dir;
        return nullptr;
    }
    auto store = Platform::PrefsStore::Open(path.string(), &error);
    if (!store) error = "cannot open " + path.string() + ": " + error;
    return store;
}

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
        auto store = OpenExisting(dir_, error);
        if (!store) return UsageError(error);
        if (!store->HasKey(Spades::Data::GameData::kPrefsKey))
            return UsageError("no saved-state document in " + dir_);
        const std::string text = store->GetString(Spades::Data::GameData::kPrefsKey);
        if (pretty_) {
            auto j = nlohmann::ordered_json::parse(text, nullptr, false);
            if (j.is_discarded()) return UsageError("the stored document is not valid JSON");
            std::cout << j.dump(2) << "\n";
        } else {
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
