// The live preview: the block under the scaled pointer, its colour statistics, the arrow in the
// complement of the background, points off the screen, switching it on and off.
#include "capture/CaptureFixture.h"
#include "capture/ComplementaryPreview.h"

namespace {

// Sets the simulated screen and pointer, lets one timer tick pass and reads the pixels that
// Image13 then holds. The drawing tests paint the screen and set comp15_enabled before the tick,
// since the tick is what samples the screen and redraws the arrow. The Complementary15 mask tells
// which pixels belong to the arrow and so which ones to check.
class Preview : public CaptureTest {
 protected:
  void SetUp() override {
    start();
    desktop.set_pointer(100, 100);
  }
  void fill_screen(TColor color) {
    desktop.screen.Canvas().FillRect({0, 0, desktop.screen.Width(), desktop.screen.Height()}, color);
  }
  void run_one_tick() { desktop.run_for(kTickMs); }
  const TBitmap& preview() { return form().Image13->Picture.Bitmap(); }
  static const CursorMask& arrow() { return cursor_mask(MaskId::Complementary15); }
};

TEST_F(Preview, RgbStats) {
  // The largest value comes first and the smallest second, so neither result can come from
  // argument order alone; 200 + 7 + 90 = 297.
  set_rgb_stats(200, 7, 90);
  EXPECT_EQ(preview_state().rgb_min, 7);
  EXPECT_EQ(preview_state().rgb_max, 200);
  EXPECT_EQ(preview_state().rgb_sum, 297);
}

TEST_F(Preview, ArrowTakesTheComplementOfTheBackground) {
  struct Case {
    const char* name;
    TColor background;
    TColor left_edge;  // column 0
    TColor rest;
  };
  // The complement is max + min minus each channel: (11, 10, 10) gives 21 - 11, 21 - 10, 21 - 10 =
  // (10, 11, 11). The sums sit on both sides of the limits: up to 30 all white, from 31 the left
  // edge takes the complement, at 101 the rest does too, and from 651 everything is RGB(1, 1, 1).
  const Case kCases[] = {
      {"black", RGB(0, 0, 0), clWhite, clWhite},
      {"white", RGB(255, 255, 255), RGB(1, 1, 1), RGB(1, 1, 1)},
      {"red", RGB(255, 0, 0), RGB(0, 255, 255), RGB(0, 255, 255)},
      {"dark grey, sum 60", RGB(20, 20, 20), RGB(20, 20, 20), clWhite},
      {"sum 30", RGB(10, 10, 10), clWhite, clWhite},
      {"sum 31", RGB(11, 10, 10), RGB(10, 11, 11), clWhite},
      {"sum 101", RGB(34, 33, 34), RGB(33, 34, 33), RGB(33, 34, 33)},
      {"grey", RGB(128, 128, 128), RGB(128, 128, 128), RGB(128, 128, 128)},
      {"sum 650", RGB(216, 217, 217), RGB(217, 216, 216), RGB(217, 216, 216)},
      {"sum 651", RGB(217, 217, 217), RGB(1, 1, 1), RGB(1, 1, 1)},
  };
  comp15_enabled = 1;
  // Taken before the first tick, so every case is compared with the picture as it was before any
  // arrow was drawn.
  const TBitmap before = preview();
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    fill_screen(each.background);
    run_one_tick();
    for (const MaskPixel& pixel : arrow().pixels)
      ASSERT_EQ(preview().Pixel(pixel.x, pixel.y), pixel.x == 0 ? each.left_edge : each.rest)
          << "(" << pixel.x << ", " << pixel.y << ")";
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 15; ++x)
        if (!arrow().contains(x, y)) {
          ASSERT_EQ(preview().Pixel(x, y), before.Pixel(x, y)) << "(" << x << ", " << y << ")";
        }
    // No expected arrow colour is black, so this pixel must lie outside the mask; it pins the
    // surroundings to a fixed colour, not just to their earlier state.
    EXPECT_EQ(preview().Pixel(0, 21), clBlack);
  }
}

TEST_F(Preview, SamplesTheBlockUnderTheScaledPointerColumnByColumn) {
  paint_screen();
  click(*form().RadioButton2);  // 125 %: (100, 100) is the physical pixel (125, 125)
  comp15_enabled = 1;
  run_one_tick();
  // Samples are stored by column, 70 entries apart: mask pixel (2, 3) is entry 143 and holds the
  // screen's (127, 128).
  for (const MaskPixel& pixel : arrow().pixels)
    ASSERT_EQ(TColor(preview_state().comp_sample[pixel.x * 70 + pixel.y]), pattern(125 + pixel.x, 125 + pixel.y))
        << "(" << pixel.x << ", " << pixel.y << ")";
}

TEST_F(Preview, PointsOutsideTheScreenReadAsWhite) {
  fill_screen(clBlack);
  desktop.set_pointer(1275, 1015);
  comp15_enabled = 1;
  run_one_tick();
  for (const MaskPixel& pixel : arrow().pixels) {
    // On the 1280 × 1024 screen only offsets 0 to 4 across and 0 to 8 down are inside. Each arrow
    // pixel follows its own background: black inside gives white, white outside gives RGB(1, 1,
    // 1).
    const bool on_screen = 1275 + pixel.x < 1280 && 1015 + pixel.y < 1024;
    ASSERT_EQ(preview().Pixel(pixel.x, pixel.y), on_screen ? clWhite : RGB(1, 1, 1))
        << "(" << pixel.x << ", " << pixel.y << ")";
  }
}

TEST_F(Preview, InvisibleUntilSwitchedOnAndFrozenWhenSwitchedOff) {
  fill_screen(RGB(255, 0, 0));
  run_one_tick();
  for (const MaskPixel& pixel : arrow().pixels) ASSERT_EQ(preview().Pixel(pixel.x, pixel.y), clBlack);

  comp15_enabled = 1;
  run_one_tick();
  comp15_enabled = 0;
  // Blue would turn the arrow yellow if it were still drawn, so the cyan left from the red screen
  // shows that it is frozen.
  fill_screen(RGB(0, 0, 255));
  run_one_tick();
  run_one_tick();
  for (const MaskPixel& pixel : arrow().pixels) ASSERT_EQ(preview().Pixel(pixel.x, pixel.y), RGB(0, 255, 255));
}

}  // namespace
