// The game's remote content on the frame loop: its transfers move on only when frames run, so frames
// keep coming while one runs, and the loop may sleep again once they are done.
#include <gtest/gtest.h>

#include "RemoteFixture.h"
#include "app/RemoteContent.h"

namespace RemoteTest {
namespace {

class RemoteContentTest : public RemoteFixture {};

TEST_F(RemoteContentTest, FramesKeepComingWhileATransferRuns) {
    Spades::GameRemoteContent remote(*app_);
    app_->Step(0);
    app_->Step(1.0 / 120);
    ASSERT_FALSE(app_->LastFrameBusy());  // nothing to do: the loop would sleep
    auto request = remote.Web().Get(server_->BaseUrl() + "/files/more_games/com.quillmere.spades.txt");
    int runningFrames = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!request->IsDone() && std::chrono::steady_clock::now() < limit) {
        app_->Step(1.0 / 120);
        if (request->IsDone()) break;
        ++runningFrames;
        EXPECT_TRUE(app_->LastFrameBusy()) << "a frame left the transfer running and let the loop sleep";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(request->Succeeded()) << request->Error();
    EXPECT_GT(runningFrames, 0);
    EXPECT_EQ(request->Text(), "GooglePlay,1.0.0,1.0.0\n");
    app_->Step(1.0 / 120);
    app_->Step(1.0 / 120);
    EXPECT_FALSE(app_->LastFrameBusy());
}

}  // namespace
}  // namespace RemoteTest
