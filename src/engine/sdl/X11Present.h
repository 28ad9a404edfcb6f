#pragma once
// Presenting part of a window's picture on X11 with Mesa's software GL, whose back buffer stays as it was
// after presenting: only the given rectangles of it are copied to the window (GLX_MESA_copy_sub_buffer).
#include <SDL.h>

namespace Engine {

// Whether the window's GL drawable can be presented in parts (an X11 window whose GL offers the copy).
bool X11CanPresentParts(SDL_Window* window);
// Copies the rectangles (window pixels, y down, inside the window) of the back buffer to the window. False
// when it cannot (then nothing was copied).
bool X11PresentParts(SDL_Window* window, const SDL_Rect* rects, int count);

}  // namespace Engine
