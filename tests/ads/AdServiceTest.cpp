// The ad service on the frame loop: answers of the network arrive on another thread and are handled on
// the main thread; the load with time-out, the counters of shown interstitials, the rewarded video.
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <thread>

#include "ads/GoogleAdHelper.h"
#include "ads/HouseAdDisplay.h"
#include "ads/MyVideoHelper.h"
#include "engine/App.h"
#include "platform/DataFolder.h"
#include "platform/PrefsStore.h"
#include "platform/SimulatedAdSdk.h"
#include "save/GameData.h"
#include "screens/EscapeInputHelper.h"
#include "screens/MySceneManager.h"
#include "support/TestFiles.h"

namespace Spades {
namespace {

using Platform::AdSdk;
using Platform::FullScreenAd;

// A network the test answers by hand, each answer from a thread of its own (as a real SDK does).
class HandSdk : public AdSdk {
  public:
    // A full-screen ad that never runs by itself: it can be shown once, and it reports its reward
    // and its end only when the test calls Close.
    struct Ad : FullScreenAd {
        bool shown = false;
        bool destroyed = false;
        std::function<void()> earned;
        bool CanShowAd() const override { return !shown && !destroyed; }
        void Show(std::function<void()> onRewardEarned) override {
            shown = true;
            // The reward callback is kept, not run, so a test decides later whether the player
            // watched to the end.
            earned = std::move(onRewardEarned);
        }
        void Destroy() override { destroyed = true; }
    };

    // Interstitial and rewarded requests share this queue, so Answer serves the oldest one of
    // either kind.
    std::deque<LoadCallback> pendingLoads;
    // Held until FinishInit, which leaves a test room to look at the state between the start
    // request and its completion.
    std::function<void()> pendingInit;
    // The last ad handed out by a fill. A no-fill answer leaves it as it was, and Close works on
    // it.
    std::shared_ptr<Ad> lastAd;

    // The join means the callback has returned before the test goes on, so the test's fields need
    // no lock. Its thread is still not the main one, so work the helpers pass to the main thread
    // shows up only after Frames.
    static void FromAnotherThread(std::function<void()> fn) { std::thread(std::move(fn)).join(); }

    void Initialize(std::function<void()> done) override { pendingInit = std::move(done); }
    // Initialize must have come first: an empty function would throw inside the new thread and end
    // the whole test program.
    void FinishInit() { FromAnotherThread(pendingInit); }
    void Answer(bool fill) {
        // A failed assertion returns from Answer only, which keeps front() off an empty queue; the
        // calling test carries on.
        ASSERT_FALSE(pendingLoads.empty());
        // Taken off the queue before it is called, so a load requested from inside the callback
        // lines up as a new entry.
        LoadCallback cb = std::move(pendingLoads.front());
        pendingLoads.pop_front();
        std::shared_ptr<Ad> ad = fill ? std::make_shared<Ad>() : nullptr;
        if (ad) lastAd = ad;
        FromAnotherThread([cb, ad] { cb(ad, ad ? "" : "No fill"); });
    }
    // Needs an earlier Answer(true), as lastAd is used unchecked. It does not clear lastAd, so
    // calling it twice reports the same end twice.
    void Close(bool earned) {
        auto ad = lastAd;
        FromAnotherThread([ad, earned] {
            // The reward comes before the close, so the close handler can already know whether it
            // was earned. An ad shown without a reward callback has nothing to call here.
            if (earned && ad->earned) ad->earned();
            if (ad->OnAdFullScreenContentClosed) ad->OnAdFullScreenContentClosed();
        });
    }

    void SetMediationConsent(const std::string&, const std::string&, bool) override {}
    void SetRaiseAdEventsOnUnityMainThread(bool) override {}
    Platform::AdSize GetCurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(int w) override {
        return {w, 50};
    }
    std::unique_ptr<Platform::BannerView> CreateBannerView(const std::string&, Platform::AdSize,
                                                           Platform::AdPosition) override {
        return nullptr;
    }
    void LoadInterstitialAd(const std::string&, LoadCallback cb) override {
        pendingLoads.push_back(std::move(cb));
    }
    void LoadRewardedAd(const std::string&, LoadCallback cb) override {
        pendingLoads.push_back(std::move(cb));
    }
    // This call and the two consent requests below drop their callbacks, so code that waits for
    // one of them would wait for good with this SDK.
    void OpenAdInspector(std::function<void(const std::string&)>) override {}
    void RequestConsentInfoUpdate(bool, std::function<void(const std::string&)>) override {}
    bool IsConsentFormAvailable() override { return false; }
    Platform::ConsentStatus GetConsentStatus() override { return Platform::ConsentStatus::NotRequired; }
    void LoadConsentForm(ConsentFormCallback) override {}
};

class AdServiceTest : public ::testing::Test {
  protected:
    // The helpers and GameData are reached through statics, so each test resets them and gives
    // them its own store, clock and SDK. The app is built before the scene system, which takes a
    // reference to it.
    void SetUp() override {
        dir_ = TestFiles::FreshFolder("ads", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        Platform::SetDataFolder(dir_.string());
        std::string error;
        store_ = Platform::PrefsStore::Open((dir_ / "prefs.sqlite").string(), &error);
        // A fatal failure here skips the test body, but TearDown still runs, with app_ and scenes_
        // still null.
        ASSERT_TRUE(store_) << error;
        Data::GameData::SetStore(store_.get());
        Data::GameData::DropInstance();
        // The UTC clock reads utc_ at each call, so a stored time can be compared exactly. The
        // lambda holds this fixture, which is why TearDown takes the clocks away.
        Data::GameData::SetClocks([this] { return utc_; }, [] { return 0.f; });
        app_ = std::make_unique<Engine::App>();
        scenes_ = std::make_unique<Quillmere::ScenesManager::SceneSystem>(*app_);
        GoogleAdHelper::Reset();
        MyVideoHelper::Reset();
        GoogleAdHelper::Use(&sdk_);
    }
    // Undoes SetUp from the users down to what they use: the helpers let go of sdk_, the scenes go
    // before the app they refer to, and GameData leaves the store before it closes. The folder is
    // removed last, when the database file in it is no longer open.
    void TearDown() override {
        GoogleAdHelper::Reset();
        MyVideoHelper::Reset();
        GoogleAdHelper::Use(nullptr);
        scenes_.reset();
        app_.reset();
        Data::GameData::DropInstance();
        Data::GameData::SetStore(nullptr);
        Data::GameData::SetClocks(nullptr, nullptr);
        store_.reset();
        Platform::SetDataFolder("");
        std::filesystem::remove_all(dir_);
    }
    // Runs the main loop; answers that came from another thread take effect during this time.
    void Frames(double seconds = 0.05) { app_->RunFor(seconds); }
    // Brings the ad helper to the state where it can load: the start is requested, finished on
    // another thread, then handled in the frames that follow.
    void StartSdk() {
        GoogleAdHelper::Instance().Initialize();
        sdk_.FinishInit();
        Frames();
        ASSERT_TRUE(GoogleAdHelper::Instance().interstitialAd);
    }

    std::filesystem::path dir_;
    std::unique_ptr<Platform::PrefsStore> store_;
    // Ticks of which 10,000,000 make a second, as the one-day sum in RemovedAdsShowNoInterstitial
    // shows.
    int64_t utc_ = 638'000'000'000'000'000LL;
    HandSdk sdk_;
    std::unique_ptr<Engine::App> app_;
    std::unique_ptr<Quillmere::ScenesManager::SceneSystem> scenes_;

    // Press and release at one point make a click. The events are only posted, so a test runs
    // Frames before it looks at the result.
    void Tap() {
        app_->PostEvent(Engine::InputEvent::Make(Engine::InputEventType::PointerDown, {540, 1200}));
        app_->PostEvent(Engine::InputEvent::Make(Engine::InputEventType::PointerUp, {540, 1200}));
    }
};

// Records the results of a load and of a close in the order they come. The callbacks hold this
// object's address, so it must neither move nor go out of scope while one can still be called.
struct Calls {
    std::vector<bool> loads, closes;
    std::function<void(bool)> Load() {
        return [this](bool ok) { loads.push_back(ok); };
    }
    std::function<void(bool)> Close() {
        return [this](bool ok) { closes.push_back(ok); };
    }
};

TEST_F(AdServiceTest, BeforeTheSdkStartsALoadStartsItAndFails) {
    Calls calls;
    MyVideoHelper::ShowInterstitialAd(calls.Load(), calls.Close());
    // No frame has run yet, so the failure is reported inside the call itself.
    EXPECT_EQ(calls.loads, std::vector<bool>{false});
    // Initialized is already true although FinishInit was never called: it tells that the start
    // was requested, not that it ended.
    EXPECT_TRUE(GoogleAdHelper::Instance().Initialized);
    EXPECT_FALSE(MyVideoHelper::loadingInterstitial);
    EXPECT_TRUE(sdk_.pendingLoads.empty());
}

TEST_F(AdServiceTest, AnInterstitialLoadsShowsAndIsCounted) {
    StartSdk();
    Calls calls;
    MyVideoHelper::ShowInterstitialAd(calls.Load(), calls.Close());
    auto* input = Quillmere::ScenesManager::EscapeInputHelper::Instance();
    ASSERT_TRUE(input);
    EXPECT_TRUE(input->IsBusy(MyVideoHelper::kInterstitialBusy));
    // Touches are taken by the blocker over the screen.
    Engine::Node& button = app_->Root().CreateChild("Button");
    // Covers the tapped point, so only the blocker can keep the click away. The same button takes
    // the second tap once loading is over, which shows the tap was well aimed.
    button.Stretch();
    bool clicked = false;
    button.Button().onClick = [&] { clicked = true; };
    Tap();
    Frames();
    EXPECT_FALSE(clicked);
    // A second call while the first loads does nothing and calls nothing back.
    Calls second;
    MyVideoHelper::ShowInterstitialAd(second.Load(), second.Close());
    // Starting the SDK queues no request, so this one belongs to the first call and the second
    // call added none.
    ASSERT_EQ(sdk_.pendingLoads.size(), 1u);

    sdk_.Answer(true);
    EXPECT_TRUE(calls.loads.empty()) << "the answer waits for the main thread";
    Frames();
    EXPECT_EQ(calls.loads, std::vector<bool>{true});
    ASSERT_TRUE(sdk_.lastAd && sdk_.lastAd->shown);
    auto& data = Data::GameData::Get();
    EXPECT_EQ(data.interstitialAdPlayedCount, 1);
    EXPECT_EQ(data.lastInterstitialAdTime, utc_);
    EXPECT_TRUE(GoogleAdHelper::Instance().IsInterstitialShowing);
    // The busy key covers the loading only; it is released while the ad still counts as showing.
    EXPECT_FALSE(input->IsBusy(MyVideoHelper::kInterstitialBusy));
    Tap();
    Frames();
    EXPECT_TRUE(clicked);
    // The close listeners run when the player closes the ad, once.
    Frames(2);
    EXPECT_TRUE(calls.closes.empty()) << "the game waits behind the ad";
    sdk_.Close(false);
    EXPECT_TRUE(calls.closes.empty()) << "the close waits for the main thread";
    Frames(0.1);
    EXPECT_EQ(calls.closes, std::vector<bool>{true});
    EXPECT_TRUE(second.loads.empty() && second.closes.empty());
    // The SDK reports the same close again; the listeners have been used up, so the count stays at
    // one.
    sdk_.Close(false);
    Frames(0.1);
    EXPECT_EQ(calls.closes.size(), 1u);
    // 15 s after the end the flag clears.
    Frames(15);
    EXPECT_FALSE(GoogleAdHelper::Instance().IsInterstitialShowing);
}

TEST_F(AdServiceTest, AnAnswerAfterTheTimeOutIsIgnored) {
    StartSdk();
    Calls calls;
    MyVideoHelper::ShowInterstitialAd(calls.Load(), calls.Close());
    // The limit lies between 4.9 s and 5.1 s: the first wait must stay silent and the next 0.2 s
    // must bring the failure.
    Frames(4.9);
    EXPECT_TRUE(calls.loads.empty());
    Frames(0.2);
    EXPECT_EQ(calls.loads, std::vector<bool>{false});
    EXPECT_FALSE(MyVideoHelper::loadingInterstitial);
    // The request is still in the queue after the time-out, so the network can fill it late. That
    // ad must not be shown, counted or reported.
    sdk_.Answer(true);
    Frames(2);
    EXPECT_EQ(calls.loads, std::vector<bool>{false});
    EXPECT_TRUE(calls.closes.empty());
    EXPECT_EQ(Data::GameData::Get().interstitialAdPlayedCount, 0);
}

TEST_F(AdServiceTest, NoFillFailsTheLoadAndFreesInput) {
    StartSdk();
    Calls calls;
    MyVideoHelper::ShowRewardedAd(calls.Load(), calls.Close());
    Frames();  // the rewarded request is made on the main thread
    sdk_.Answer(false);
    Frames();
    EXPECT_EQ(calls.loads, std::vector<bool>{false});
    EXPECT_FALSE(MyVideoHelper::loadingReward);
    EXPECT_FALSE(Quillmere::ScenesManager::EscapeInputHelper::Instance()->IsBusying());
}

TEST_F(AdServiceTest, TheRewardIsEarnedOnlyWhenTheVideoRanToItsEnd) {
    StartSdk();
    // The unwatched round comes second, so a reward left over from the first would show up as a
    // wrong true.
    for (bool watched : {true, false}) {
        Calls calls;
        MyVideoHelper::ShowRewardedAd(calls.Load(), calls.Close());
        Frames();
        sdk_.Answer(true);
        Frames();
        ASSERT_EQ(calls.loads, std::vector<bool>{true});
        sdk_.Close(watched);
        // Only 0.1 s of the 0.2 s delay has passed; the next wait brings the total to 0.3 s.
        Frames(0.1);
        EXPECT_TRUE(calls.closes.empty()) << "the end is reported 0.2 s after the close";
        Frames(0.2);
        EXPECT_EQ(calls.closes, std::vector<bool>{watched});
    }
}

TEST_F(AdServiceTest, RemovedAdsShowNoInterstitial) {
    StartSdk();
    auto& data = Data::GameData::Get();
    // One day ahead: 24 x 3600 x 10,000,000 = 864,000,000,000 ticks after the test's clock.
    data.RemoveAdsExpiredTime = utc_ + 24LL * 3600 * 10'000'000;
    bool called = false;
    GoogleAdHelper::Instance().ShowInterstitial([&](bool) { called = true; });
    // The callback is not run at all, not even with false, so a caller must not wait for it when
    // ads are removed.
    EXPECT_FALSE(called);
    EXPECT_FALSE(GoogleAdHelper::Instance().IsInterstitialShowing);
    EXPECT_TRUE(sdk_.pendingLoads.empty());
}

TEST(SimulatedAdNetwork, AnswersOnItsOwnThreadWithItsFill) {
    for (bool fill : {true, false}) {
        Platform::SimulatedAdSdk::Settings settings;
        settings.fill = fill;
        settings.latencySeconds = 0.01;
        settings.adLengthSeconds = 0.01;
        Platform::SimulatedAdSdk sdk(settings);
        std::mutex m;
        std::condition_variable cv;
        bool answered = false, gotAd = false, closed = false;
        const auto caller = std::this_thread::get_id();
        std::thread::id answerThread;
        sdk.LoadInterstitialAd("unit", [&](std::shared_ptr<FullScreenAd> ad, const std::string& error) {
            // The lock is held while Show runs below, so the close must arrive after this callback
            // has let go of it; a close reported from inside Show would lock the mutex twice on
            // one thread.
            std::lock_guard lock(m);
            answered = true;
            gotAd = ad != nullptr;
            answerThread = std::this_thread::get_id();
            EXPECT_EQ(error.empty(), fill);
            if (ad) {
                // Set before Show, so that a very short ad cannot end before anyone listens.
                ad->OnAdFullScreenContentClosed = [&] {
                    std::lock_guard inner(m);
                    closed = true;
                    cv.notify_all();
                };
                ad->Show();
            }
            cv.notify_all();
        });
        std::unique_lock lock(m);
        ASSERT_TRUE(
            cv.wait_for(lock, std::chrono::seconds(10), [&] { return answered && (!fill || closed); }));
        EXPECT_EQ(gotAd, fill);
        EXPECT_NE(answerThread, caller);
    }
}

}  // namespace
}  // namespace Spades

namespace Spades {
namespace {

TEST_F(AdServiceTest, TheRewardedClipCountsDownAndEarnsOnlyAtItsEnd) {
    HouseAdDisplay display;
    auto* input = Quillmere::ScenesManager::EscapeInputHelper::Instance();
    for (bool closeEarly : {true, false}) {
        std::vector<bool> closed;
        display.ShowFullScreen(Platform::AdDisplay::Kind::Rewarded, "HouseAds/rewarded", 3,
                               [&](bool watched) { closed.push_back(watched); });
        // 1.1 s into a clip of 3 s leaves 1.9 s, which the countdown shows rounded up as 2.
        Frames(1.1);
        ASSERT_TRUE(display.FullScreen());
        EXPECT_TRUE(input->IsBusy(HouseAdDisplay::kBusyKey));
        Engine::Node* count = display.FullScreen()->Find("Countdown");
        ASSERT_TRUE(count);
        EXPECT_EQ(count->Text().text, "Reward in 2 s");
        if (closeEarly) {
            Engine::Node* close = display.FullScreen()->Find("Close");
            ASSERT_TRUE(close && close->button);
            close->button->onClick();
        } else {
            // 1.1 s + 2.5 s = 3.6 s, past the 3 s of the clip, so it ends by itself and counts as
            // watched.
            Frames(2.5);
        }
        Frames();
        EXPECT_EQ(closed, std::vector<bool>{!closeEarly});
        EXPECT_FALSE(display.FullScreen());
        EXPECT_FALSE(input->IsBusying());
    }
}

TEST_F(AdServiceTest, TheBannerSitsAlongTheBottomAtTheSdksHeight) {
    HouseAdDisplay display;
    display.ShowBanner("HouseAds/banner", Platform::AdPosition::Bottom, 150);
    Frames();
    ASSERT_TRUE(display.Banner());
    const float scale = app_->GetViewport().scale;
    // The height is given in screen pixels and the node is sized in scaled units: at a scale of 2,
    // 150 pixels would be 75 units.
    EXPECT_FLOAT_EQ(display.Banner()->size.y, 150 / scale);
    EXPECT_EQ(display.Banner()->anchorMax.y, 0.f);
    display.ShowBanner("", Platform::AdPosition::Bottom, 150);
    Frames();
    EXPECT_FALSE(display.Banner());
}

}  // namespace
}  // namespace Spades
