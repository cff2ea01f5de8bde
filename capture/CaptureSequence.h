// One capture: the window hides, the system puts a picture of the screen on the clipboard,
// a cursor is drawn into it at the pointer, the files of the outputs table (CaptureOutputs.cpp) are saved in the
// working directory and the result goes back on the clipboard.
#pragma once

#include <cstdint>

#include "capture/Screenshot.h"

// The flag that is 1 while a capture of this kind runs (the tests read and set it; start-up
// resets it).
std::int32_t& busy_flag(CaptureKind kind);

// Blocks for its waits and processes pending events once (nested ticks run). However it
// ends, the window is shown again at its full size, Image1 shows the screenshot and the busy
// flag of the kind is 0; a step that fails is reported to the user in a message box.
void run_capture(CaptureKind kind);
