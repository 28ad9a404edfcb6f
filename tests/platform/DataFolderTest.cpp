/*
 * Checks which data folder wins: one set in code, then the SPADES_DATA_DIR variable, then a
 * preference path. The single test takes them away in that order.
 */
#include "platform/DataFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

TEST(DataFolder, OverrideThenEnvironmentThenPreferencePath) {
    // The process id keeps test runs going on side by side out of each other's folder.
    auto base = std::filesystem::temp_directory_path() / ("spades-datafolder-" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);

    ::setenv("SPADES_DATA_DIR", (base / "env").c_str(), 1);
    Platform::SetDataFolder((base / "cli/").string());
    EXPECT_EQ(Platform::DataFolder(), (base / "cli").string());  // no trailing slash, created
    EXPECT_TRUE(std::filesystem::is_directory(base / "cli"));
    EXPECT_EQ(Platform::DataPath("x.txt"), (base / "cli" / "x.txt").string());

    // An empty string withdraws the override, so the variable set above now decides.
    Platform::SetDataFolder("");
    EXPECT_EQ(Platform::DataFolder(), (base / "env").string());

    ::unsetenv("SPADES_DATA_DIR");
    std::string pref = Platform::DataFolder();
    EXPECT_FALSE(pref.empty());
    EXPECT_NE(pref, (base / "env").string());
    std::filesystem::remove_all(base);
}
