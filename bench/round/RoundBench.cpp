// The frame report of the game: what a player feels, measured on the composed game.
//
//   round_bench [--repeat N] [--only round|startup|idle] [--renderer software|accelerated] [--idle-seconds S]
//               [--hashes FILE] [--check FILE] [--band-threads N]
//
// - round: one whole recorded round (start-up, the deal, the bids, all thirteen tricks, the result) on a
//   manual clock at 120 frames per second, seed fixed, the advice playing the human's seat; on the SDL
//   software renderer at 540x1200 and 1080x2400 and, when a display is there (DISPLAY, e.g. Xvfb), on the
//   accelerated renderer at 540x1200. Each frame's work is timed; p50 / p99 / max are over the frames of the
//   round whose picture changed (the ones a player sees), "over 33" counts every frame after the first. The
//   cpu columns are the same frames' processor time (every thread of the process): on a loaded machine the
//   wall times include the waits for a core, the processor times do not.
//   --hashes writes a hash of every software frame of the round (relative frame number and hash, from the
//   deal on) and --check compares them with such a file: the pictures must stay the same, pixel for pixel.
//   A child run by hand with --hashes hashes the accelerated frames too (read back from the window), and
//   with --save-dir D --save-frames 3,17,250 writes those frames there as PNG files to compare.
//   --band-threads N: the software renderer draws its regions' bands on N threads (1: all on the frame's
//   own; default: as many as it picks). A child run by hand takes --frames FILE too: one line a frame
//   (time, processor time, regions, drawings and, accelerated, the pixels filled; the heap after it) to
//   find the slow ones, and --stop-at F: the child ends at once after its frame F (from 0; -1: where the
//   table's heap is read, the startup child too), freeing nothing, so that under heaptrack the memory left
//   unfreed is what it held there (its RESULT line names the frame of the heap's peak: heap_peak_frame).
// - startup: the real loop on the real clock in a window: launch (the parent's fork) to the first frame
//   and to the first frame of the table, on a fresh data folder and resuming a saved match, and the
//   longest frame from the second frame until a second after the table. A child run by hand takes
//   --frames FILE: one line a frame (its work and where it went, the loading screen's step, the drawing).
// - idle: the real loop in a window, waiting for the human's card on the table: the share of one core the
//   whole process uses over `--idle-seconds` (30 by default).
// Every figure comes from its own process (fresh statics, fresh heap) and is the median of --repeat runs.
// Heap: bytes the allocator hands out (mallinfo2), the peak over the run and at its end.
// The machine may be shared: pin it (taskset -c N) and compare medians; the load is printed with them.
#include <SDL.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/App.h"
#include "app/Composition.h"
#include "app/screens/LoadingScene.h"
#include "content/LoaderHelper.h"
#include "content/audio/AudioHelper.h"
#include "engine/App.h"
#include "engine/Clock.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/render/Image.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/sdl/SdlWindow.h"
#include "platform/AudioDevice.h"
#include "platform/DataFolder.h"
#include "platform/Random.h"
#include "play/GamePlay.h"
#include "play/PlayDriver.h"
#include "play/dialogs/BidDialog.h"
#include "play/table/PlayScene.h"
#include "save/GameData.h"

namespace {

using namespace Spades;
namespace fs = std::filesystem;

constexpr std::uint64_t kSeed = 20261225;
constexpr double kFrame = 1.0 / 120;
constexpr double kResultShown = 3.0;  // game seconds of the round's result kept in the recording

double MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double HeapMb() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// Peak resident set of the process (VmHWM), in MB.
double PeakRssMb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// What the driver tells the recording.
struct Marks : Misc::GamePlayListener {
    bool started = false, resumed = false, dealt = false, scored = false;
    double scoredAt = 0;
    int plays = 0;
    void OnMatchStarted(Data::MatchFlow&) override { started = true; }
    void OnMatchResumed(Data::MatchFlow&) override { started = resumed = true; }
    void OnDealt(Data::MatchFlow&, const std::vector<int>&) override { dealt = true; }
    void OnPlay(Data::MatchFlow&, Data::Player&, int, int) override { ++plays; }
    void OnRoundScored(Data::MatchFlow&, Data::TeamRoundResult&) override {
        if (!scored) scoredAt = Engine::CurrentTime().time;
        scored = true;
    }
};

// The process-wide set-up the game binary makes before its first frame (as the spades binary does): an
// accelerated window's GL driver is loaded ahead first.
void PrepareGame(const std::string& dataDir, bool autoplay, Marks* marks, const std::string& renderer = {}) {
    if (renderer == "accelerated") Engine::LoadGlDriverAhead();
    Platform::SetDataFolder(dataDir);
    Quillmere::Helpers::LoaderHelper::SetPackagedRoot(std::string(SPADES_BINARY_DIR) + "/assets");
    Misc::DriverSettings settings;
    settings.autoplay = autoplay;
    settings.seed = kSeed;
    if (marks) settings.listeners.push_back(marks);
    Misc::SetDriverSettings(std::move(settings));
    Platform::SeedAllRandom(kSeed);
    BeginStartupWork();  // as the game binary does before it opens its window
}

std::uint64_t HashSurface(SDL_Surface* s) {
    std::uint64_t h = 1469598103934665603ull;
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row =
            static_cast<const unsigned char*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch;
        for (int i = 0; i < s->w * 4; ++i) h = (h ^ row[i]) * 1099511628211ull;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return h;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const double at = p * static_cast<double>(v.size() - 1);
    const auto lo = static_cast<std::size_t>(at);
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

// Ends the process at once, freeing nothing: a heap profiler then counts as unfreed exactly what the
// process held at this moment (a child run by hand with --stop-at).
[[noreturn]] void StopForProfiler() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(0);
}

// One result line of a child: "key=value key=value ...".
void Emit(const std::map<std::string, double>& values) {
    std::string line = "RESULT";
    char buf[64];
    for (const auto& [k, v] : values) {
        std::snprintf(buf, sizeof buf, " %s=%.4f", k.c_str(), v);
        line += buf;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// ---- round -----------------------------------------------------------------------------------------------

int ChildRound(const std::string& renderer, int width, const std::string& dataDir, const std::string& hashes,
               bool whole, const std::string& framesFile, int bandThreads, int stopAt,
               const std::string& saveDir, const std::vector<std::uint64_t>& saveFrames) {
    const int height = width * 20 / 9;
    Marks marks;
    Quillmere::Helpers::AudioHelper::UseDevice(Quillmere::Helpers::MakeSilentDevice());
    PrepareGame(dataDir, true, &marks, renderer);

    std::unique_ptr<Engine::SdlRenderer> offscreen;
    std::unique_ptr<Engine::SdlWindow> window;
    Engine::SdlRenderer* sdl = nullptr;
    if (renderer == "software") {
        offscreen = Engine::SdlRenderer::CreateOffscreen(width, height);
        sdl = offscreen.get();
    } else {
        std::string error;
        if (!Engine::StartSdlVideo("", &error)) {
            std::fprintf(stderr, "no video: %s\n", error.c_str());
            return 2;
        }
        Engine::SdlWindow::Options wo;
        wo.width = width;
        wo.height = height;
        wo.highDpi = false;
        wo.vsync = false;
        wo.resizable = false;
        window = Engine::SdlWindow::Create(wo, &error);
        if (!window) {
            std::fprintf(stderr, "no window: %s\n", error.c_str());
            return 2;
        }
        sdl = &window->Renderer();
    }
    if (!sdl) return 2;
    sdl->SetDrawChanges(!whole);  // --whole 1: every frame drawn whole (the pictures to compare with)
    if (bandThreads > 0) sdl->SetBandThreads(bandThreads);
    sdl->SetCountFilled(!framesFile.empty());

    Engine::App::Options ao;
    ao.renderer = sdl;
    ao.windowWidth = width;
    ao.windowHeight = height;
    ao.targetFrameRate = 120;
    Engine::App app(std::move(ao));
    auto game = ComposeGame(app, GameParts::Standard(app));
    game->Start();

    std::vector<double> startup, round;  // ms per frame (startup: every frame before the deal but the first)
    std::vector<double> roundCpu;        // the same frames' processor time (all threads), ms
    double over33 = 0, worstAfterFirst = 0, heapPeak = 0, tableHeap = 0;
    int heapPeakFrame = 0;
    std::uint64_t dealFrame = 0;
    double dealtAt = 0, worstAt = 0;  // game seconds: the deal, the longest frame after it
    std::vector<std::pair<std::uint64_t, std::uint64_t>> frameHashes;
    std::ofstream frameLog;
    if (!framesFile.empty()) {
        frameLog.open(framesFile);
        frameLog << "frame ms cpu_ms dealt drawn regions region_pixels quads texts turned rects recorded "
                    "started_ms batches veiled filled_pixels heap_mb\n";
    }
    int frames = 0;
    while (!(marks.scored && app.Time().time >= marks.scoredAt + kResultShown)) {
        const std::uint64_t drawnBefore = app.FramesRendered();
        const bool wasDealt = marks.dealt;
        const double cpu0 = ProcessCpuSeconds();
        const double startedMs = MonotonicMs();
        const auto t0 = std::chrono::steady_clock::now();
        app.Step(frames == 0 ? 0 : kFrame);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const double cpuMs = (ProcessCpuSeconds() - cpu0) * 1e3;
        const bool drawn = app.FramesRendered() != drawnBefore;
        if (frames > 0) {
            worstAfterFirst = std::max(worstAfterFirst, ms);
            if (ms > 33.0) ++over33;
            if (!marks.dealt) startup.push_back(ms);
        }
        if (marks.dealt && !wasDealt) {
            dealFrame = app.FramesRun();
            dealtAt = app.Time().time;
        }
        if (marks.dealt && drawn) {
            if (round.empty() || ms > *std::max_element(round.begin(), round.end()))
                worstAt = app.Time().time - dealtAt;
            round.push_back(ms);
            roundCpu.push_back(cpuMs);
            if (!hashes.empty() && offscreen) {
                frameHashes.emplace_back(app.FramesRun() - dealFrame,
                                         HashSurface(offscreen->OffscreenSurface()));
            } else if (!hashes.empty()) {
                // Accelerated: the picture read back from the window (it stays there after presenting on
                // the drivers that draw frames as their changes; elsewhere this reads what the driver left).
                const std::uint64_t at = app.FramesRun() - dealFrame;
                if (Engine::SurfacePtr picture = sdl->ReadPixels()) {
                    frameHashes.emplace_back(at, HashSurface(picture.get()));
                    if (!saveDir.empty() &&
                        std::find(saveFrames.begin(), saveFrames.end(), at) != saveFrames.end())
                        Engine::SavePng(picture.get(), saveDir + "/frame-" + std::to_string(at) + ".png");
                }
            }
        }
        if (frameLog.is_open()) {
            const auto& st = sdl->Stats();
            frameLog << app.FramesRun() << ' ' << ms << ' ' << cpuMs << ' ' << marks.dealt << ' ' << drawn
                     << ' ' << st.regions << ' ' << st.regionPixels << ' ' << st.quads << ' ' << st.texts
                     << ' ' << st.turnedDraws << ' ' << st.rectDraws << ' ' << st.recordedRegions << ' '
                     << std::fixed << startedMs << std::defaultfloat << ' ' << st.batches << ' ' << st.veiled
                     << ' ' << st.filledPixels << ' ' << HeapMb() << '\n';
        }
        if (const double heap = HeapMb(); heap > heapPeak) {
            heapPeak = heap;
            heapPeakFrame = frames;
        }
        if (frames == stopAt) StopForProfiler();
        ++frames;
        if (app.Time().time > 900) {
            std::fprintf(stderr, "the round did not end (started %d dealt %d plays %d scored %d)\n",
                         marks.started, marks.dealt, marks.plays, marks.scored);
            return 3;
        }
    }
    tableHeap = HeapMb();
    if (stopAt == -1) StopForProfiler();
    if (!hashes.empty()) {
        std::ofstream out(hashes);
        for (const auto& [frame, hash] : frameHashes)
            out << frame << ' ' << std::hex << hash << std::dec << '\n';
    }
    game->Root().Quitting();
    Emit({{"p50", Percentile(round, 0.5)},
          {"p99", Percentile(round, 0.99)},
          {"max", round.empty() ? 0 : *std::max_element(round.begin(), round.end())},
          {"drawn", static_cast<double>(round.size())},
          {"worst_at_s", worstAt},
          {"scored_at_s", marks.scoredAt - dealtAt},
          {"cpu_p50", Percentile(roundCpu, 0.5)},
          {"cpu_p99", Percentile(roundCpu, 0.99)},
          {"cpu_max", roundCpu.empty() ? 0 : *std::max_element(roundCpu.begin(), roundCpu.end())},
          {"startup_max", startup.empty() ? 0 : *std::max_element(startup.begin(), startup.end())},
          {"worst_after_first", worstAfterFirst},
          {"over33", over33},
          {"heap_peak_mb", heapPeak},
          {"heap_peak_frame", heapPeakFrame},
          {"heap_table_mb", tableHeap},
          {"text_cache_mb", static_cast<double>(sdl->TextCacheBytes()) / (1024.0 * 1024.0)},
          {"frames", static_cast<double>(frames)}});
    return 0;
}

// ---- a window on the real clock ---------------------------------------------------------------------------

struct Windowed {
    std::unique_ptr<Engine::SdlWindow> window;
    std::unique_ptr<Engine::App> app;
};

bool OpenWindowed(Windowed& w, const std::string& renderer, int width) {
    std::string error;
    if (!Engine::StartSdlVideo(std::getenv("DISPLAY") ? "" : "offscreen", &error)) {
        std::fprintf(stderr, "no video: %s\n", error.c_str());
        return false;
    }
    Engine::SdlWindow::Options wo;
    wo.width = width;
    wo.height = width * 20 / 9;
    wo.software = renderer == "software";
    wo.highDpi = false;
    w.window = Engine::SdlWindow::Create(wo, &error);
    if (!w.window) {
        std::fprintf(stderr, "no window: %s\n", error.c_str());
        return false;
    }
    Engine::App::Options ao;
    ao.clock = std::make_unique<Engine::RealClock>();
    ao.renderer = &w.window->Renderer();
    ao.events = w.window.get();
    ao.windowWidth = w.window->PixelWidth();
    ao.windowHeight = w.window->PixelHeight();
    w.app = std::make_unique<Engine::App>(std::move(ao));
    return true;
}

// ---- startup ---------------------------------------------------------------------------------------------

int ChildStartup(const std::string& renderer, const std::string& dataDir, double launchedMs, bool stop,
                 const std::string& framesFile) {
    Marks marks;
    PrepareGame(dataDir, true, &marks, renderer);
    Windowed w;
    if (!OpenWindowed(w, renderer, 540)) return 2;
    Engine::App& app = *w.app;
    auto game = ComposeGame(app, GameParts::Standard(app));
    game->Start();
    app.RunFrame();
    const double firstFrame = MonotonicMs() - launchedMs;
    double tableAt = 0, worst = 0;
    std::uint64_t drawnAtStart = 0;
    bool quitting = false;
    std::ofstream frameLog;
    if (!framesFile.empty()) {
        frameLog.open(framesFile);
        frameLog << "frame ms input update drawlist draw end drawn step started table_ms regions "
                    "region_pixels quads texts text_renders next_at_ms\n";
    }
    std::uint64_t drawnBefore = app.FramesRendered();
    app.AddFrameCallback([&](const Engine::FrameTime& t) {
        // The work of the frame before, from the second frame on (this callback first runs in frame 2).
        if (t.frame > 2) worst = std::max(worst, app.LastFrameWorkSeconds() * 1e3);
        if (frameLog.is_open()) {
            // The frame before, as this one starts (its drawing's counters are still the renderer's).
            std::vector<Scenes::LoadingScene*> loading;
            app.Root().GetComponentsInChildren(loading);
            const auto& ph = app.LastFramePhases();
            const auto& st = w.window->Renderer().Stats();
            frameLog << t.frame - 1 << ' ' << app.LastFrameWorkSeconds() * 1e3 << ' ' << ph.input * 1e3 << ' '
                     << ph.update * 1e3 << ' ' << ph.drawList * 1e3 << ' ' << ph.draw * 1e3 << ' '
                     << ph.end * 1e3 << ' ' << (app.FramesRendered() != drawnBefore) << ' '
                     << (loading.empty() ? 0 : loading.front()->StepReached()) << ' ' << marks.started << ' '
                     << tableAt << ' ' << st.regions << ' ' << st.regionPixels << ' ' << st.quads << ' '
                     << st.texts << ' ' << st.textRenders << ' ' << MonotonicMs() - launchedMs << '\n';
            drawnBefore = app.FramesRendered();
        }
        if (!marks.started || quitting) return;
        if (drawnAtStart == 0) {
            drawnAtStart = app.FramesRendered() + 1;
            return;
        }
        if (tableAt == 0 && app.FramesRendered() >= drawnAtStart) {
            tableAt = MonotonicMs() - launchedMs;
            quitting = true;
            app.PostToMainThread([&app] { app.RequestQuit(); }, 1.0);  // the table's first second included
        }
    });
    app.PostToMainThread([&app] { app.RequestQuit(); }, 30.0);  // a start that never reaches the table
    app.Run();
    game->Root().Quitting();
    if (tableAt == 0) {
        std::fprintf(stderr, "the table was not reached\n");
        return 3;
    }
    Emit({{"first_frame_ms", firstFrame},
          {"table_ms", tableAt},
          {"resumed", marks.resumed ? 1.0 : 0.0},
          {"worst_frame_ms", worst},
          {"heap_mb", HeapMb()},
          {"peak_rss_mb", PeakRssMb()}});
    if (stop) StopForProfiler();
    return 0;
}

// A saved match in the middle of its first round, for resuming.
int ChildPrepareResume(const std::string& dataDir) {
    Marks marks;
    Quillmere::Helpers::AudioHelper::UseDevice(Quillmere::Helpers::MakeSilentDevice());
    PrepareGame(dataDir, true, &marks);
    Engine::HeadlessRenderer renderer;
    renderer.SetKeepCommands(false);
    Engine::App::Options ao;
    ao.renderer = &renderer;
    Engine::App app(std::move(ao));
    auto game = ComposeGame(app, GameParts::Standard(app));
    game->Start();
    app.Step(0);
    if (!app.RunUntil([&] { return marks.plays >= 10; }, 600)) return 3;
    app.PostEvent(Engine::InputEvent::Focus(false));  // the game saves when it loses focus
    app.Step(kFrame);
    game->Root().Quitting();
    return 0;
}

// ---- idle ------------------------------------------------------------------------------------------------

int ChildIdle(const std::string& renderer, const std::string& dataDir, double seconds) {
    PrepareGame(dataDir, false, nullptr, renderer);
    Windowed w;
    if (!OpenWindowed(w, renderer, 540)) return 2;
    Engine::App& app = *w.app;
    auto game = ComposeGame(app, GameParts::Standard(app));
    game->Start();
    // A player past the teaching round (whose tips wait for taps of their own).
    Data::GameData::Get().set_playTeamModeTutorial(false);
    std::atomic<bool> measuring{false};
    double lastTap = -1;
    std::thread meter;
    double cpuShare = -1, framesRun = 0, framesDrawn = 0, heapOnTable = 0;
    app.AddFrameCallback([&](const Engine::FrameTime& t) {
        if (measuring) return;
        std::vector<Misc::BidDialog*> dialogs;
        app.Root().GetComponentsInChildren(dialogs);
        // (A bid dialog that is put away but kept counts as closed.)
        std::erase_if(dialogs, [](Misc::BidDialog* d) { return !d->GetNode().ActiveInHierarchy(); });
        if (!dialogs.empty()) {
            Engine::Node* confirm = dialogs.front()->ConfirmButton();
            if (confirm && confirm->ActiveInHierarchy() && t.unscaledTime - lastTap > 0.5) {
                const Engine::Vec2 p = confirm->LocalToWorld(confirm->LocalRect().Center());
                app.PostEvent(Engine::InputEvent::Down(p));
                app.PostEvent(Engine::InputEvent::Up(p));
                lastTap = t.unscaledTime;
            }
            return;
        }
        Data::TeamMatch* m = Misc::GamePlay::Instance ? Misc::GamePlay::Instance->Match() : nullptr;
        Data::Player* me = m ? m->GetMe() : nullptr;
        if (!me || m->State != Data::MatchState::PlayTrick || me->State != Data::PlayerState::PlayTrick)
            return;
        measuring = true;
        meter = std::thread([&app, &cpuShare, &framesRun, &framesDrawn, &heapOnTable, seconds] {
            std::this_thread::sleep_for(std::chrono::seconds(2));  // the hand settles
            const double cpu0 = ProcessCpuSeconds();
            const double wall0 = MonotonicMs();
            const auto run0 = app.FramesRun();
            const auto drawn0 = app.FramesRendered();
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            const double cpu1 = ProcessCpuSeconds();
            const double wall = (MonotonicMs() - wall0) / 1e3;
            cpuShare = 100.0 * (cpu1 - cpu0) / wall;
            framesRun = static_cast<double>(app.FramesRun() - run0);
            framesDrawn = static_cast<double>(app.FramesRendered() - drawn0);
            heapOnTable = HeapMb();
            app.PostToMainThread([&app] { app.RequestQuit(); });
        });
    });
    app.PostToMainThread([&app] { app.RequestQuit(); }, 120.0 + seconds);  // never waits forever
    app.Run();
    if (meter.joinable()) meter.join();
    game->Root().Quitting();
    if (cpuShare < 0) {
        std::fprintf(stderr, "the human's turn was not reached\n");
        return 3;
    }
    Emit({{"cpu_percent", cpuShare},
          {"frames_run", framesRun},
          {"frames_drawn", framesDrawn},
          {"heap_mb", heapOnTable},
          {"peak_rss_mb", PeakRssMb()}});
    return 0;
}

// ---- the parent ------------------------------------------------------------------------------------------

std::string Self() {
    return fs::read_symlink("/proc/self/exe").string();
}

fs::path FreshDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("round-bench-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs this program as a child and reads its RESULT line.
std::map<std::string, double> RunChild(std::vector<std::string> args) {
    args.insert(args.begin(), Self());
    args.push_back("--launched");
    char launched[64];
    std::snprintf(launched, sizeof launched, "%.3f", MonotonicMs());
    args.push_back(launched);
    std::string command;
    for (const auto& a : args) command += "'" + a + "' ";
    command += "2>/dev/null";
    std::map<std::string, double> out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        if (std::strncmp(line, "RESULT", 6) != 0) continue;
        std::istringstream in(line + 6);
        std::string pair;
        while (in >> pair) {
            const auto eq = pair.find('=');
            if (eq != std::string::npos) out[pair.substr(0, eq)] = std::atof(pair.c_str() + eq + 1);
        }
    }
    const int status = ::pclose(pipe);
    if (status != 0) out.clear();
    return out;
}

std::map<std::string, double> Medians(const std::vector<std::map<std::string, double>>& runs) {
    std::map<std::string, std::vector<double>> all;
    for (const auto& r : runs)
        for (const auto& [k, v] : r) all[k].push_back(v);
    std::map<std::string, double> out;
    for (auto& [k, v] : all) out[k] = Percentile(v, 0.5);
    return out;
}

int CompareHashes(const std::string& a, const std::string& b) {
    std::ifstream fa(a), fb(b);
    std::string la, lb;
    int line = 0, differ = 0;
    while (true) {
        const bool ga = static_cast<bool>(std::getline(fa, la)), gb = static_cast<bool>(std::getline(fb, lb));
        if (!ga && !gb) break;
        ++line;
        if (ga != gb || la != lb) {
            if (differ < 5)
                std::printf("frame line %d differs: %s | %s\n", line, ga ? la.c_str() : "(none)",
                            gb ? lb.c_str() : "(none)");
            ++differ;
        }
    }
    std::printf("%s: %d frames compared, %d differ\n", differ ? "DIFFERENT" : "identical", line, differ);
    return differ ? 1 : 0;
}

// "3,17,250": frame numbers.
std::vector<std::uint64_t> FrameList(const std::string& text) {
    std::vector<std::uint64_t> out;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(std::strtoull(item.c_str(), nullptr, 10));
    return out;
}

std::string Arg(int argc, char** argv, const std::string& name, const std::string& fallback = {}) {
    for (int i = 1; i + 1 < argc; ++i)
        if (name == argv[i]) return argv[i + 1];
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string child = Arg(argc, argv, "--child");
    const std::string renderer = Arg(argc, argv, "--renderer", "software");
    const std::string data = Arg(argc, argv, "--data");
    const double launched = std::atof(Arg(argc, argv, "--launched", "0").c_str());
    if (child == "round")
        return ChildRound(renderer, std::atoi(Arg(argc, argv, "--width", "540").c_str()), data,
                          Arg(argc, argv, "--hashes"), Arg(argc, argv, "--whole") == "1",
                          Arg(argc, argv, "--frames"),
                          std::atoi(Arg(argc, argv, "--band-threads", "0").c_str()),
                          std::atoi(Arg(argc, argv, "--stop-at", "-2").c_str()),
                          Arg(argc, argv, "--save-dir"), FrameList(Arg(argc, argv, "--save-frames")));
    if (child == "startup")
        return ChildStartup(renderer, data, launched, Arg(argc, argv, "--stop-at") == "-1",
                            Arg(argc, argv, "--frames"));
    if (child == "prepare") return ChildPrepareResume(data);
    if (child == "idle")
        return ChildIdle(renderer, data, std::atof(Arg(argc, argv, "--idle-seconds", "30").c_str()));

    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help") {
            std::printf(
                "round_bench [--repeat N] [--only round|startup|idle] [--renderer software|accelerated] "
                "[--idle-seconds S] [--hashes FILE] [--check FILE] [--band-threads N]\n");
            return 0;
        }
    const int repeat = std::max(1, std::atoi(Arg(argc, argv, "--repeat", "3").c_str()));
    const std::string only = Arg(argc, argv, "--only");
    const std::string hashes = Arg(argc, argv, "--hashes"), check = Arg(argc, argv, "--check");
    const std::string idleSeconds = Arg(argc, argv, "--idle-seconds", "30");
    const bool display = std::getenv("DISPLAY") != nullptr;
    // --renderer software|accelerated: only that one (the accelerated one may want more cores to itself).
    const std::string pick = Arg(argc, argv, "--renderer");
    auto wanted = [&](const std::string& r) {
        return !r.empty() && (pick.empty() || pick == r) && (r != "accelerated" || display);
    };
    int failed = 0;
    std::printf("load at start: %s (repeat %d, medians)\n", LoadAverage().c_str(), repeat);

    if (only.empty() || only == "round") {
        std::printf("\nrecorded round (frames whose picture changed; ms)\n");
        std::printf("%-22s %8s %8s %8s %8s %8s %8s %8s %10s %8s %10s %10s\n", "renderer", "p50", "p99", "max",
                    "cpu50", "cpu99", "cpumax", "drawn", "startmax", "over33", "heappeak", "heaptable");
        struct Config {
            std::string renderer;
            int width;
        };
        std::vector<Config> configs{{"software", 540}, {"software", 1080}, {"accelerated", 540}};
        for (const auto& c : configs) {
            if (!wanted(c.renderer)) continue;
            std::vector<std::map<std::string, double>> runs;
            for (int i = 0; i < repeat; ++i) {
                const fs::path dir = FreshDir("round");
                std::vector<std::string> args{"--child",  "round",     "--renderer",
                                              c.renderer, "--width",   std::to_string(c.width),
                                              "--data",   dir.string()};
                if (const std::string bands = Arg(argc, argv, "--band-threads"); !bands.empty()) {
                    args.push_back("--band-threads");
                    args.push_back(bands);
                }
                std::string hashFile;
                if (c.renderer == "software" && i == 0 && (!hashes.empty() || !check.empty())) {
                    hashFile = (hashes.empty() ? (dir.string() + "/hashes") : hashes) + "." +
                               std::to_string(c.width);
                    args.push_back("--hashes");
                    args.push_back(hashFile);
                }
                auto r = RunChild(args);
                if (r.empty())
                    ++failed;
                else
                    runs.push_back(std::move(r));
                if (!check.empty() && !hashFile.empty())
                    failed += CompareHashes(check + "." + std::to_string(c.width), hashFile);
                fs::remove_all(dir);
            }
            auto m = Medians(runs);
            const std::string name =
                c.renderer + " " + std::to_string(c.width) + "x" + std::to_string(c.width * 20 / 9);
            std::printf("%-22s %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.0f %10.2f %8.0f %10.1f %10.1f\n",
                        name.c_str(), m["p50"], m["p99"], m["max"], m["cpu_p50"], m["cpu_p99"], m["cpu_max"],
                        m["drawn"], m["startup_max"], m["over33"], m["heap_peak_mb"], m["heap_table_mb"]);
        }
    }
    if (only.empty() || only == "startup") {
        std::printf("\nstart-up in a window, real clock (ms from launch)\n");
        std::printf("%-22s %10s %10s %10s %10s %10s\n", "", "first", "table", "worstframe", "heap",
                    "peakrss");
        for (const std::string& r : {std::string("software"), std::string("accelerated")}) {
            if (!wanted(r)) continue;
            for (const bool resume : {false, true}) {
                std::vector<std::map<std::string, double>> runs;
                for (int i = 0; i < repeat; ++i) {
                    const fs::path dir = FreshDir("startup");
                    if (resume) RunChild({"--child", "prepare", "--data", dir.string()});
                    auto res = RunChild({"--child", "startup", "--renderer", r, "--data", dir.string()});
                    if (res.empty() || (resume && res["resumed"] != 1)) ++failed;
                    if (!res.empty()) runs.push_back(std::move(res));
                    fs::remove_all(dir);
                }
                auto m = Medians(runs);
                const std::string name = r + (resume ? " resumed" : " fresh");
                std::printf("%-22s %10.1f %10.1f %10.1f %10.1f %10.1f\n", name.c_str(), m["first_frame_ms"],
                            m["table_ms"], m["worst_frame_ms"], m["heap_mb"], m["peak_rss_mb"]);
            }
        }
    }
    if (only.empty() || only == "idle") {
        std::printf("\nidle on the table waiting for the human's card (%s s)\n", idleSeconds.c_str());
        std::printf("%-22s %10s %10s %10s %10s %10s\n", "", "cpu%", "framesrun", "drawn", "heap", "peakrss");
        for (const std::string& r : {std::string("software"), std::string("accelerated")}) {
            if (!wanted(r)) continue;
            std::vector<std::map<std::string, double>> runs;
            for (int i = 0; i < repeat; ++i) {
                const fs::path dir = FreshDir("idle");
                auto res = RunChild({"--child", "idle", "--renderer", r, "--data", dir.string(),
                                     "--idle-seconds", idleSeconds});
                if (res.empty())
                    ++failed;
                else
                    runs.push_back(std::move(res));
                fs::remove_all(dir);
            }
            auto m = Medians(runs);
            std::printf("%-22s %10.3f %10.0f %10.0f %10.1f %10.1f\n", r.c_str(), m["cpu_percent"],
                        m["frames_run"], m["frames_drawn"], m["heap_mb"], m["peak_rss_mb"]);
        }
    }
    std::printf("\nload at end: %s; %d run(s) failed\n", LoadAverage().c_str(), failed);
    return failed ? 1 : 0;
}
