// The live preview of the 15-pixel arrow in the complementary colours of what lies under
// the pointer, shown in Image13.
#pragma once

// rgb_min, rgb_max and rgb_sum of one colour.
void set_rgb_stats(int red, int green, int blue);

// Samples the screen under the arrow placed at (cursor_x, cursor_y) and stores the preview
// colours in comp_r, comp_g and comp_b. Run by the tick only while comp15_enabled is 1.
void compute_complementary_preview();

// Paints the stored preview colours into the arrow pixels of Image13; run at every tick.
void paint_complementary_preview();
