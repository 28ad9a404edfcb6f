// The window's event pump on SDL's offscreen video driver: SDL events in, scene-unit input events out.
#include "engine/sdl/SdlWindow.h"

#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/render/Image.h"

using namespace Engine;

namespace {

// Gives a test its own 270x600 software window and a viewport fitted to it. The scene measures
// 1080x2400, so a pixel spans four units, and y is turned over because SDL counts rows downwards.
// Most tests hand events straight to Translate through Feed; those about waiting and the app go
// through SDL's queue instead.
class SdlWindowTest : public ::testing::Test {
  protected:
    // SDL video is started once for the suite, before SetUp creates a window on it.
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(StartSdlVideo("offscreen", &error)) << error;
    }
    void SetUp() override {
        SdlWindow::Options o;
        o.width = 270;
        o.height = 600;
        o.software = true;
        o.vsync = false;
        std::string error;
        window = SdlWindow::Create(o, &error);
        ASSERT_TRUE(window) << error;
        viewport = Viewport::Fit(window->PixelWidth(), window->PixelHeight());
    }
    // Events pass through the same window in order, so what Translate remembers, such as the
    // finger being tracked or the paused state, carries from one event to the next and into later
    // Feed calls of the same test.
    std::vector<InputEvent> Feed(std::initializer_list<SDL_Event> events) {
        std::vector<InputEvent> out;
        for (const auto& e : events) window->Translate(e, out, viewport);
        return out;
    }
    // SDL_Event is a union, so the coordinates must go into the member that matches the type:
    // motion for moves, button for presses and releases.
    static SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.which = which;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.which = which;
            e.button.button = button;
        }
        return e;
    }
    // SDL gives touch positions as fractions of the window from 0 to 1, measured from the top
    // left, not as pixels.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event Key(SDL_Keycode key, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.repeat = repeat;
        return e;
    }
    static SDL_Event Window(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }
    static SDL_Event Plain(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    }
    std::unique_ptr<SdlWindow> window;
    Viewport viewport;
};

// Reduces events to their types so that one comparison checks both count and order. The tests
// assert on it before indexing, since a short list would otherwise be read past its end.
std::vector<InputEventType> Types(const std::vector<InputEvent>& events) {
    std::vector<InputEventType> t;
    for (const auto& e : events) t.push_back(e.type);
    return t;
}

}  // namespace

TEST_F(SdlWindowTest, MousePressDragReleaseInSceneUnits) {
    ASSERT_EQ(window->PixelWidth(), 270);
    // Hover is not reported; the press, drags and release are, in scene units (4 per pixel, y up).
    auto events = Feed({Mouse(SDL_MOUSEMOTION, 10, 10), Mouse(SDL_MOUSEBUTTONDOWN, 135, 300),
                        Mouse(SDL_MOUSEMOTION, 140, 290), Mouse(SDL_MOUSEBUTTONUP, 150, 0),
                        Mouse(SDL_MOUSEMOTION, 20, 20)});
    ASSERT_EQ(Types(events), (std::vector{InputEventType::PointerDown, InputEventType::PointerMove,
                                          InputEventType::PointerUp}));
    // Pixel (135, 300) becomes x = 135 * 4 = 540 and y = (600 - 300) * 4 = 1200.
    EXPECT_EQ(events[0].position, (Vec2{540, 1200}));
    EXPECT_EQ(events[1].position, (Vec2{560, 1240}));
    // Row 0 is the top edge of the window, which is the largest scene y, 600 * 4 = 2400.
    EXPECT_EQ(events[2].position, (Vec2{600, 2400}));
    // Right button, and mouse events SDL makes up from touches, are not the pointer.
    EXPECT_TRUE(Feed({Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, 0, SDL_BUTTON_RIGHT),
                      Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_TOUCH_MOUSEID)})
                    .empty());
}

TEST_F(SdlWindowTest, OnlyTheFirstTouchIsTracked) {
    // Finger 7 holds the pointer from its press to its release. In between, finger 8 and the mouse
    // press yield nothing, so seven events come out as three.
    auto events = Feed({Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f),
                        Mouse(SDL_MOUSEBUTTONDOWN, 5, 5), Finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f),
                        Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f), Finger(SDL_FINGERUP, 8, 0.2f, 0.2f),
                        Finger(SDL_FINGERUP, 7, 1.0f, 1.0f)});
    ASSERT_EQ(Types(events), (std::vector{InputEventType::PointerDown, InputEventType::PointerMove,
                                          InputEventType::PointerUp}));
    // The fractions scale to the scene: x = 0.5 * 1080 = 540 and y = (1 - 0.25) * 2400 = 1800.
    EXPECT_EQ(events[0].position, (Vec2{540, 1800}));
    EXPECT_EQ(events[1].position, (Vec2{540, 1200}));
    EXPECT_EQ(events[2].position, (Vec2{1080, 0}));
    // Once lifted, the next finger is the pointer.
    EXPECT_EQ(Types(Feed({Finger(SDL_FINGERDOWN, 8, 0.5f, 0.5f)})),
              (std::vector{InputEventType::PointerDown}));
}

TEST_F(SdlWindowTest, BackKeyFocusPauseAndQuit) {
    using T = InputEventType;
    // Escape and the system back key both mean Back. The repeat of a held Escape is dropped, so
    // one long press does not go back several times, and the letter key gives no event here.
    EXPECT_EQ(Types(Feed({Key(SDLK_ESCAPE), Key(SDLK_ESCAPE, true), Key(SDLK_AC_BACK), Key(SDLK_a)})),
              (std::vector{T::Back, T::Back}));
    // Nine events go in and nine come out, but not one for one: the background notice after
    // minimising adds nothing because the window is already paused, while restoring yields both
    // the end of the pause and a Resize.
    auto events = Feed({Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_MINIMIZED),
                        Plain(SDL_APP_WILLENTERBACKGROUND), Window(SDL_WINDOWEVENT_RESTORED),
                        Window(SDL_WINDOWEVENT_FOCUS_GAINED), Plain(SDL_APP_WILLENTERBACKGROUND),
                        Plain(SDL_APP_DIDENTERFOREGROUND), Window(SDL_WINDOWEVENT_CLOSE), Plain(SDL_QUIT)});
    ASSERT_EQ(Types(events), (std::vector{T::Focus, T::Pause, T::Pause, T::Resize, T::Focus, T::Pause,
                                          T::Pause, T::Quit, T::Quit}));
    EXPECT_FALSE(events[0].value);
    EXPECT_TRUE(events[1].value);   // minimised: paused (the background notice that follows is no news)
    EXPECT_FALSE(events[2].value);  // restored
    EXPECT_EQ(events[3].windowWidth, 270);
    EXPECT_EQ(events[3].windowHeight, 600);
    EXPECT_TRUE(events[4].value);
    // This second background notice does count, because the restore ended the earlier pause.
    EXPECT_TRUE(events[5].value);
    EXPECT_FALSE(events[6].value);
}

TEST_F(SdlWindowTest, WaitWakesForAnEvent) {
    // The SDL queue belongs to the process, not to the window. Events left from creating the
    // window or from an earlier test would wake the first Wait and make it return true.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_FALSE(window->Wait(0.01));
    SDL_Event user = Plain(SDL_USEREVENT);
    SDL_PushEvent(&user);
    EXPECT_TRUE(window->Wait(1.0));
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(SdlWindowTest, AClickThroughTheQueueReachesTheButton) {
    App::Options o;
    // The app gets plain pointers to the renderer and the event source, both belonging to the
    // fixture's window, which outlives the local app.
    o.renderer = &window->Renderer();
    o.events = window.get();
    o.windowWidth = window->PixelWidth();
    o.windowHeight = window->PixelHeight();
    App app(std::move(o));
    Node& button = app.Root().CreateChild("Button");
    button.size = {200, 200};
    // Anchored at the middle of the scene, the 200x200 button lies around (540, 1200), which is
    // pixel (135, 300).
    button.anchorMin = button.anchorMax = {0.5f, 0.5f};
    button.Image().color = Color::White();
    int clicks = 0;
    bool backSeen = false;
    button.Button().onClick = [&] { ++clicks; };
    app.AddEventListener([&](const InputEvent& e) { backSeen |= e.type == InputEventType::Back; });
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // SDL_PushEvent copies the event into the queue, so the address of the loop variable is
    // enough. The release is one pixel off the press, (544, 1196) in the scene, and still counts
    // as a click.
    for (SDL_Event e :
         {Mouse(SDL_MOUSEBUTTONDOWN, 135, 300), Mouse(SDL_MOUSEBUTTONUP, 136, 301), Key(SDLK_ESCAPE)})
        SDL_PushEvent(&e);
    // One step has to take the press, the release and the key from the queue.
    app.Step(1.0 / 120);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(backSeen);
    // A press outside the button does not click it.
    for (SDL_Event e : {Mouse(SDL_MOUSEBUTTONDOWN, 10, 10), Mouse(SDL_MOUSEBUTTONUP, 10, 10)})
        SDL_PushEvent(&e);
    app.Step(1.0 / 120);
    EXPECT_EQ(clicks, 1);
}

TEST_F(SdlWindowTest, SoftwareWindowFillsTurnedQuadsInItsOwnPicture) {
    SdlRenderer& r = window->Renderer();
    r.BeginFrame(viewport, Color::Black());
    QuadCommand q;
    q.color = Color{0, 1, 0, 1};
    // A diamond with its centre at (135, 300) and its points 50 pixels away.
    q.corners[0] = {135, 250};
    q.corners[1] = {185, 300};
    q.corners[2] = {135, 350};
    q.corners[3] = {85, 300};
    r.DrawQuad(q);
    // The capture is requested before EndFrame, and the picture is collected after it.
    r.CaptureNextFrame();
    r.EndFrame();
    auto picture = r.TakeCapture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(r.Stats().turnedDraws, 1);
    // Pixel (90, 255) is inside the diamond's bounding box but outside the diamond: 45 + 45 = 90
    // is more than 50. Filling the box instead of the turned shape would paint it green.
    const Rgba centre = PixelAt(picture.get(), 135, 300), corner = PixelAt(picture.get(), 90, 255);
    EXPECT_GT(centre.g, 240);
    EXPECT_LT(centre.r, 10);
    EXPECT_LT(corner.g, 10);
}
