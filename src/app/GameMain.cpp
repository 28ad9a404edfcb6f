// The `spades` executable's body: parses the command line, makes the window (or the headless or offscreen
// renderer) and the frame loop, composes the game on it (app/Composition.h) and runs.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/GameMain.h"

#include "app/Composition.h"
#include "content/ServerConfig.h"
#include "content/audio/AudioHelper.h"
#include "engine/App.h"
#include "engine/Clock.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/sdl/DisplayLoss.h"
#include "engine/sdl/Screenshot.h"
#include "engine/sdl/SdlWindow.h"
#include "platform/AudioDevice.h"
#include "platform/DataFolder.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/PlatformLog.h"
#include "platform/Random.h"
#include "play/PlayDriver.h"

namespace {

// The defaults stand for options that were not given: a negative quitAfter means no time limit,
// and an empty seed means none was asked for.
struct Options {
    bool headless = false;
    std::string screenshot;
    double after = 0;
    double quitAfter = -1;
    std::string dataDir;
    std::string contentServer;
    std::string adNetwork;
    std::optional<std::uint64_t> seed;
    bool autoplay = false;
    bool trace = false;
    int width = 540;
    int height = 1200;
};

// Set during static initialisation, before main runs, so the first-frame time also covers the
// command line and opening the window. The steady clock is unaffected by changes to the system
// time.
const auto gProcessStart = std::chrono::steady_clock::now();

double MillisecondsSinceStart() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gProcessStart)
        .count();
}

// Goes to stderr because --trace writes its JSON Lines on stdout, and the two must not mix.
void Report(const std::string& line) {
    std::fprintf(stderr, "spades: %s\n", line.c_str());
}

// How the play screens' match driver runs in every mode, set once before the game starts.
void ConfigureDriver(const Options& o) {
    Spades::Misc::DriverSettings settings;
    settings.autoplay = o.autoplay;
    settings.seed = o.seed;
    settings.trace = o.trace;
    Spades::Misc::SetDriverSettings(std::move(settings));
}

// The composed game on the engine app, started; null (and the reason on stderr) when it cannot start.
std::unique_ptr<Spades::ComposedGame> StartGame(Engine::App& app) {
    // Both composing and starting may throw. If Start() does, `game` is destroyed on the way to
    // the catch, which also undoes its registrations.
    try {
        auto game = Spades::ComposeGame(app, Spades::GameParts::Standard(app));
        game->Start();
        return game;
    } catch (const std::exception& e) {
        Report(e.what());
        return nullptr;
    }
}

// Modes without a window play no sound: a silent output keeps every clip's length.
void UseSilentAudio() {
    // Called before StartGame, so that the silent output is in place before the game can ask for
    // sound.
    Quillmere::Helpers::AudioHelper::UseDevice(Quillmere::Helpers::MakeSilentDevice());
}

// Renders through SDL's offscreen video driver with the software renderer, after `after` seconds of game
// time on a manual clock, and writes the picture.
int RunScreenshot(const Options& o) {
    // Video must be started before the window is created. Each failure reports its reason and
    // returns 1.
    std::string error;
    if (!Engine::StartSdlVideo("offscreen", &error)) {
        Report("no offscreen video: " + error);
        return 1;
    }
    Engine::SdlWindow::Options wo;
    wo.width = o.width;
    wo.height = o.height;
    // No display sets the pace here and game time comes from the manual clock, so waiting for
    // vsync would serve nothing.
    wo.software = true;
    wo.vsync = false;
    wo.highDpi = false;
    auto window = Engine::SdlWindow::Create(wo, &error);
    if (!window) {
        Report("cannot open the offscreen window: " + error);
        return 1;
    }
    Engine::App::Options ao;
    ao.renderer = &window->Renderer();
    ao.windowWidth = window->PixelWidth();
    ao.windowHeight = window->PixelHeight();
    // Declared after the window and before the game. Locals are destroyed in reverse order, so the
    // game goes first, then the engine app, then the window whose renderer the app uses.
    Engine::App app(std::move(ao));
    UseSilentAudio();
    auto game = StartGame(app);
    if (!game) return 1;
    // Runs one frame without advancing time, so with --after 0 there is still a drawn screen to
    // write.
    app.Step(0);
    if (o.after > 0) app.RunFor(o.after);
    const bool written = Engine::WriteScreenshot(app, window->Renderer(), o.screenshot, &error);
    // Runs after the picture is taken, so that exit steps cannot change it, and before the result
    // is checked, so that they also happen when writing fails.
    game->Root().Quitting();
    if (!written) {
        Report("cannot write " + o.screenshot + ": " + error);
        return 1;
    }
    // ao was moved from, but its width and height are plain numbers, which a move only copies.
    Report("screenshot " + o.screenshot + " after " + std::to_string(o.after) + " s (" +
           std::to_string(ao.windowWidth) + "x" + std::to_string(ao.windowHeight) + ")");
    return 0;
}

// No window: the headless renderer on a manual clock, frames as fast as they go.
int RunHeadless(const Options& o) {
    Engine::HeadlessRenderer renderer;
    renderer.SetKeepCommands(false);
    Engine::App::Options ao;
    ao.renderer = &renderer;
    // A fixed size, so --width and --height have no effect in this mode. It is twice the default
    // window of 540 by 1200 and has the same shape.
    ao.windowWidth = 1080;
    ao.windowHeight = 2400;
    Engine::App app(std::move(ao));
    UseSilentAudio();
    auto game = StartGame(app);
    if (!game) return 1;
    int code = 0;
    // --quit-after caps the match when given; otherwise the limit is 6 * 3600 = 21600 seconds. A
    // nonzero result becomes the exit status of the process.
    if (o.autoplay) {
        // One whole match through the real driver and screens, as fast as the frames go.
        const double limit = o.quitAfter >= 0 ? o.quitAfter : 6 * 3600.0;
        code = Spades::Misc::RunAutoplayOnScreen(app, Spades::Misc::GetDriverSettings(), limit);
        if (code != 0) Report("autoplay: the match did not end within the time limit");
    } else {
        // Each frame advances the manual clock by one frame's worth of time; at 60 frames per
        // second that is 1/60, about 0.0167 s, however long the frame really took.
        const double step = 1.0 / app.TargetFrameRate();
        // The small tolerance absorbs rounding in the summed steps: sixty steps of 1/60 may add up
        // to slightly less than 1, and --quit-after 1 would then run a frame too many. Without
        // --quit-after the loop ends only on a quit request.
        while (!app.QuitRequested() && (o.quitAfter < 0 || app.Time().unscaledTime < o.quitAfter - 1e-9))
            app.Step(app.FramesRun() == 0 ? 0 : step);
    }
    game->Root().Quitting();
    Report("headless: " + std::to_string(app.FramesRun()) + " frames, " +
           std::to_string(app.FramesRendered()) + " drawn, " + std::to_string(app.Time().unscaledTime) +
           " s of game time");
    return code;
}

int RunWindow(const Options& o) {
    Engine::LoadGlDriverAhead();  // the window's renderer is the accelerated one
    // Only the windowed mode starts this work ahead. It includes opening the sound output, whereas
    // the other two modes select the silent device instead.
    Spades::BeginStartupWork();
    std::string error;
    Engine::SdlWindow::Options wo;
    wo.width = o.width;
    wo.height = o.height;
    auto window = Engine::SdlWindow::Create(wo, &error);
    if (!window) {
        Report("cannot open the window: " + error + " (try --headless or --screenshot)");
        return 1;
    }
    Engine::App::Options ao;
    // The real clock ties game time to elapsed time; the other modes leave this unset and step a
    // manual clock themselves.
    ao.clock = std::make_unique<Engine::RealClock>();
    ao.renderer = &window->Renderer();
    ao.events = window.get();
    ao.windowWidth = window->PixelWidth();
    ao.windowHeight = window->PixelHeight();
    ao.safeArea = window->SafeArea();
    Engine::App app(std::move(ao));
    Report("renderer " + window->RendererName() + ", display " + std::to_string(window->RefreshRate()) +
           " Hz, " + std::to_string(app.TargetFrameRate()) + " frames per second, drawable " +
           std::to_string(window->PixelWidth()) + "x" + std::to_string(window->PixelHeight()));
    auto game = StartGame(app);
    if (!game) return 1;
    // Hands over the exit steps for a lost display, when the call at the end of this function may
    // not be reached. Quitting acts once, so meeting it on both paths does no harm.
    Engine::EndPromptlyWhenTheDisplayGoesAway([&game] { game->Root().Quitting(); });
    // The first frame runs outside the loop so that its time since process start can be reported.
    app.RunFrame();
    Report("first frame after " + std::to_string(static_cast<int>(MillisecondsSinceStart())) + " ms");
    if (o.quitAfter >= 0) {
        // The limit counts from here, after the first frame, and not from the start of the
        // process.
        const double end = Engine::RealClock().Now() + o.quitAfter;
        app.AddFrameCallback([&app, end](const Engine::FrameTime& t) {
            // WakeAt takes game time, so the real time left is added to the frame's own time. With
            // a limit of 10 s, 4 s used and a frame time of 4.2, the wake time is 4.2 + 6 = 10.2.
            const double left = end - Engine::RealClock().Now();
            if (left <= 0) app.RequestQuit();
            app.WakeAt(t.unscaledTime + left);  // the idle loop comes back for it
        });
    }
    app.Run();
    game->Root().Quitting();
    return 0;
}

}  // namespace

// Parses the options, applies the process-wide settings and then hands over to one of three modes.
// The settings must come first because composing the game reads them. Returns 0 on success, 1 when
// a mode cannot start or finish, and 2 for a bad command line or environment value.
int Spades::GameMain(int argc, char** argv) {
    Options o;
    CLI::App cli{"Spades: partnership Spades for one player"};
    cli.add_flag("--headless", o.headless, "Run without a window, on a manual clock, as fast as frames go");
    cli.add_option("--screenshot", o.screenshot, "Write a PNG of the screen and exit (offscreen, software)");
    cli.add_option("--after", o.after, "Game seconds to run before the screenshot")
        ->check(CLI::NonNegativeNumber);
    // Refusing negative numbers keeps the default of -1 free to mean "not given".
    cli.add_option("--quit-after", o.quitAfter, "Quit after this many seconds")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--data-dir", o.dataDir, "The data folder (also SPADES_DATA_DIR)");
    cli.add_option(
           "--content-server", o.contentServer,
           "Base address of a content server (spades-content-server serve), e.g. http://127.0.0.1:8642")
        ->check([](const std::string& url) {
            // A CLI11 check returns an empty string to accept the value, or the error text to
            // refuse it.
            return Platform::IsOpenableUrl(url) ? std::string() : std::string("an http or https address");
        });
    cli.add_option("--ad-network", o.adNetwork,
                   "Base address of a house-ad network (spades-ad-network), e.g. http://127.0.0.1:8700 (also "
                   "SPADES_AD_NETWORK); without one the game shows no ads")
        ->check([](const std::string& url) {
            return Platform::IsOpenableUrl(url) ? std::string() : std::string("an http or https address");
        });
    cli.add_option("--seed", o.seed, "Seed of every random source, for a reproducible run");
    cli.add_flag("--autoplay", o.autoplay, "The computer advice plays your seat (a demo to watch)");
    cli.add_flag("--trace", o.trace, "Write the match as JSON Lines on stdout (with --headless --autoplay)");
    cli.add_option("--width", o.width, "Window width in points")->check(CLI::Range(90, 8192));
    cli.add_option("--height", o.height, "Window height in points")->check(CLI::Range(200, 8192));
    try {
        cli.parse(argc, argv);
    } catch (const CLI::Success& e) {
        // Success derives from ParseError, so it must be caught first; otherwise --help would be
        // reported as an error with status 2.
        return cli.exit(e);  // --help
    } catch (const CLI::ParseError& e) {
        // One plain line and the usual status of a bad command line.
        std::cerr << "spades: " << e.what() << " (see spades --help)" << std::endl;
        return 2;
    }

    // Must happen before RunWindow, whose start-up work opens the saved game's store at once.
    if (!o.dataDir.empty()) Platform::SetDataFolder(o.dataDir);
    if (!o.contentServer.empty()) Spades::ServerConfig::OverrideContentServer(o.contentServer);
    if (o.adNetwork.empty())
        if (const char* env = std::getenv("SPADES_AD_NETWORK"); env && *env) {
            // The option wins over the variable, and an empty variable counts as unset. The value
            // is checked again here because the command line's check sees only the option.
            if (!Platform::IsOpenableUrl(env)) {
                std::cerr << "spades: SPADES_AD_NETWORK: an http or https address, not \"" << env << "\""
                          << std::endl;
                return 2;
            }
            o.adNetwork = env;
        }
    // GameParts::Standard reads the network when it makes the ad service, so it has to be set
    // before any mode starts.
    Spades::GameAdService::SetNetwork(o.adNetwork);
    ConfigureDriver(o);
    // Installed before the version line is written, so that the capture includes it.
    Platform::InstallPlatformLogCapture(/*echo=*/true);
    Platform::WritePlatformLog(Platform::PlatformLogKind::Log, "Spades " + Platform::ApplicationVersion() +
                                                                   " on " + Platform::PlatformName());

    // --screenshot takes precedence when --headless is given as well.
    if (!o.screenshot.empty()) return RunScreenshot(o);
    if (o.headless) return RunHeadless(o);
    return RunWindow(o);
}
