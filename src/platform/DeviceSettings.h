#pragma once
// The device settings the game makes at start: frame rate from the display, no sleeping, portrait,
// single touch, and the sustained-performance query. Tests give a settings object of their own.
#include <memory>
#include <string>

namespace Spades {

class DeviceSettings {
  public:
    virtual ~DeviceSettings() = default;
    // The display's refresh rate in Hz; 0 when unknown.
    virtual int RefreshRate() = 0;
    // The screen never dims or sleeps while the game runs.
    virtual void KeepScreenOn() = 0;
    // Portrait, fixed.
    virtual void LockPortrait() = 0;
    // Only one touch is tracked.
    virtual void SingleTouch() = 0;
    // The device's sustained-performance mode, as a short description ("unsupported" when the device has
    // none).
    virtual std::string SustainedPerformanceMode() = 0;
};

// The settings of the machine the game runs on (SDL's display, screen-saver and orientation hints).
std::unique_ptr<DeviceSettings> MakeSystemDeviceSettings();

}  // namespace Spades
