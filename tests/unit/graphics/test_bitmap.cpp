// Bitmaps and the canvas: pixels, resizing, drawing with a transparent key colour or an icon's
// alpha, clipping at every edge.
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/Bitmap.h"
#include "system/Desktop.h"

namespace {

// Checks bitmaps and their canvas pixel by pixel on pictures of a few pixels. Most canvas tests
// start from a grey target, draw a picture or icon on it, and compare the result with a condition
// worked out from the drawing position. Red marks what should arrive and grey what should stay,
// while black doubles as the colour of new pixels and the usual key colour. The tests share only
// constants and two helper functions that build new bitmaps.
constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kGrey = RGB(100, 100, 100);

// A 3 × 3 picture: a red cross on a black key colour (bottom-left pixel black).
TBitmap cross() {
  TBitmap picture(3, 3);
  for (int i = 0; i < 3; ++i) {
    picture.SetPixel(1, i, kRed);
    picture.SetPixel(i, 1, kRed);
  }
  return picture;
}

// A new bitmap is black, so a black pixel copied by mistake would not show on it. Filling with
// grey makes copied black and untouched background different.
TBitmap grey_canvas(int width, int height) {
  TBitmap bitmap(width, height);
  bitmap.Canvas().FillRect({0, 0, width, height}, kGrey);
  return bitmap;
}

TEST(Bitmap, PixelsReadBackInColourLayoutAndOutsideIsInvalid) {
  TBitmap bitmap(4, 2);
  bitmap.SetPixel(3, 1, RGB(1, 2, 3));
  // A TColor keeps red in its lowest byte, so RGB(1, 2, 3) reads as 0x030201. The stored word has
  // blue lowest and reads 0x010203; the mask in the next check drops its top byte.
  EXPECT_EQ(bitmap.Pixel(3, 1), 0x00030201u);
  EXPECT_EQ(bitmap.ScanLine(1)[3] & 0xFFFFFF, 0x010203u) << "pixel words are laid out like a DIB row";
  // Valid columns are 0 to 3, so 4 is the first one past the right edge.
  EXPECT_EQ(bitmap.Pixel(4, 0), CLR_INVALID);
  EXPECT_EQ(bitmap.Pixel(-1, 0), CLR_INVALID);
  bitmap.SetPixel(9, 9, kRed);  // ignored
  EXPECT_EQ(bitmap.TransparentColor(), clBlack);
}

TEST(Bitmap, SetSizeKeepsTheOverlapAndBlackensNewPixels) {
  TBitmap bitmap(2, 2);
  bitmap.SetPixel(1, 1, kRed);
  // Growing must keep pixel (1, 1) at its coordinates even though the rows become longer; (2, 2)
  // exists only after the resize.
  bitmap.SetSize(3, 3);
  EXPECT_EQ(bitmap.Pixel(1, 1), kRed);
  EXPECT_EQ(bitmap.Pixel(2, 2), clBlack);
}

TEST(Canvas, TransparentBitmapLeavesOutItsKeyColour) {
  TBitmap target = grey_canvas(5, 5);
  TBitmap picture = cross();
  picture.Transparent = true;
  target.Canvas().Draw(1, 1, picture);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      // The cross has its centre at (1, 1) and is drawn at (1, 1), so it lands around (2, 2). The
      // four corners of the 3 x 3 picture hold the key colour and must leave grey.
      const bool on_cross = (x == 2 && y >= 1 && y <= 3) || (y == 2 && x >= 1 && x <= 3);
      EXPECT_EQ(target.Pixel(x, y), on_cross ? kRed : kGrey) << x << "," << y;
    }
}

TEST(Canvas, KeyColourIsTheBottomLeftPixelWhateverItIs) {
  TBitmap target = grey_canvas(2, 1);
  // With a height of 1, the left pixel is also the bottom-left one. Black is then an ordinary
  // colour and must be drawn.
  TBitmap picture(2, 1);
  picture.SetPixel(0, 0, kRed);  // bottom-left: red is the key colour now
  picture.SetPixel(1, 0, clBlack);
  picture.Transparent = true;
  target.Canvas().Draw(0, 0, picture);
  EXPECT_EQ(target.Pixel(0, 0), kGrey);
  EXPECT_EQ(target.Pixel(1, 0), clBlack);
}

TEST(Canvas, OpaqueBitmapCopiesEveryPixel) {
  TBitmap target = grey_canvas(3, 3);
  // Transparent is not set here, so the black corner of the cross replaces the grey.
  target.Canvas().Draw(0, 0, cross());
  EXPECT_EQ(target.Pixel(0, 0), clBlack);
  EXPECT_EQ(target.Pixel(1, 1), kRed);
}

struct ClipCase {
  const char* edge;
  int x, y;
};

class CanvasClipping : public ::testing::TestWithParam<ClipCase> {};

// A 3 × 3 opaque red square drawn partly outside a 4 × 4 target: exactly the overlapping
// pixels change, nothing wraps to another row.
TEST_P(CanvasClipping, DrawsOnlyTheOverlap) {
  const ClipCase& c = GetParam();
  TBitmap target = grey_canvas(4, 4);
  TBitmap square(3, 3);
  square.Canvas().FillRect({0, 0, 3, 3}, kRed);
  target.Canvas().Draw(c.x, c.y, square);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // The square covers c.x to c.x + 2. For "left", x = -2 leaves column 0 in rows 1 to 3; for
      // "corner", only (3, 3) changes; for "far outside", the square ends at -3 and nothing
      // changes.
      const bool inside = x >= c.x && x < c.x + 3 && y >= c.y && y < c.y + 3;
      EXPECT_EQ(target.Pixel(x, y), inside ? kRed : kGrey) << c.edge << " at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryEdge, CanvasClipping,
                         ::testing::Values(ClipCase{"left", -2, 1}, ClipCase{"top", 1, -2},
                                           ClipCase{"right", 2, 1}, ClipCase{"bottom", 1, 2},
                                           ClipCase{"corner", 3, 3}, ClipCase{"outside", 4, 0},
                                           ClipCase{"far outside", -5, -5}));

TEST(Canvas, IconIsBlendedByItsAlpha) {
  TBitmap target = grey_canvas(3, 1);
  TIcon icon(3, 1);
  icon.SetArgb(0, 0, 0xFFFF0000);  // opaque red
  icon.SetArgb(1, 0, 0x80FF0000);  // half red
  icon.SetArgb(2, 0, 0x00FF0000);  // invisible
  target.Canvas().Draw(0, 0, icon);
  EXPECT_EQ(target.Pixel(0, 0), kRed);
  // Green and blue have no icon share: 100·127 / 255 = 49.8, rounded to 50.
  EXPECT_EQ(target.Pixel(1, 0), RGB(178, 50, 50));  // (255·128 + 100·127) / 255, rounded
  EXPECT_EQ(target.Pixel(2, 0), kGrey);
}

TEST(Canvas, IconIsClippedAtTheEdges) {
  TBitmap target = grey_canvas(2, 2);
  TIcon icon(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) icon.SetArgb(x, y, 0xFF00FF00);
  // Only the icon's top-left pixel lands on the target here. The later draw at (-1, -1) brings in
  // only its bottom-right pixel, at (0, 0).
  target.Canvas().Draw(1, 1, icon);
  EXPECT_EQ(target.Pixel(1, 1), RGB(0, 255, 0));
  EXPECT_EQ(target.Pixel(0, 0), kGrey);
  target.Canvas().Draw(-1, -1, icon);
  EXPECT_EQ(target.Pixel(0, 0), RGB(0, 255, 0));
}

TEST(Canvas, PicturesEntirelyOutsideChangeNothing) {
  TIcon icon(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) icon.SetArgb(x, y, 0xFF00FF00);
  TBitmap square(2, 2);
  square.Canvas().FillRect({0, 0, 2, 2}, kRed);
  // Some positions overlap in one direction only, such as (0, 2) and (1, -9), so clipping has to
  // look at both axes.
  for (const TPoint at : {TPoint{2, 0}, TPoint{50, 1}, TPoint{0, 2}, TPoint{-2, 0}, TPoint{1, -9}}) {
    TBitmap target = grey_canvas(2, 2);
    target.Canvas().Draw(at.x, at.y, icon);
    target.Canvas().Draw(at.x, at.y, square);
    EXPECT_EQ(target, grey_canvas(2, 2)) << at.x << "," << at.y;
  }
}

TEST(Canvas, CopyRectCopiesThePlainRectangle) {
  TBitmap source(4, 4);
  source.SetPixel(2, 2, kRed);
  source.SetPixel(3, 3, kGrey);
  TBitmap target = grey_canvas(2, 2);
  // Right and bottom are exclusive: {2, 2, 4, 4} is the 2 x 2 block of columns and rows 2 and 3.
  // Target (1, 0) comes from source (3, 2), which was never set and is black.
  target.Canvas().CopyRect({0, 0, 2, 2}, source, {2, 2, 4, 4});
  EXPECT_EQ(target.Pixel(0, 0), kRed);
  EXPECT_EQ(target.Pixel(1, 0), clBlack) << "black is copied too: a plain copy";
  EXPECT_EQ(target.Pixel(1, 1), kGrey);
}

}  // namespace
