// The device settings through SDL. Everything here degrades to "nothing to do" when SDL's video is not
// running (tools, tests, the headless screenshot run before its window exists).
#include <SDL.h>

#include "platform/DeviceSettings.h"

namespace Spades {

namespace {

class SystemDeviceSettings final : public DeviceSettings {
  public:
    int RefreshRate() override {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0;
        SDL_DisplayMode mode;
        if (SDL_GetCurrentDisplayMode(0, &mode) != 0) return 0;
        return mode.refresh_rate;
    }
    void KeepScreenOn() override {
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_DisableScreenSaver();
    }
    void LockPortrait() override { SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait"); }
    void SingleTouch() override {
        // The window's event pump tracks only the first finger; mirrored mouse events of touches are
        // dropped there, so one touch is one pointer.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    }
    std::string SustainedPerformanceMode() override {
        // Desktop systems have no sustained-performance mode; the phone builds answer from the platform.
        return "unsupported";
    }
};

}  // namespace

std::unique_ptr<DeviceSettings> MakeSystemDeviceSettings() {
    return std::make_unique<SystemDeviceSettings>();
}

}  // namespace Spades
