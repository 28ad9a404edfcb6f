#pragma once
// The body of the `spades` executable (src/main/main.cpp calls it): command line, window or headless
// renderer, frame loop, and the game composed on it (app/Composition.h). Returns the process exit code.
namespace Spades {
int GameMain(int argc, char** argv);
}
