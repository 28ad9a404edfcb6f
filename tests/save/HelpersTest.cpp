/*
 * Tests the save layer's helpers: Base64 text in the preference store, whole files on disk and
 * project-relative paths. Tests that touch the store or the disk derive from the shared fixture
 * and use its store_ and dir_, while the pure functions run without it. The path test sets the
 * project path before it resolves a relative path and clears it at its end, because that setting
 * is shared by the static calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "SaveTestSupport.h"
#include "save/FileHelper.h"
#include "save/IOExtension.h"
#include "save/PrefsHelper.h"

using namespace Quillmere::Helpers;

namespace {

class HelpersTest : public SaveTest::SaveFixture {};

TEST_F(HelpersTest, PrefsHelperStoresBase64AndGivesEmptyForCorruptValues) {
    PrefsHelper::SetString(*store_, "k", "{\"a\":\"\xe4\xbd\xa0\"}");
    EXPECT_EQ(store_->GetString("k"), Base64Encode("{\"a\":\"\xe4\xbd\xa0\"}"));
    EXPECT_EQ(PrefsHelper::GetString(*store_, "k"), "{\"a\":\"\xe4\xbd\xa0\"}");
    PrefsHelper::SetString(*store_, "empty", "");
    EXPECT_TRUE(store_->HasKey("empty"));
    // The fallback x does not come back, so an empty value is stored as such and is not taken for
    // a missing key.
    EXPECT_EQ(store_->GetString("empty", "x"), "");
    EXPECT_EQ(PrefsHelper::GetString(*store_, "missing"), "");
    // Each value breaks Base64 in its own way: a length that is no multiple of four, padding
    // before data, three padding signs, signs outside the alphabet, and data after finished
    // padding.
    for (const char* bad : {"abc", "ab=c", "a===", "@@@@", "YQ==YQ=="}) {
        store_->SetString("bad", bad);
        EXPECT_EQ(PrefsHelper::GetString(*store_, "bad"), "") << bad;
    }
    // Bytes that are no UTF-8 decode to the replacement character.
    store_->SetString("latin", Base64Encode("caf\xe9"));
    // The lone byte E9 opens a three-byte UTF-8 sequence that never follows, so it alone turns
    // into EF BF BD, the encoding of U+FFFD.
    EXPECT_EQ(PrefsHelper::GetString(*store_, "latin"), "caf\xef\xbf\xbd");
}

TEST(Base64, KnownVectorsAndRoundTrip) {
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("f"), "Zg==");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64Encode("foo"), "Zm9v");
    EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
    std::string all;
    // All 256 byte values, zero included; 256 is 85 groups of three and one byte over, so padding
    // is covered as well.
    for (int i = 0; i < 256; ++i) all += char(i);
    std::string back;
    ASSERT_TRUE(Base64Decode(Base64Encode(all), back));
    EXPECT_EQ(back, all);
    ASSERT_TRUE(Base64Decode("Zm9v\nYmFy", back));
    EXPECT_EQ(back, "foobar");
}

TEST_F(HelpersTest, PrefsHelperLocksPerKeyAcrossThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 200; ++i) {
                PrefsHelper::SetString(*store_, "shared", std::string(50, char('a' + t)));
                // The value read may be another thread's, but it must be whole: 50 copies of one
                // letter, never a mix or an empty text.
                std::string v = PrefsHelper::GetString(*store_, "shared");
                EXPECT_EQ(v.size(), 50u);
                EXPECT_EQ(v.find_first_not_of(v[0]), std::string::npos);
            }
        });
    for (auto& th : threads) th.join();
}

// The shorter path has to match the end of the longer one, with case ignored, backslashes read as
// slashes and doubled separators merged.
TEST(FileHelperTest, IsSameFile) {
    EXPECT_TRUE(FileHelper::IsSameFile("a/B.txt", "x/a/b.txt"));
    EXPECT_FALSE(FileHelper::IsSameFile("a/b.txt", "a/c.txt"));
    EXPECT_TRUE(FileHelper::IsSameFile("same", "same"));
    EXPECT_TRUE(FileHelper::IsSameFile("C:\\Data\\\\x\\File.bin", "c:/data/x/file.bin"));
    EXPECT_FALSE(FileHelper::IsSameFile("ab/file.txt", "b/file.txt"));  // "/" must precede the shorter path
}

TEST_F(HelpersTest, FileHelperSavesReadsListsAndDeletes) {
    const std::string folder = (dir_ / "deep" / "er").string();
    // The length is given because a string built from the literal alone would end at the zero
    // byte.
    ASSERT_TRUE(FileHelper::SaveBytes(folder, "x.bin", std::string("a\0b", 3)));
    ASSERT_TRUE(FileHelper::SaveBytes(folder + "/y.txt", "line1\r\nline2\n"));
    EXPECT_EQ(FileHelper::ReadText(folder + "/x.bin"), std::string("a\0b", 3));
    EXPECT_EQ(FileHelper::ReadText(folder + "/missing"), "");
    EXPECT_EQ(FileHelper::ReadAllLines(folder, "y.txt"), (std::vector<std::string>{"line1", "line2"}));
    EXPECT_FALSE(FileHelper::ReadAllLines(folder + "/missing").has_value());
    EXPECT_EQ(FileHelper::GetFiles(folder).size(), 2u);
    EXPECT_TRUE(FileHelper::GetFiles(folder + "/none").empty());
    EXPECT_EQ(FileHelper::GetFileNameWithoutExtension("a/b/c.txt"), "a/b/c");
    FileHelper::DeleteFile(folder + "/x.bin");
    FileHelper::DeleteFile(folder + "/x.bin");
    EXPECT_FALSE(FileHelper::Exists(folder + "/x.bin"));
    // A folder where the file should be: the save fails with a warning, nothing thrown.
    SaveTest::LogCapture log;
    EXPECT_FALSE(FileHelper::SaveBytes(dir_.string(), "deep", "x"));
    EXPECT_TRUE(log.HasPrefix("FileHelper|SaveBytes failed"));
}

TEST_F(HelpersTest, IOExtensionPathsAndTexts) {
    EXPECT_EQ(IOExtension::CombinePath({"a/", "", "/b//c", "d"}), "a/b/c/d");
    EXPECT_TRUE(IOExtension::IsRelativePath("Assets\\Configs\\x.json"));
    EXPECT_FALSE(IOExtension::IsRelativePath("/Assets/x"));
    IOExtension::SetProjectPath(dir_.string());
    EXPECT_EQ(IOExtension::ToAbsolutePath("Assets/x.txt"), dir_.string() + "/Assets/x.txt");
    ASSERT_TRUE(IOExtension::WriteAllText("Assets/sub/x.txt", "one"));
    ASSERT_TRUE(IOExtension::AppendAllText("Assets/sub/x.txt", "\xe4\xbd\xa0"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Assets" / "sub" / "x.txt"));
    EXPECT_EQ(IOExtension::ReadAllText("Assets/sub/x.txt"), "one\xe4\xbd\xa0");
    EXPECT_TRUE(IOExtension::Exists("Assets/sub"));
    EXPECT_TRUE(IOExtension::CreateFolderIfNotExists("Assets/new/folder"));
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "Assets" / "new" / "folder"));
    // Caught by hand since both the text and the path are checked: what() carries no path,
    // FileName() gives the absolute one.
    try {
        IOExtension::ReadAllText("Assets/none.txt");
        FAIL() << "no failure for a missing file";
    } catch (const FileNotFoundError& e) {
        EXPECT_STREQ(e.what(), "File not found.");
        EXPECT_EQ(e.FileName(), dir_.string() + "/Assets/none.txt");
    }
    IOExtension::SetProjectPath("");
}

}  // namespace
