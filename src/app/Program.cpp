/*
 * Tracks the current application root and turns engine events into its OnApp steps. Stored flags
 * filter repeated notifications, and the times of the last changes give the length of an absence.
 */
#include "app/Program.h"

#include "diagnostics/MyLogger.h"

namespace Quillmere {

namespace {
Program*& CurrentProgram() {
    static Program* program = nullptr;
    return program;
}
Program::WallClock& ClockHook() {
    static Program::WallClock clock;
    return clock;
}
}  // namespace

void Program::SetClock(WallClock clock) {
    ClockHook() = std::move(clock);
}

Program::TimePoint Program::Now() {
    return ClockHook() ? ClockHook()() : std::chrono::system_clock::now();
}

Program::Program(Engine::App& app)
    : unFocusTime(Now()), _LeaveTime(Now()), app_(app), routines_(std::make_unique<Engine::RoutineRunner>()) {
    // The earlier root is remembered, and the destructor restores it only if this one is still
    // current.
    previous_ = CurrentProgram();
    CurrentProgram() = this;
    listener_ = app_.AddEventListener([this](const Engine::InputEvent& e) {
        switch (e.type) {
            case Engine::InputEventType::Focus:
                FocusChanged(e.value);
                break;
            case Engine::InputEventType::Pause:
                PauseChanged(e.value);
                break;
            case Engine::InputEventType::Quit:
                Quitting();
                break;
            default:
                break;
        }
    });
}

Program::~Program() {
    app_.RemoveEventListener(listener_);
    routines_.reset();
    if (CurrentProgram() == this) CurrentProgram() = previous_;
}

Program* Program::Instance() {
    return CurrentProgram();
}

// The constructor cannot do this, since a virtual call there would not reach the derived class's
// OnAppStart.
void Program::Created() {
    if (created_) return;
    created_ = true;
    OnAppStart();
}

void Program::FocusChanged(bool focus) {
    Spades::MyLogger::LogInfo(focus ? "Focus" : "Unfocus");
    if (focus == isFoucs) return;
    isFoucs = focus;
    TimePoint now = Now();
    if (focus)
        OnAppActive(now - unFocusTime);
    else
        OnAppUnFocus();
    // Read again after the handler, so the time it took is not counted as absence.
    unFocusTime = Now();
}

void Program::PauseChanged(bool pause) {
    Spades::MyLogger::LogInfo(pause ? "Pause" : "return from pause");
    if (pause != isPause) {
        isPause = pause;
        if (pause) OnAppPause();
    }
    _LeaveTime = Now();
}

void Program::Quitting() {
    // The quit event and GameMain may both arrive here; only the first runs the exit step.
    if (exited_) return;
    exited_ = true;
    OnAppExit();
}

}  // namespace Quillmere
