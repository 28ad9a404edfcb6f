// Kept apart: the X11 headers define names (Expose, None, ...) that clash with the engine's own.
// clang-format off
#include "engine/sdl/SdlWindow.h"  // first: declared before the X11 macros exist
#include <SDL_syswm.h>
// clang-format on

namespace Engine {

int X11ConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return -1;
}

}  // namespace Engine
