// The stored document must stay byte for byte what the game has always written: documents of a fresh
// start, of a save in the middle of a trick and of a finished match are kept in golden/ and must read and
// write back to exactly the same bytes. The fresh start is also built from scratch with fixed clocks.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "save/DocumentJson.h"
#include "save/GameData.h"

namespace {

using Spades::Data::GameData;

std::string GoldenPath(const std::string& name) {
    return std::string(SPADES_SOURCE_DIR) + "/tests/save/golden/" + name;
}

std::string ReadGolden(const std::string& name) {
    std::ifstream in(GoldenPath(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh document with everything that varies pinned: the clock and the player id.
std::string FreshStartText() {
    GameData::SetClocks([] { return int64_t{639000000000000000}; }, [] { return 0.f; });
    auto d = GameData::New();
    d->PlayerId = "0123456789abcdef0123456789abcdef";
    d->NewInstall = true;
    d->ShouldReportUserFunnel = true;
    const std::string text = d->ToString();
    GameData::SetClocks(nullptr, nullptr);
    return text;
}

TEST(GoldenDocumentTest, AFreshStartIsWrittenAsAlways) {
    const std::string golden = ReadGolden("fresh-start.json");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(FreshStartText(), golden);
}

TEST(GoldenDocumentTest, StoredDocumentsReadAndWriteBackToTheSameBytes) {
    for (const char* name : {"fresh-start.json", "mid-trick.json", "finished-match.json"}) {
        SCOPED_TRACE(name);
        const std::string golden = ReadGolden(name);
        ASSERT_FALSE(golden.empty());
        auto d = Spades::Data::Document::Read(golden);
        EXPECT_EQ(d->ToString(), golden);
    }
}

}  // namespace
