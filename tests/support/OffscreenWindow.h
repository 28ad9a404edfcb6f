#pragma once
// A hidden software window on SDL's offscreen video driver, for tests that draw real pixels and write
// screenshots. Null (with the reason in `error`) when the driver or the window is not available.
#include <memory>
#include <string>

#include "engine/App.h"
#include "engine/sdl/SdlWindow.h"

namespace TestFiles {

inline std::unique_ptr<Engine::SdlWindow> MakeOffscreenWindow(int width, int height, std::string* error) {
    if (!Engine::StartSdlVideo("offscreen", error)) {
        *error = "no offscreen video: " + *error;
        return nullptr;
    }
    Engine::SdlWindow::Options wo;
    wo.width = width;
    wo.height = height;
    wo.software = true;
    wo.vsync = false;
    wo.highDpi = false;
    wo.hidden = true;
    auto window = Engine::SdlWindow::Create(wo, error);
    if (!window) *error = "no offscreen window: " + *error;
    return window;
}

// The engine app's options for drawing into `window` at its pixel size.
inline Engine::App::Options AppOptionsFor(Engine::SdlWindow& window) {
    Engine::App::Options ao;
    ao.renderer = &window.Renderer();
    ao.windowWidth = window.PixelWidth();
    ao.windowHeight = window.PixelHeight();
    return ao;
}

}  // namespace TestFiles
