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

#include <functional>

#include "save/DocumentJson.h"

namespace {

using Json = Spades::Data::Document::Json;

// Every value the writer puts in a document is read back into its member: change any one of them in the
// text, read and write again, and the change is still there. (A member written but not read, or read under
// another key, loses the change.)
TEST(GoldenDocumentTest, EveryWrittenValueIsReadBack) {
    for (const char* name : {"mid-trick.json", "finished-match.json"}) {
        SCOPED_TRACE(name);
        const Json doc = Json::parse(ReadGolden(name));
        int changed = 0;
        std::function<void(const Json::json_pointer&, const Json&)> walk = [&](const Json::json_pointer& at,
                                                                               const Json& value) {
            if (value.is_object()) {
                for (auto it = value.begin(); it != value.end(); ++it) walk(at / it.key(), it.value());
                return;
            }
            if (value.is_array()) {
                if (!value.empty()) walk(at / 0, value[0]);
                return;
            }
            // A match that was never made is written in its absent form and read back as absent: a
            // change inside it (other than giving it an Id) is rightly dropped.
            const std::string path = at.to_string();
            const auto matchAt = path.find("/match/");
            if (matchAt != std::string::npos && path.substr(matchAt) != "/match/Id") {
                const Json& match = doc[Json::json_pointer(path.substr(0, matchAt + 6))];
                if (match["Id"] == "") return;
            }
            Json altered = doc;
            Json& leaf = altered[at];
            if (leaf.is_boolean()) {
                leaf = !leaf.get<bool>();
            } else if (leaf.is_number_integer()) {
                leaf = leaf.get<int64_t>() == 7 ? 8 : 7;
            } else if (leaf.is_number_float()) {
                leaf = 7.5;
            } else if (leaf.is_string()) {
                leaf = leaf.get<std::string>() + "x";
            }
            const Json back = Json::parse(Spades::Data::Document::Read(altered.dump())->ToString());
            EXPECT_EQ(back[at], altered[at]) << at.to_string();
            ++changed;
        };
        walk(Json::json_pointer(), doc);
        EXPECT_GT(changed, 120);
    }
}

}  // namespace
