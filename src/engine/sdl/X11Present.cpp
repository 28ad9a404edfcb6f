// Kept apart: the X11 headers define names (Expose, None, ...) that clash with the engine's own.
// clang-format off
#include "engine/sdl/X11Present.h"  // first: declared before the X11 macros exist
#include <SDL_syswm.h>
// clang-format on

namespace Engine {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
using CopySubBuffer = void (*)(Display*, unsigned long, int, int, int, int);

struct X11Target {
    Display* display = nullptr;
    unsigned long drawable = 0;
    CopySubBuffer copy = nullptr;
};

bool Find(SDL_Window* window, X11Target& out) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr)
        return false;
    out.display = info.info.x11.display;
    out.drawable = info.info.x11.window;
    out.copy = reinterpret_cast<CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    return out.copy != nullptr;
}

// Whether the display's GLX offers the copy (GL hands out an entry point for any name).
bool Offered(const X11Target& target) {
    using QueryExtensions = const char* (*)(Display*, int);
    auto query = reinterpret_cast<QueryExtensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    const char* names = query ? query(target.display, DefaultScreen(target.display)) : nullptr;
    if (!names) return false;
    return SDL_strstr(names, "GLX_MESA_copy_sub_buffer") != nullptr;
}
#endif

}  // namespace

bool X11CanPresentParts(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    X11Target target;
    return Find(window, target) && Offered(target);
#else
    (void)window;
    return false;
#endif
}

bool X11PresentParts(SDL_Window* window, const SDL_Rect* rects, int count) {
#if defined(SDL_VIDEO_DRIVER_X11)
    X11Target target;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (!Find(window, target) || h <= 0) return false;
    // (GL counts rows from the bottom.)
    for (int i = 0; i < count; ++i)
        target.copy(target.display, target.drawable, rects[i].x, h - rects[i].y - rects[i].h, rects[i].w,
                    rects[i].h);
    return true;
#else
    (void)window, (void)rects, (void)count;
    return false;
#endif
}

}  // namespace Engine
