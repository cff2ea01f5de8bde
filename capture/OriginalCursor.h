// The cursor step of the original-cursor capture.
#pragma once

#include "system/Desktop.h"

// Grabs the current cursor into Image17 (48 × 48 on black) and draws it onto the screenshot
// in Image1 at `at`, the pointer's place in the screenshot, black left out. With no cursor
// shown, Image17 turns black and the screenshot stays as it is.
void draw_original_cursor(TPoint at);
