#pragma once
// The helper threads of the start (decoding pictures, reading the font list, opening the sound) give way
// to the thread that makes the frames. On a machine with fewer free cores than busy threads the scheduler
// otherwise shares the cores out evenly, and the frame thread, whose work the player waits for, is held up
// by work that is only needed later; given way to, the helpers run on the cores it leaves free and when it
// waits.
namespace Platform {

// Lowers the calling thread's scheduling priority a few steps below the process's (Linux: its nice value;
// elsewhere nothing). Call it first thing on a helper thread of its own, never on a pooled one.
void GiveWayToFrameThread();

}  // namespace Platform
