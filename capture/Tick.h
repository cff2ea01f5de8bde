// The 300 ms heartbeat: what it keeps from one tick to the next, and its trigger from outside
// (a desktop that cannot be polled for [Alt] pushes its trigger instead).
#pragma once

#include <cstdint>

struct TickState {
  std::int32_t tick_count = 0;    // 0 .. 10000; the lamps are lit on even counts
  std::int32_t show_seconds = 1;  // 0: the clock shows " x" for the seconds
  // The colour under the pointer that the swatch shows; kept while the screen cannot be read.
  std::int32_t pixel_r = 0, pixel_g = 0, pixel_b = 0;
  // 1 while the [Alt] held down is part of another program's shortcut.
  std::int32_t alt_hold_is_shortcut = 0;
  // 1 from a trigger the desktop pushed until the next tick takes it.
  std::int32_t trigger_pushed = 0;
};
// The tick's own state (the tests read and set it; start-up resets it).
TickState& tick_state();

// A trigger came from the desktop (a lone [Alt] let go, a key bound to a capture, `velmorix
// --capture`): the next tick takes it as [Alt] held alone, with the same guards and messages,
// and only that tick.
void note_pushed_trigger();
