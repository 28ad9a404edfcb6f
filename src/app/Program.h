#pragma once
// Program: the framework's application root, one for the run. It turns the platform's focus, pause and
// quit notifications (the Engine::App's Focus, Pause and Quit events) into OnAppStart, OnAppPause,
// OnAppUnFocus, OnAppActive and OnAppExit, and measures how long the application was away.
//
// Focus starts false: the first focus gain after start calls OnAppActive with the time since the root
// was built. Repeated notifications of the same state are ignored (but still logged).
#include <chrono>
#include <functional>
#include <memory>

#include "engine/App.h"
#include "engine/Routine.h"

namespace Quillmere {

class Program {
  public:
    using TimePoint = std::chrono::system_clock::time_point;
    using TimeSpan = std::chrono::system_clock::duration;
    using WallClock = std::function<TimePoint()>;

    // Listens to the app's notifications from now on. The app must outlive the program.
    explicit Program(Engine::App& app);
    virtual ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The running root; null when none.
    static Program* Instance();

    bool isFoucs = false;
    bool isPause = false;
    TimePoint unFocusTime;  // last focus change
    TimePoint _LeaveTime;   // last pause change

    // --- Operations, in slot order (all do nothing here) ----------------------------------------------
    virtual void OnAppStart() {}
    virtual void OnAppPause() {}
    virtual void OnAppUnFocus() {}
    virtual void OnAppActive(TimeSpan /*timeSpan*/) {}
    virtual void OnAppExit() {}

    // --- Platform notifications -----------------------------------------------------------------------
    // Application created: OnAppStart (once; later calls do nothing).
    void Created();
    void FocusChanged(bool focus);
    void PauseChanged(bool pause);
    // OnAppExit (once).
    void Quitting();

    // The local wall clock used for the away time (tests set a clock of their own; empty: the system's).
    static void SetClock(WallClock clock);
    static TimePoint Now();

    Engine::App& GetApp() const { return app_; }
    // Routines that belong to the application root (they live for the run).
    Engine::RoutineRunner& Routines() { return *routines_; }

  private:
    Engine::App& app_;
    Engine::App::CallbackId listener_ = 0;
    bool created_ = false;
    bool exited_ = false;
    Program* previous_ = nullptr;
    std::unique_ptr<Engine::RoutineRunner> routines_;  // last: dies first
};

}  // namespace Quillmere
