/*
 * Drives an ad from request to close, with one shared path for both kinds, which differ in their
 * flag, busy id and request and show calls. A call raises the kind's flag, blocks input, starts a
 * countdown and asks GoogleAdHelper for the ad. Countdown and network callback share one Attempt,
 * and whichever comes first settles it. The flags, the blocker handles and the generation counter
 * are static, so they outlast any single call.
 */
#include "ads/MyVideoHelper.h"

#include <memory>

#include "ads/GoogleAdHelper.h"
#include "content/ServerConfig.h"
#include "diagnostics/MyLogger.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "screens/EscapeInputHelper.h"

namespace Spades {

bool MyVideoHelper::loadingInterstitial = false;
bool MyVideoHelper::loadingReward = false;

namespace {

using Quillmere::ScenesManager::EscapeInputHelper;

// Above every screen layer and dialog.
constexpr int kInputBlockerSortingOrder = 32000;

// A generation of loads: Reset() makes every attempt of an older generation void.
int& Generation() {
    static int generation = 0;
    return generation;
}

// While a load runs, a transparent node over the whole screen takes every touch.
Engine::NodeHandle& Blocker(const char* id) {
    static Engine::NodeHandle interstitial, rewarded;
    // Compares pointers, not text: callers must pass the class constants themselves, as an equal
    // string stored elsewhere would select the interstitial's handle.
    return id == MyVideoHelper::kRewardedBusy ? rewarded : interstitial;
}

void Block(const char* id) {
    if (EscapeInputHelper* input = EscapeInputHelper::Instance()) input->AppendBusy(id);
    Engine::NodeHandle& blocker = Blocker(id);
    // A live blocker is reused, so repeated calls never stack a second node that Unblock would
    // lose track of.
    if (blocker) return;
    if (Engine::App* app = Engine::App::Current()) {
        Engine::Node& node = app->Root().CreateChild(id);
        node.Stretch();
        node.blocksInput = true;
        node.Canvas().sortingOrder = kInputBlockerSortingOrder;
        blocker = node.Handle();
    }
}

void Unblock(const char* id) {
    if (EscapeInputHelper* input = EscapeInputHelper::Instance()) input->RemoveBusy(id);
    Engine::NodeHandle& blocker = Blocker(id);
    if (Engine::Node* node = blocker.Get()) node->Destroy();
    blocker = {};
}

// Shared by the callbacks of one load; the generation is copied when the load starts, so a later
// Reset() makes Current() false.
struct Attempt {
    int generation = Generation();
    bool decided = false;  // the countdown or the network answered
    bool Current() const { return generation == Generation(); }
};

void LoadAndShow(bool rewarded, std::function<void(bool)> onLoadFinish, std::function<void(bool)> onAdClose) {
    bool& loading = rewarded ? MyVideoHelper::loadingReward : MyVideoHelper::loadingInterstitial;
    const char* id = rewarded ? MyVideoHelper::kRewardedBusy : MyVideoHelper::kInterstitialBusy;
    if (loading) return;
    loading = true;

    auto attempt = std::make_shared<Attempt>();
    // Also runs when Block was never called, as in the uninitialized case below. The flag drops
    // before onLoadFinish(false), so that callback may start a new load at once.
    auto fail = [attempt, id, onLoadFinish, &loading] {
        Unblock(id);
        if (!attempt->Current()) return;
        loading = false;
        if (onLoadFinish) onLoadFinish(false);
    };

    GoogleAdHelper& ads = GoogleAdHelper::Instance();
    if (!ads.Initialized) {
        MyLogger::LogWarn("广告未初始化，加载失败");
        ads.Initialize();
        fail();
        return;
    }

    Block(id);
    const double timeout = ServerConfig::Get().GetAdRequestTimeOutSeconds();
    // The countdown is never cancelled: if the network answers first, it still fires later, finds
    // decided set and does nothing.
    OnMainThread(
        [attempt, fail] {
            if (attempt->decided || !attempt->Current()) return;
            attempt->decided = true;  // a later answer of the network is ignored
            fail();
        },
        timeout);

    auto loaded = [attempt, fail, rewarded, id, onLoadFinish, onAdClose, &loading](bool ok) {
        if (attempt->decided || !attempt->Current()) return;
        attempt->decided = true;  // the countdown is off
        if (!ok) {
            fail();
            return;
        }
        Unblock(id);
        // The flag is still up here, so a load of the same kind started inside onLoadFinish(true)
        // is ignored.
        if (onLoadFinish) onLoadFinish(true);
        loading = false;
        auto closed = [attempt, onAdClose, &loading](bool result) {
            if (attempt->Current()) loading = false;
            if (onAdClose) onAdClose(result);
        };
        GoogleAdHelper& helper = GoogleAdHelper::Instance();
        if (rewarded)
            helper.ShowRewarded(closed);
        else
            helper.ShowInterstitial(closed);
    };
    if (rewarded)
        ads.RequestRewardedAd(loaded);
    else
        ads.RequestInterstitialAd(loaded);
}

}  // namespace

void MyVideoHelper::ShowInterstitialAd(std::function<void(bool)> onLoadFinish,
                                       std::function<void(bool)> onAdClose) {
    LoadAndShow(false, std::move(onLoadFinish), std::move(onAdClose));
}

void MyVideoHelper::ShowRewardedAd(std::function<void(bool)> onLoadFinish,
                                   std::function<void(bool)> onAdClose) {
    LoadAndShow(true, std::move(onLoadFinish), std::move(onAdClose));
}

void MyVideoHelper::Reset() {
    // An attempt begun at generation 0 now compares 0 with 1, so its pending countdown and network
    // answer return without calling onLoadFinish.
    ++Generation();
    loadingInterstitial = false;
    loadingReward = false;
}

}  // namespace Spades
