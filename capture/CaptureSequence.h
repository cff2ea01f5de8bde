// One capture: the window hides, the system puts a picture of the screen on the clipboard,
// a cursor is drawn into it at (cursor_x, cursor_y), two BMP files are saved in the working
// directory and the result goes back on the clipboard.
#pragma once

#include <cstdint>

enum class CaptureKind {
  Original,   // the real cursor
  Alternate,  // the picture the user chose
};

// The flag that is 1 while a capture of this kind runs.
std::int32_t& busy_flag(CaptureKind kind);

// Blocks for its waits and processes pending events once (nested ticks run). However it
// ends, the window is shown again at its full size and the busy flag of the kind is 0;
// a step that fails is reported to the user in a message box.
void run_capture(CaptureKind kind);

// Removes the temporary files of the screenshots that an earlier run left behind when it was
// ended in the middle of writing one. Only these names; whatever they are, a link is removed
// and never followed, a folder is left alone.
void remove_leftover_capture_files();
