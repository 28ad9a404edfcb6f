#pragma once
// AdService: what the game asks of its advertising outside the round result (the rewarded video of the
// redeal, the banner's height and the relay that holds the back key while a full-screen advertisement
// shows; the round result's interstitial and banner steps are Scenes::RoundResultAds, results screen). The
// game is composed with one (app/Composition.h); the advertising work implements it. Until then the composed
// game uses AdServiceStandIn, which shows nothing and says so in the log each time it is asked.
//
// All calls come on the main thread; call-backs run on the main thread, each at most once.
#include <functional>
#include <string>

namespace Spades {

class AdService {
  public:
    virtual ~AdService() = default;

    // Loading step: the relay that holds the back key busy while a full-screen advertisement shows.
    virtual void InitBusyRelay() = 0;

    // A rewarded video for a placement ("redeal" of the bid dialog). onLoadEnd(false) when loading ends
    // without a video (onClosed is then never called); onLoadEnd(true) when a video is about to show, then
    // onClosed(rewarded) when it is closed. Nothing is ever rewarded without a video.
    virtual void ShowRewarded(const std::string& placement, std::function<void(bool videoShown)> onLoadEnd,
                              std::function<void(bool rewarded)> onClosed) = 0;

    // Height in pixels of the banner showing at the bottom of the screen (0 when none).
    virtual float BannerHeightInPixels() = 0;
};

// No advertisement is ever shown: no video (the dialog says "no_video"), no banner.
class AdServiceStandIn : public AdService {
  public:
    void InitBusyRelay() override;
    void ShowRewarded(const std::string& placement, std::function<void(bool videoShown)> onLoadEnd,
                      std::function<void(bool rewarded)> onClosed) override;
    float BannerHeightInPixels() override { return 0; }
};

}  // namespace Spades
