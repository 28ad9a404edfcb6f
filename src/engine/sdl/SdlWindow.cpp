#include "engine/sdl/SdlWindow.h"

#include <dlfcn.h>
#include <link.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <mutex>
#include <vector>

#include "platform/Log.h"

namespace Engine {

namespace {
// The libraries LoadGlDriverAhead opened; each handle is let go once the renderer exists.
std::future<std::vector<void*>>& GlAhead() {
    static std::future<std::vector<void*>> ahead;
    return ahead;
}

std::vector<void*> LoadGlLibraries() {
    std::vector<void*> handles;
    // The library SDL opens for OpenGL on X11, the same way; the dispatch library finds Mesa's GLX
    // through the display, which is Mesa's on X servers without a vendor library of their own.
    if (void* gl = ::dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL)) handles.push_back(gl);
    void* glx = ::dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!glx) return handles;
    handles.push_back(glx);
    // Mesa's drivers are one file under several names in the dri folder beside its GLX library; the
    // software one is always there. Mesa opens it the same way.
    char origin[4096] = {};
    if (::dlinfo(glx, RTLD_DI_ORIGIN, origin) != 0 || origin[0] == '\0') return handles;
    const std::string driver = std::string(origin) + "/dri/swrast_dri.so";
    if (void* dri = ::dlopen(driver.c_str(), RTLD_NOW | RTLD_GLOBAL)) handles.push_back(dri);
    return handles;
}

// Waits for the libraries loaded ahead and lets go of them: those the renderer uses stay loaded.
void ReleaseGlAhead() {
    auto& ahead = GlAhead();
    if (!ahead.valid()) return;
    for (void* handle : ahead.get()) ::dlclose(handle);
}
}  // namespace

void LoadGlDriverAhead() {
    auto& ahead = GlAhead();
    if (ahead.valid() || SDL_WasInit(SDL_INIT_VIDEO) != 0) return;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || std::getenv("SDL_VIDEO_GL_DRIVER") || std::getenv("LIBGL_DRIVERS_PATH"))
        return;
    if (const char* driver = std::getenv("SDL_VIDEODRIVER"); driver && std::string(driver) != "x11") return;
    ahead = std::async(std::launch::async, LoadGlLibraries);
}

bool StartSdlVideo(const std::string& videoDriver, std::string* error) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
    if (!videoDriver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDriver.c_str());
    // A window that is never shown draws in memory only: no GPU texture behind its picture, so software
    // drawing (screenshots, tests) needs no GL driver at all.
    if (videoDriver == "offscreen") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // One pointer: touches are delivered as touches, never also as mouse events we would count twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The screen stays on while the game runs.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // The game reads no typed text (keys only: back), so X11's input method needs no compose table: reading
    // and parsing the locale's one is 25-40 ms of the start. Unless the player names one, it reads an
    // empty one while the video starts (the only time SDL opens the input method).
    const bool composeNamed = std::getenv("XCOMPOSEFILE") != nullptr;
    if (!composeNamed && videoDriver != "offscreen") ::setenv("XCOMPOSEFILE", "/dev/null", 0);
    const int started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (!composeNamed) ::unsetenv("XCOMPOSEFILE");
    if (started != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(SDL_Quit); });
    return true;
}

void PrepareAcceleratedRenderer() {
    SDL_SetHint(SDL_HINT_RENDER_OPENGL_SHADERS, "0");
}

std::unique_ptr<SdlWindow> SdlWindow::Create(const Options& options, std::string* error) {
    if (!StartSdlVideo({}, error)) return nullptr;
    Uint32 flags = 0;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    std::unique_ptr<SdlWindow> w(new SdlWindow());  // private constructor
    // Everything is drawn flat in painter's order, so the accelerated window needs no depth buffer (the
    // driver would keep a window-sized one for nothing).
    if (!options.software) SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    if (w->window_ == nullptr) {
        if (error) *error = SDL_GetError();
        ReleaseGlAhead();
        return nullptr;
    }
    SDL_Renderer* r = nullptr;
    if (!options.software) {
        PrepareAcceleratedRenderer();
        Uint32 rflags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        r = SDL_CreateRenderer(w->window_, -1, rflags);
        if (r == nullptr)
            Platform::LogWarn("Window",
                              std::string("No accelerated renderer, drawing in software: ") + SDL_GetError());
    }
    ReleaseGlAhead();
    if (r == nullptr) {
        // The software renderer draws into the window's own picture. Left to itself, SDL on Linux first
        // opens a throw-away OpenGL window to see whether a GPU could show that picture faster (about a
        // hundred milliseconds of loading and compiling the GL driver at start), and keeps the plain
        // picture anyway unless the GPU is one of two vendors': the plain picture is asked for at once.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        r = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (r == nullptr) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    w->renderer_ = std::make_unique<SdlRenderer>(r, true);
    SDL_StopTextInput();  // no on-screen keyboard unless a text field asks for one
    w->OpenWaiting();
    return w;
}

SdlWindow::~SdlWindow() {
    renderer_.reset();
    if (window_) SDL_DestroyWindow(window_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void SdlWindow::OpenWaiting() {
    wakeEvent_ = SDL_RegisterEvents(1);
    // SDL's own wait polls every millisecond on some systems (a few per cent of a core while the game
    // waits for the player). On X11 the loop sleeps in poll() on the display connection instead.
    displayFd_ = X11ConnectionFd(window_);
    if (displayFd_ >= 0) {
        wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wakeFd_ < 0) displayFd_ = -1;
    }
}

void SdlWindow::Wake() {
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    } else if (wakeEvent_ != static_cast<Uint32>(-1)) {
        SDL_Event e{};
        e.type = wakeEvent_;
        SDL_PushEvent(&e);  // thread-safe; ends SDL's wait, ignored by Poll
    }
}

int SdlWindow::PixelWidth() const {
    int w = 0, h = 0;
    if (renderer_) renderer_->OutputSize(w, h);
    return w;
}

int SdlWindow::PixelHeight() const {
    int w = 0, h = 0;
    if (renderer_) renderer_->OutputSize(w, h);
    return h;
}

std::string SdlWindow::RendererName() const {
    SDL_RendererInfo info{};
    if (renderer_ && SDL_GetRendererInfo(renderer_->Native(), &info) == 0 && info.name) return info.name;
    return "unknown";
}

int SdlWindow::RefreshRate() const {
    const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

Vec2 SdlWindow::ToScene(float windowX, float windowY, const Viewport& viewport) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const float sx = ww > 0 ? static_cast<float>(PixelWidth()) / ww : 1.0f;
    const float sy = wh > 0 ? static_cast<float>(PixelHeight()) / wh : 1.0f;
    return viewport.WindowToScene({windowX * sx, windowY * sy});
}

Vec2 SdlWindow::FingerToScene(float nx, float ny, const Viewport& viewport) const {
    return viewport.WindowToScene({nx * PixelWidth(), ny * PixelHeight()});
}

InputEvent SdlWindow::ResizeEvent() const {
    InputEvent e;
    e.type = InputEventType::Resize;
    e.windowWidth = PixelWidth();
    e.windowHeight = PixelHeight();
    e.safeArea = SafeArea().value_or(RectI{0, 0, e.windowWidth, e.windowHeight});
    return e;
}

void SdlWindow::Translate(const SDL_Event& ev, std::vector<InputEvent>& out, const Viewport& viewport) {
    switch (ev.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT || finger_) break;
            mouseDown_ = true;
            out.push_back(InputEvent::Down(ToScene(ev.button.x, ev.button.y, viewport)));
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            out.push_back(InputEvent::Move(ToScene(ev.motion.x, ev.motion.y, viewport)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT || !mouseDown_)
                break;
            mouseDown_ = false;
            out.push_back(InputEvent::Up(ToScene(ev.button.x, ev.button.y, viewport)));
            break;
        case SDL_FINGERDOWN:
            if (finger_ || mouseDown_) break;  // single touch: later fingers are ignored
            finger_ = ev.tfinger.fingerId;
            touch_ = ev.tfinger.touchId;
            out.push_back(InputEvent::Down(FingerToScene(ev.tfinger.x, ev.tfinger.y, viewport)));
            break;
        case SDL_FINGERMOTION:
            if (!finger_ || *finger_ != ev.tfinger.fingerId || touch_ != ev.tfinger.touchId) break;
            out.push_back(InputEvent::Move(FingerToScene(ev.tfinger.x, ev.tfinger.y, viewport)));
            break;
        case SDL_FINGERUP:
            if (!finger_ || *finger_ != ev.tfinger.fingerId || touch_ != ev.tfinger.touchId) break;
            finger_.reset();
            out.push_back(InputEvent::Up(FingerToScene(ev.tfinger.x, ev.tfinger.y, viewport)));
            break;
        case SDL_KEYDOWN:
            if (ev.key.repeat) break;
            if (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK ||
                ev.key.keysym.scancode == SDL_SCANCODE_AC_BACK)
                out.push_back(InputEvent::Back());
            break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    out.push_back(InputEvent::Focus(true));
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    out.push_back(InputEvent::Focus(false));
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    if (!paused_) out.push_back(InputEvent::Pause(true));
                    paused_ = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    if (paused_) out.push_back(InputEvent::Pause(false));
                    paused_ = false;
                    out.push_back(ResizeEvent());
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    out.push_back(ResizeEvent());
                    break;
                case SDL_WINDOWEVENT_EXPOSED: {
                    InputEvent e;
                    e.type = InputEventType::Expose;
                    out.push_back(e);
                    break;
                }
                case SDL_WINDOWEVENT_CLOSE:
                    out.push_back(InputEvent::Quit());
                    break;
                default:
                    break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            if (!paused_) out.push_back(InputEvent::Pause(true));
            paused_ = true;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            if (paused_) out.push_back(InputEvent::Pause(false));
            paused_ = false;
            break;
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            out.push_back(InputEvent::Quit());
            break;
        default:
            break;
    }
}

void SdlWindow::Poll(std::vector<InputEvent>& out, const Viewport& viewport) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) Translate(ev, out, viewport);
}

bool SdlWindow::Wait(double timeoutSeconds) {
    auto toMs = [](double s) { return s <= 0 ? 0 : static_cast<int>(std::ceil(s * 1000.0)); };
    if (displayFd_ < 0) return SDL_WaitEventTimeout(nullptr, toMs(timeoutSeconds)) == 1;
    auto pending = [this] {
        SDL_PumpEvents();
        // Moves without a held button are not reported: they need not wake the loop.
        if (!mouseDown_) SDL_FlushEvent(SDL_MOUSEMOTION);
        return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
    };
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<double>(std::max(0.0, timeoutSeconds));
    while (true) {
        if (pending()) return true;
        const double left = std::chrono::duration<double>(end - Clock::now()).count();
        if (left <= 0) return false;
        // In slices, so that events another reader of the connection took in are seen soon anyway.
        pollfd fds[2] = {{displayFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        ::poll(fds, 2, std::min(toMs(left), 250));
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
            return true;
        }
    }
}

}  // namespace Engine
