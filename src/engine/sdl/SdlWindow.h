#pragma once
// The game window and its event pump.
//
// SdlWindow opens the SDL window (portrait, resizable, high-DPI aware) with an SDL renderer, and is the
// app's EventSource: it turns SDL events into InputEvents in scene units.
//   - Mouse (left button) and one touch: pointer press / drag / release. Only the first finger down is
//     tracked until it lifts; touches SDL mirrors as mouse events are taken once, as touches. Mouse moves
//     without a held button are not reported (nothing in the game hovers, and the idle loop stays asleep).
//   - Escape and AC_BACK (the phone's back key): Back, once per press (key repeats are dropped).
//   - Focus gained / lost; Pause on minimise and when the app goes to the background, resume when it is
//     restored or back in the foreground; Quit on closing the window or when the system terminates the app.
//   - Resize (the drawable size in pixels) and Expose.
// Pointer positions are window points scaled to drawable pixels, then mapped through the app's viewport.
#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Renderer.h"
#include "engine/sdl/SdlRenderer.h"

namespace Engine {

// Starts SDL's video and events once for the run (SDL_Quit at exit). Returns false with the reason.
// `videoDriver` picks a driver ("offscreen" for windows that are never shown); empty = SDL's choice.
bool StartSdlVideo(const std::string& videoDriver, std::string* error = nullptr);
// Settings for the accelerated renderers made after it (SdlWindow::Create calls it): SDL's OpenGL renderer
// draws with the fixed-function pipeline rather than its own shader programs. Both give each pixel as the
// texel times the vertex colour, but the programs are all compiled when the renderer starts: with Mesa's
// software GL that keeps about 18 MB of heap for the whole run. (SDL_RENDER_OPENGL_SHADERS=1 in the
// environment still asks for them.)
void PrepareAcceleratedRenderer();

// Loads the OpenGL libraries and Mesa's driver on a helper thread, which the accelerated renderer's
// creation would otherwise load on the calling thread (on Mesa tens of milliseconds of loading and
// relocating the driver and LLVM). Call it at the start of a run that opens an accelerated window on X11,
// before StartSdlVideo; the window's creation then finds them loaded. Nothing is loaded when there is no
// X display or the player chose the GL library or the driver's folder (SDL_VIDEO_GL_DRIVER,
// LIBGL_DRIVERS_PATH); what the renderer did not take is unloaded once it exists.
void LoadGlDriverAhead();

// The file descriptor of the X11 display connection of a window; -1 when it is not an X11 window.
int X11ConnectionFd(SDL_Window* window);

class SdlWindow final : public EventSource {
  public:
    struct Options {
        std::string title = "Spades";
        int width = 540;  // window points; 9:20 portrait
        int height = 1200;
        bool resizable = true;
        bool highDpi = true;
        bool hidden = false;
        bool software = false;  // SDL's software renderer instead of the accelerated one
        bool vsync = true;
    };

    static std::unique_ptr<SdlWindow> Create(const Options& options, std::string* error = nullptr);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* Native() const { return window_; }
    SdlRenderer& Renderer() { return *renderer_; }
    // The drawable size in pixels (larger than the window size on high-DPI displays).
    int PixelWidth() const;
    int PixelHeight() const;
    // The area not covered by notches and rounded corners, in pixels (the whole window on the desktop).
    std::optional<RectI> SafeArea() const { return std::nullopt; }
    std::string RendererName() const;

    // EventSource
    void Poll(std::vector<InputEvent>& out, const Viewport& viewport) override;
    bool Wait(double timeoutSeconds) override;
    void Wake() override;
    int RefreshRate() const override;

    // Turns one SDL event into input events (public for tests, which push synthetic events).
    void Translate(const SDL_Event& event, std::vector<InputEvent>& out, const Viewport& viewport);

  private:
    SdlWindow() = default;
    void OpenWaiting();
    Vec2 ToScene(float windowX, float windowY, const Viewport& viewport) const;
    Vec2 FingerToScene(float nx, float ny, const Viewport& viewport) const;
    InputEvent ResizeEvent() const;

    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    bool mouseDown_ = false;
    std::optional<SDL_FingerID> finger_;
    SDL_TouchID touch_ = 0;
    bool paused_ = false;
    int displayFd_ = -1;                          // the X11 display connection, when the wait uses it
    int wakeFd_ = -1;                             // written by Wake
    Uint32 wakeEvent_ = static_cast<Uint32>(-1);  // pushed by Wake where SDL's own wait is used
};

}  // namespace Engine
