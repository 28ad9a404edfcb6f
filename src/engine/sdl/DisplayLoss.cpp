#include "engine/sdl/DisplayLoss.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "platform/Log.h"

namespace Engine {
namespace {

// Xlib's types, spelled out so that the engine does not need its headers: the display is opaque here.
using XIOErrorHandler = int (*)(void* display);
using SetIOErrorHandler = XIOErrorHandler (*)(XIOErrorHandler handler);

std::function<void()>& LastWords() {
    static std::function<void()> words;
    return words;
}

int OnDisplayLost(void* /*display*/) {
    static bool once = false;
    if (!once) {
        once = true;
        const char* line = "The connection to the display was lost: saving and quitting";
        std::fprintf(stderr, "spades: %s\n", line);
        Platform::LogError("Window", line);
        if (auto& words = LastWords()) {
            try {
                words();
            } catch (const std::exception& e) {
                Platform::LogError("Window",
                                   std::string("Saving after the display was lost failed: ") + e.what());
            } catch (...) {
                Platform::LogError("Window", "Saving after the display was lost failed");
            }
        }
        std::fflush(nullptr);
    }
    // The exit handlers would wait on the dead connection: leave now.
    _exit(kDisplayLostExitCode);
}

}  // namespace

bool EndPromptlyWhenTheDisplayGoesAway(std::function<void()> lastWords) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return false;
    // libX11 is already loaded by SDL's X11 driver; ask it for its handler setter.
    auto set = reinterpret_cast<SetIOErrorHandler>(dlsym(RTLD_DEFAULT, "XSetIOErrorHandler"));
    if (set == nullptr) {
        Platform::LogWarn("Window",
                          "The X11 I/O error handler cannot be set: a lost display may hang the game");
        return false;
    }
    LastWords() = std::move(lastWords);
    set(&OnDisplayLost);
    return true;
}

}  // namespace Engine
