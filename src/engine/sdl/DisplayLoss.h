#pragma once
// The display going away under a running game (the X server ends: a logout, a crash of the server).
//
// Xlib treats a broken display connection as fatal: it calls its I/O error handler and then exit(). The
// exit handlers that SDL registered then wait for ever for an answer on the dead connection, so the game
// would hang with a core busy. EndPromptlyWhenTheDisplayGoesAway replaces that handler: it logs the loss,
// runs `lastWords` once (save what can be saved; it must not draw or touch the window) and ends the
// process at once with kDisplayLostExitCode, without the exit handlers. It does nothing when the window
// is not on an X11 display.
#include <functional>

namespace Engine {

inline constexpr int kDisplayLostExitCode = 3;

// True when the handler was installed (the video driver is X11).
bool EndPromptlyWhenTheDisplayGoesAway(std::function<void()> lastWords);

}  // namespace Engine
