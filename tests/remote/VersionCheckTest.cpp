// The version file, the comparison of versions and the three answers of the check.
#include <gmock/gmock.h>

#include "RemoteFixture.h"
#include "content/remote/RemoteDialogs.h"
#include "platform/Device.h"
#include "save/PrefsHelper.h"

namespace RemoteTest {
namespace {

using Spades::ApplicationVersionHelper;
using Verdict = ApplicationVersionHelper::Verdict;

// Records what the check opens and answers presses like the real dialog.
class FakeDialogs : public Spades::ConfirmDialogs {
  public:
    // Both ways of closing count the same here, as these tests only ask whether the dialog is
    // still open.
    struct Shown : Spades::OpenDialog {
        Request request;
        std::function<void(const std::string&)> answer;
        bool closed = false;
        void CloseNow() override { closed = true; }
        void CloseScaleOut() override { closed = true; }
        // A press: the answer, and the close when the dialog closes on a press.
        void Press(const std::string& label) {
            // A closed dialog ignores presses, so a test cannot get a second answer out of it.
            if (closed) return;
            answer(label);
            // Comes after the answer, which therefore still runs with the dialog open. Without
            // closeOnClick the dialog stays and can be pressed again.
            if (request.closeOnClick) closed = true;
        }
    };
    std::shared_ptr<Spades::OpenDialog> Open(const Request& request,
                                             std::function<void(const std::string&)> answer) override {
        auto shown = std::make_shared<Shown>();
        shown->request = request;
        shown->answer = std::move(answer);
        // Shared with the caller, so a close through the returned handle is seen here too.
        opened.push_back(shown);
        return shown;
    }
    std::vector<std::shared_ptr<Shown>> opened;
};

class VersionCheckTest : public RemoteFixture {
  protected:
    void SetUp() override {
        RemoteFixture::SetUp();
        // The address is written with a space after the comma, and the opened address is expected
        // without it, so the value has to be trimmed.
        Write(packaged_ / "Configs/string_googleplay.csv", "1,storeUrl, https://store.example/spades\n");
        // application_version_message is left out, and the dialog then shows the key in its place.
        Write(packaged_ / "normal_regions/English.json",
              R"({"content": [{"key": "btn_update", "value": "Update"}, {"key": "close", "value": "Close"},
                 {"key": "application_version_title", "value": "New version"}]})");
        Write(packaged_ / "languages.json",
              R"({"Configs": [{"Title": "English", "FileName": "English", "Support": true}]})");
        Quillmere::Localization::LocalizationHelper::Clear();
        // Addresses are recorded instead of opened, and true reports success. The function holds
        // this fixture's pointer, so TearDown must replace it before the fixture goes.
        Platform::SetUrlOpener([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        Platform::SetUrlOpener({});
        RemoteFixture::TearDown();
    }
    // The installed version is set before the text is read, because a text without a full
    // GooglePlay line makes the store and support versions equal to it: "1.4" with an empty text
    // gives 1.4 for both. One helper object can thus serve case after case.
    Verdict Check(const std::string& installed, const std::string& file) {
        versions_->string_application_version = installed;
        versions_->ReadVersionText(file);
        return versions_->Check();
    }
    std::vector<std::string> opened_;
};

TEST_F(VersionCheckTest, VersionsComeFromTheLastFullGooglePlayLine) {
    struct Case {
        std::string installed, file, store, support;
        Verdict verdict;
    };
    // The store version is weighed first: installed 1.5 against store 1.5 continues, although
    // support asks for 1.6. With a newer store, support decides: for installed 1.4, support 1.5
    // forces the update and support 1.3 leaves it optional. In the sixth case the closing CR must
    // not end up in the support version.
    const Case cases[] = {
        {"1.4", "GooglePlay,1.5,1.3\n", "1.5", "1.3", Verdict::OptionalUpdate},
        {"1.4", "GooglePlay,1.5,1.5\n", "1.5", "1.5", Verdict::ForcedUpdate},
        {"1.5", "GooglePlay,1.5,1.6\n", "1.5", "1.6", Verdict::Continue},
        {"1.4", "GooglePlay,1.5\n", "1.4", "1.4", Verdict::Continue},  // two fields: ignored
        {"1.4", "", "1.4", "1.4", Verdict::Continue},
        {"1.4", "AppStore,9.0,9.0\n GooglePlay,9.0,9.0\nGooglePlay,1.4.1,1.0\r\n", "1.4.1", "1.0",
         Verdict::OptionalUpdate},
        {"1.4", "GooglePlay,2.0,2.0\nGooglePlay,1.4,1.0\n", "1.4", "1.0",
         Verdict::Continue},  // the later line wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Has to come first, as it fills the two versions compared below.
        EXPECT_EQ(Check(c.installed, c.file), c.verdict);
        EXPECT_EQ(versions_->string_store_version, c.store);
        EXPECT_EQ(versions_->string_support_version, c.support);
    }
}

// Components compare as numbers, so 1.10 is above 1.9 because 10 > 9, where plain text order would
// say the opposite. When one version runs out with all components equal, the longer one is higher:
// 1.2.0 is above 1.2.
TEST_F(VersionCheckTest, DottedVersionsCompareByComponent) {
    const std::tuple<const char*, const char*, int> cases[] = {
        {"1.2.0", "1.2", 1}, {"1.10", "1.9", 1}, {"1.2", "1.2", 0}, {"0.9.9.9", "1.0", -1}, {"2", "1.99", 1},
    };
    for (auto [a, b, sign] : cases) {
        EXPECT_EQ(ApplicationVersionHelper::CompareVersions(a, b), sign) << a << " vs " << b;
        // Swapping the sides must flip the sign, and the results are exactly -1, 0 or 1, not just
        // negative or positive.
        EXPECT_EQ(ApplicationVersionHelper::CompareVersions(b, a), -sign) << b << " vs " << a;
    }
}

TEST_F(VersionCheckTest, OptionalUpdateOffersUpdateAndClose) {
    FakeDialogs dialogs;
    int continued = 0;
    // The verdict is not needed here; the call loads the versions that CheckApplicationVersion
    // then works from.
    Check("1.4", "GooglePlay,1.5,1.3\n");
    versions_->CheckApplicationVersion([&] { ++continued; }, dialogs);
    ASSERT_EQ(dialogs.opened.size(), 1u);
    auto& shown = *dialogs.opened[0];
    EXPECT_EQ(shown.request.title, "New version");
    EXPECT_EQ(shown.request.desc, "application_version_message") << "a missing text shows its key";
    EXPECT_EQ(shown.request.yes, "Update");
    EXPECT_EQ(shown.request.no, "Close");
    EXPECT_TRUE(shown.request.closeOnClick);
    shown.Press("Close");
    EXPECT_EQ(continued, 1);
    EXPECT_TRUE(opened_.empty());

    FakeDialogs again;
    // No new Check is needed, as the versions stay loaded and the update is offered again. The
    // second recorder makes opened[0] the new dialog.
    versions_->CheckApplicationVersion([&] { ++continued; }, again);
    again.opened[0]->Press("Update");
    EXPECT_EQ(continued, 1) << "loading does not go on after the store opened";
    EXPECT_THAT(opened_, ::testing::ElementsAre("https://store.example/spades"));
}

TEST_F(VersionCheckTest, ForcedUpdateNeverLetsLoadingGoOn) {
    FakeDialogs dialogs;
    bool continued = false;
    Check("1.4", "GooglePlay,1.5,1.5\n");
    versions_->CheckApplicationVersion([&] { continued = true; }, dialogs);
    ASSERT_EQ(dialogs.opened.size(), 1u);
    auto& shown = *dialogs.opened[0];
    EXPECT_TRUE(shown.request.no.empty()) << "no second button";
    EXPECT_FALSE(shown.request.closeOnClick);
    // The dialog stays open, so each of the three presses opens the store once more.
    for (int i = 0; i < 3; ++i) shown.Press("Update");
    shown.Press("");  // the back key answers the hidden button
    EXPECT_FALSE(shown.closed);
    EXPECT_FALSE(continued);
    // Still three: the empty label opened nothing.
    EXPECT_EQ(opened_.size(), 3u);
}

TEST_F(VersionCheckTest, NoDialogWhenTheStoreIsNotNewer) {
    FakeDialogs dialogs;
    bool continued = false;
    // Installed and store are both 1.5, so loading goes on at once, even with a support version of
    // 1.6.
    Check("1.5", "GooglePlay,1.5,1.6\n");
    versions_->CheckApplicationVersion([&] { continued = true; }, dialogs);
    EXPECT_TRUE(dialogs.opened.empty());
    EXPECT_TRUE(continued);
}

TEST_F(VersionCheckTest, VersionFileIsFetchedThroughTheMoreGamesEndpoint) {
    Write(content_ / "more_games/com.quillmere.spades.txt", "GooglePlay,9.1,1.0\n");
    // One fault is set up, and the download below must still end with the file written and read.
    server_->SetFault(SpadesTools::Fault::EmptyUrl, 1);
    // Has to finish before the download is started, hence the assertion that stops the test.
    ASSERT_TRUE(RunToEnd(versions_->StartInitialized()));
    ASSERT_TRUE(RunToEnd(versions_->DownloadVersionFile("", 0, 0)));
    // The same text is expected in Base64 in the ___tag header of the second request.
    EXPECT_EQ(log_.Count("shield user"), 1);
    EXPECT_EQ(Read(data_ / "game_version.txt"), "GooglePlay,9.1,1.0\n");
    EXPECT_EQ(versions_->string_store_version, "9.1");
    // Store 9.1 and support 1.0 give this answer as long as the installed version is at least 1.0
    // and below 9.1.
    EXPECT_EQ(versions_->Check(), Verdict::OptionalUpdate);
    auto requests = server_->Requests();
    // Stops the test before the indexes 0 and 1 below could run past the end.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/plinket/more_games/com.quillmere.spades.txt");
    EXPECT_EQ(requests[1].headers["___tag"], Quillmere::Helpers::Base64Encode("shield user"));
    EXPECT_EQ(requests[1].headers["___cv"], Platform::ApplicationVersion());
}

}  // namespace
}  // namespace RemoteTest
