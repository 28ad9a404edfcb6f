#pragma once
// RewardedAdSource: where the bid dialog's redeal asks for a rewarded video. The advertising layer plugs its
// rewarded placement in with Use(); until then the default source answers that no video is available, so
// the dialog says "no_video" and nothing is ever rewarded without a video.
//
// Both callbacks run on the main thread, each at most once: onLoadEnd(false) when loading ends without a
// video (onClosed is then never called); onLoadEnd(true) when a video is about to show, then
// onClosed(rewarded) when it is closed.
#include <functional>
#include <memory>
#include <string>

namespace Spades {

class RewardedAdSource {
  public:
    virtual ~RewardedAdSource() = default;
    virtual void ShowRewarded(const std::string& placement, std::function<void(bool videoShown)> onLoadEnd,
                              std::function<void(bool rewarded)> onClosed) = 0;

    // The source in use (the default answers "no video").
    static RewardedAdSource& Current();
    // Puts a source in place (null: back to the default).
    static void Use(std::unique_ptr<RewardedAdSource> source);
};

// The default: every request ends at once without a video.
class NoRewardedVideo : public RewardedAdSource {
  public:
    void ShowRewarded(const std::string& placement, std::function<void(bool videoShown)> onLoadEnd,
                      std::function<void(bool rewarded)> onClosed) override;
};

}  // namespace Spades
