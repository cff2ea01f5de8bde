// The pictures of the main window, drawn by code when the window is built: the four-colour
// calibration disc, the lamp bar, the close glyph, the window icon, the cursor pictures in
// their start-up state and the memo picture (the owl).
//
// Every bitmap is 32-bit and has a black bottom-left pixel, so that black is its see-through
// colour wherever the window layout makes it transparent. None of them is marked transparent
// here; the window layout decides that per control.
#pragma once

#include "cursors/Masks.h"
#include "graphics/Bitmap.h"

namespace pictures {

// 32 x 32: a disc in four fully saturated quadrants (top-left yellow, top-right cyan,
// bottom-left green, bottom-right red) split by a black cross at column 16 and row 16, on black.
TBitmap four_colour_disc();

// 93 x 3: the light green bar of a lamp, brightest at its right end.
TBitmap lamp_bar();

// 23 x 24: the glyph of the close button, a red rounded square with a white rim and a white X.
TBitmap close_glyph();

// 32 x 32 with alpha: a light cyan arrow pointer with its tip at (8, 4) and a small blue
// letter A in the top-right part. Other sizes (the desktop's icon sizes, 16 to 256) draw the
// same design at their own scale.
TIcon window_icon(int size = 32);

// The fill arrow of a shape, or of a size (15, 20, 32 or 48): black with the mask in white.
TBitmap fill_arrow(MaskId fill);
TBitmap fill_arrow(int size);

// The outline picture of a shape, or of a size (15, 20, 32 or 48): all black as built; the
// start-up draws the outline in the cursor colour.
TBitmap outline_picture(MaskId outline);
TBitmap outline_picture(int size);

// The complementary arrow of a size (15, 20, 32 or 48): a green arrow with its tip at the
// top-left corner and a small white highlight near the tip, on black.
TBitmap complementary_arrow(int size);

// 323 x 491: an owl holding a blank memo, in an upright oval vignette on black.
TBitmap memo_picture();

}  // namespace pictures
