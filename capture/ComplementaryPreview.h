// The live preview of the 15-pixel arrow in the complementary colours of what lies under
// the pointer, shown in Image13.
#pragma once

#include <cstdint>

#include "graphics/Bitmap.h"

// Colour tables of the preview: 48 columns × 70 rows each, stored column after column
// (index = column × 70 + row), all 0 at start and never cleared.
constexpr int kCompColumns = 48;
constexpr int kCompRows = 70;

struct PreviewState {
  std::int32_t comp_r[kCompColumns * kCompRows] = {};
  std::int32_t comp_g[kCompColumns * kCompRows] = {};
  std::int32_t comp_b[kCompColumns * kCompRows] = {};
  std::int32_t comp_sample[kCompColumns * kCompRows] = {};  // the screen's colour there
  // Of the colour set_rgb_stats looked at last: its smallest and largest component, their sum.
  std::int32_t rgb_min = 0, rgb_max = 0, rgb_sum = 0;
};
// The preview's own state (the tests read it; start-up resets it).
PreviewState& preview_state();

// rgb_min, rgb_max and rgb_sum of one colour.
void set_rgb_stats(int red, int green, int blue);

// Samples the screen under the arrow placed at the pointer (physical pixels) and stores the
// preview colours in comp_r, comp_g and comp_b. Run by the tick only while comp15_enabled is 1.
void compute_complementary_preview(TPoint pointer);

// Paints the stored preview colours into the arrow pixels of Image13; run at every tick.
void paint_complementary_preview();
