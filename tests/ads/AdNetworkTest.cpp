// The simulated SDK against the local house-ad network, started by the test in each of its modes.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "AdNetworkProcess.h"
#include "platform/SimulatedAdSdk.h"

namespace Platform {
namespace {

using AdNetwork = AdsTest::AdNetworkProcess;

// Carries the result of one SDK request from its callback to the waiting test, also when the
// callback runs on another thread. Nothing resets done, so each request needs an Answer of its
// own.
struct Answer {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool ad = false;
    std::string error;
    void Set(bool gotAd, const std::string& e) {
        std::lock_guard lock(m);
        done = true;
        ad = gotAd;
        error = e;
        cv.notify_all();
    }
    bool Wait() {
        std::unique_lock lock(m);
        // The predicate covers an answer that came before the wait began, as well as spurious
        // wake-ups. After 20 seconds without an answer the result is false, so a silent SDK fails
        // the test instead of hanging it.
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; });
    }
};

// Starts the load and returns the same answer, so that the caller can chain Wait(). The callback
// keeps a reference to it, so answer must outlive the callback.
Answer& Load(SimulatedAdSdk& sdk, bool rewarded, Answer& answer) {
    auto cb = [&answer](std::shared_ptr<FullScreenAd> ad, const std::string& error) {
        answer.Set(ad != nullptr, error);
    };
    if (rewarded)
        sdk.LoadRewardedAd("house-rewarded", cb);
    else
        sdk.LoadInterstitialAd("house-interstitial", cb);
    return answer;
}

// Runs one network process per mode and asks it for both kinds of ad. A refused load must arrive
// as a null ad together with the exact error text, and a successful one with an empty text.
TEST(AdNetworkTest, EachModeOfTheNetworkReachesTheGameAsTheSdkWouldSayIt) {
    struct Case {
        const char* mode;
        bool ad;
        const char* error;
    } cases[] = {{"normal", true, ""}, {"nofill", false, "No fill"}, {"error", false, "HTTP 500"}};
    for (const auto& c : cases) {
        AdNetwork network(c.mode);
        ASSERT_FALSE(network.Url().empty()) << c.mode;
        SimulatedAdSdk::Settings settings;
        settings.network = network.Url();
        SimulatedAdSdk sdk(settings);
        for (bool rewarded : {false, true}) {
            Answer answer;
            ASSERT_TRUE(Load(sdk, rewarded, answer).Wait()) << c.mode;
            EXPECT_EQ(answer.ad, c.ad) << c.mode;
            EXPECT_EQ(answer.error, c.error) << c.mode;
        }
    }
}

TEST(AdNetworkTest, TheConsentRegionAsksForTheForm) {
    for (bool region : {false, true}) {
        AdNetwork network(region ? "consent" : "normal");
        SimulatedAdSdk::Settings settings;
        settings.network = network.Url();
        SimulatedAdSdk sdk(settings);
        Answer answer;
        // The update yields no ad, so the true passed here means nothing; only the arrival of the
        // callback and its error text are checked.
        sdk.RequestConsentInfoUpdate(false, [&](const std::string& error) { answer.Set(true, error); });
        ASSERT_TRUE(answer.Wait());
        EXPECT_EQ(answer.error, "");
        EXPECT_EQ(sdk.IsConsentFormAvailable(), region);
        EXPECT_EQ(sdk.GetConsentStatus(), region ? ConsentStatus::Required : ConsentStatus::NotRequired);
    }
}

TEST(AdNetworkTest, WithoutANetworkEveryLoadFailsCleanly) {
    SimulatedAdSdk::Settings settings;
    settings.network = "http://127.0.0.1:1";  // nothing listens there
    SimulatedAdSdk sdk(settings);
    Answer answer;
    ASSERT_TRUE(Load(sdk, false, answer).Wait());
    EXPECT_FALSE(answer.ad);
    // The wording of a connection failure is left open; it just has to be there.
    EXPECT_FALSE(answer.error.empty());
}

}  // namespace
}  // namespace Platform
