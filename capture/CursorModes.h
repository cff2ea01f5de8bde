// The two capture modes and the lamps above their buttons.
#pragma once

#include "capture/Screenshot.h"

// The kind of capture that [Alt] starts now, as original_mode holds it (1: original).
CaptureKind capture_mode();

// The lamp above the button of `mode` shows and blinks from the next tick on; the other one is
// dark.
void set_lamps(CaptureKind mode);
