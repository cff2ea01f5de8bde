// The two capture modes and the lamps above their buttons.
#pragma once

#include <cstdint>

#include "capture/Screenshot.h"

struct CaptureModeState {
  std::int32_t original_mode = 1;         // 1: [Alt] draws the real cursor; 0: the chosen one
  std::int32_t original_lamp_blink = 1;   // 1 while the lamp above "Original Curor" blinks
  std::int32_t alternate_lamp_blink = 0;  // 1 while the lamp above "Alternate Cursor" blinks
};
// The modes' own state (the tests read and set it; start-up resets it).
CaptureModeState& capture_mode_state();

// The kind of capture that [Alt] starts now, as original_mode holds it (1: original).
CaptureKind capture_mode();

// The lamp above the button of `mode` shows and blinks from the next tick on; the other one is
// dark.
void set_lamps(CaptureKind mode);

// At each tick: a blinking lamp is lit on even counts; the lamp above "Alternate Cursor" stays
// dark while no cursor is chosen.
void blink_lamps(int tick_count);
