// The cursor step of the original-cursor capture.
#pragma once

#include "graphics/Bitmap.h"

// Grabs the current cursor into Image17 (48 × 48 on black) and draws it onto `screenshot` at
// `at`, the pointer's place in it, black left out. With no cursor shown, Image17 turns black
// and the screenshot stays as it is.
void draw_original_cursor(TBitmap& screenshot, TPoint at);
