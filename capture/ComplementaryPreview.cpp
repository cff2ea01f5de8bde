#include "capture/ComplementaryPreview.h"

#include <algorithm>
#include <vector>

#include "cursors/Masks.h"
#include "window/Unit1.h"

namespace {

PreviewState state;

const CursorMask& preview_arrow() { return cursor_mask(MaskId::Complementary15); }

int table_index(const MaskPixel& pixel) { return pixel.x * kCompRows + pixel.y; }

void store_preview_color(int index, int red, int green, int blue) {
  state.comp_r[index] = red;
  state.comp_g[index] = green;
  state.comp_b[index] = blue;
}

}  // namespace

PreviewState& preview_state() { return state; }

void set_rgb_stats(int red, int green, int blue) {
  state.rgb_min = std::min({red, green, blue});
  state.rgb_max = std::max({red, green, blue});
  state.rgb_sum = red + green + blue;
}

void compute_complementary_preview(TPoint pointer) {
  const CursorMask& arrow = preview_arrow();
  // One request for the whole block: reading the screen pixel by pixel is what makes the
  // preview slow on some systems.
  std::vector<TColor> block;
  Application->desktop().screen_block(pointer.x, pointer.y, arrow.width, arrow.height, block);

  for (const MaskPixel& pixel : arrow.pixels) {
    const int index = table_index(pixel);
    const std::size_t in_block = std::size_t(pixel.y) * std::size_t(arrow.width) + std::size_t(pixel.x);
    state.comp_sample[index] = std::int32_t(block[in_block]);
    const int red = GetRValue(TColor(state.comp_sample[index]));
    const int green = GetGValue(TColor(state.comp_sample[index]));
    const int blue = GetBValue(TColor(state.comp_sample[index]));
    set_rgb_stats(red, green, blue);

    // Over a dark background the complement would be dark as well, so the arrow is white
    // there; its left edge turns white only over a darker background than the rest.
    const int dark_threshold = pixel.x == 0 ? 30 : 100;
    if (state.rgb_sum <= dark_threshold) {
      store_preview_color(index, 255, 255, 255);
      continue;
    }
    const int mirror = state.rgb_min + state.rgb_max;
    store_preview_color(index, mirror - red, mirror - green, mirror - blue);
    // Over a bright background: near-black, since pure black is the picture's key colour.
    if (state.rgb_sum > 650) store_preview_color(index, 1, 1, 1);
  }
}

// The picture is painted anew only when a colour changed: the window then repaints it, and a
// tick that changes nothing (the preview switched off, the pointer still) costs no repaint.
void paint_complementary_preview() {
  const TPicture& shown = Form1->Image13->Picture;
  bool changed = !shown.HasBitmap();
  for (const MaskPixel& pixel : preview_arrow().pixels) {
    const int index = table_index(pixel);
    const TColor preview_color = RGB(state.comp_r[index], state.comp_g[index], state.comp_b[index]);
    changed = changed || shown.Bitmap().Pixel(pixel.x, pixel.y) != preview_color;
  }
  if (!changed) return;
  TCanvas canvas = Form1->Image13->Canvas();
  for (const MaskPixel& pixel : preview_arrow().pixels) {
    const int index = table_index(pixel);
    canvas.SetPixel(pixel.x, pixel.y, RGB(state.comp_r[index], state.comp_g[index], state.comp_b[index]));
  }
}
