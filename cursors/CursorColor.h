// The colour of the alternate cursors, its files, and the painting of the cursor pictures.
#pragma once

#include "graphics/Color.h"

// Start-up: the colour from its three files, when all three exist.
void restore_cursor_color();
// The colour the fill pictures are painted in now (white until a colour is restored or chosen).
TColor cursor_color_in_use();
// Start-up of a run: white.
void reset_cursor_color_state();
// Draws the memo arrow onto the memo picture in the current colour, before each use; the memo
// picture stays hidden on the window.
void draw_memo_arrow();
