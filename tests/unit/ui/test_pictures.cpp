// The pictures of the main window as the program draws them: the calibration disc, the lamp
// bar, the close glyph, the window icon, the cursor pictures and the memo picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cursors/Masks.h"
#include "graphics/Bitmap.h"
#include "ui/Pictures.h"

namespace {

constexpr TColor kYellow = RGB(255, 255, 0);
constexpr TColor kCyan = RGB(0, 255, 255);
constexpr TColor kGreen = RGB(0, 255, 0);
constexpr TColor kRed = RGB(255, 0, 0);

bool is_black(TColor colour) { return colour == clBlack; }

// Counts the pixels that differ from clBlack, the colour that the tests in this file take as
// background.
int count_non_black(const TBitmap& picture) {
  int count = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) count += is_black(picture.Pixel(x, y)) ? 0 : 1;
  return count;
}

std::string at(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// ---------------------------------------------------------------------------------------------
// Every bitmap

struct NamedBitmap {
  const char* name;
  std::function<TBitmap()> make;
  int width, height;
};

// Pictures for the same cursor size need not be equally high: at 20 the fill arrow has 28 rows,
// while the outline and complementary pictures have 29. Each row therefore states its own height.
const NamedBitmap kBitmaps[] = {
    {"four_colour_disc", pictures::four_colour_disc, 32, 32},
    {"lamp_bar", pictures::lamp_bar, 93, 3},
    {"close_glyph", pictures::close_glyph, 23, 24},
    {"fill_arrow 15", [] { return pictures::fill_arrow(15); }, 15, 22},
    {"fill_arrow 20", [] { return pictures::fill_arrow(20); }, 20, 28},
    {"fill_arrow 32", [] { return pictures::fill_arrow(32); }, 32, 45},
    {"fill_arrow 48", [] { return pictures::fill_arrow(48); }, 48, 69},
    {"outline_picture 15", [] { return pictures::outline_picture(15); }, 15, 22},
    {"outline_picture 20", [] { return pictures::outline_picture(20); }, 20, 29},
    {"outline_picture 32", [] { return pictures::outline_picture(32); }, 32, 46},
    {"outline_picture 48", [] { return pictures::outline_picture(48); }, 48, 69},
    {"complementary_arrow 15", [] { return pictures::complementary_arrow(15); }, 15, 22},
    {"complementary_arrow 20", [] { return pictures::complementary_arrow(20); }, 20, 29},
    {"complementary_arrow 32", [] { return pictures::complementary_arrow(32); }, 32, 46},
    {"complementary_arrow 48", [] { return pictures::complementary_arrow(48); }, 48, 69},
    {"memo_picture", pictures::memo_picture, 323, 491},
};

TEST(Pictures, SizeDepthAndSeeThroughColour) {
  for (const NamedBitmap& entry : kBitmaps) {
    SCOPED_TRACE(entry.name);
    // The bitmaps come back with Transparent switched off, although their see-through colour is
    // already black. Turning transparency on is left to whoever uses the picture.
    const TBitmap picture = entry.make();
    EXPECT_EQ(picture.Width(), entry.width);
    EXPECT_EQ(picture.Height(), entry.height);
    EXPECT_EQ(picture.BitsPerPixel, 32);
    EXPECT_FALSE(picture.Transparent);
    // The lamp bar is the one picture that is never drawn transparently: it is green throughout.
    if (std::string(entry.name) != "lamp_bar") {
      EXPECT_EQ(picture.TransparentColor(), clBlack);
    }
  }
}

TEST(Pictures, EachCallDrawsTheSamePicture) {
  for (const NamedBitmap& entry : kBitmaps) {
    if (std::string(entry.name) == "memo_picture") continue;  // painted once and kept
    SCOPED_TRACE(entry.name);
    // Two separate calls are compared by their content, so a picture that depended on random
    // numbers or on state left by an earlier call would fail.
    EXPECT_TRUE(entry.make() == entry.make());
  }
  EXPECT_TRUE(pictures::window_icon() == pictures::window_icon());
}

// ---------------------------------------------------------------------------------------------
// Four-colour disc

// The coloured columns of each row, as the calibration expects them: rows, then the first and
// the last coloured column (none: first > last).
struct DiscRows {
  // Both ranges include their ends. The entry {5, 6, 4, 27} says that rows 5 and 6 are coloured
  // from column 4 to column 27. Row 16 is the horizontal arm of the cross and has the empty range
  // 1 to 0.
  int first_row, last_row, first_column, last_column;
};
const DiscRows kDiscRows[] = {
    {0, 0, 13, 19},   {31, 31, 13, 19}, {1, 1, 10, 21},   {30, 30, 10, 21}, {2, 2, 8, 23},
    {29, 29, 8, 23},  {3, 3, 7, 25},    {4, 4, 5, 26},    {27, 27, 5, 26},  {5, 6, 4, 27},
    {26, 26, 4, 27},  {7, 7, 3, 28},    {24, 24, 3, 28},  {8, 9, 2, 29},    {22, 23, 2, 29},
    {10, 12, 1, 30},  {20, 21, 1, 30},  {13, 15, 0, 31},  {17, 19, 0, 31},  {16, 16, 1, 0},
    {25, 25, 4, 28},  {28, 28, 6, 24},
};

TEST(FourColourDisc, EachRowIsColouredFromItsFirstToItsLastColumnExceptTheCross) {
  const TBitmap disc = pictures::four_colour_disc();
  // Marks the rows that the table mentions. A row left out of the table would otherwise go
  // unchecked without notice, so the loop at the end insists on all 32.
  std::array<bool, 32> row_seen{};
  for (const DiscRows& rows : kDiscRows)
    for (int y = rows.first_row; y <= rows.last_row; ++y) {
      row_seen[std::size_t(y)] = true;
      for (int x = 0; x < 32; ++x) {
        // Column 16 is the vertical arm of the cross and stays black in each row. In row 0 the
        // range 13 to 19 therefore means six coloured pixels: 13 to 15 and 17 to 19.
        const bool coloured = x != 16 && x >= rows.first_column && x <= rows.last_column;
        EXPECT_EQ(!is_black(disc.Pixel(x, y)), coloured) << "pixel " << at(x, y);
      }
    }
  for (int y = 0; y < 32; ++y)
    EXPECT_TRUE(row_seen[std::size_t(y)]) << "row " << y << " missing from the table";
}

TEST(FourColourDisc, QuadrantsHoldTheirColourOrANearShadeOfIt) {
  const TBitmap disc = pictures::four_colour_disc();
  struct QuadrantCase {
    const char* name;
    int left, top;
    TColor pure;
  };
  // The quadrants start at 0 or 17, which leaves out the cross at 16. The loops below ask for 16
  // pixels each way but stop at 32, so the right and lower quadrants are 15 pixels wide or high.
  const QuadrantCase kQuadrants[] = {{"top-left", 0, 0, kYellow},
                                     {"top-right", 17, 0, kCyan},
                                     {"bottom-left", 0, 17, kGreen},
                                     {"bottom-right", 17, 17, kRed}};
  for (const QuadrantCase& quadrant : kQuadrants) {
    SCOPED_TRACE(quadrant.name);
    int pure = 0, coloured = 0;
    for (int y = quadrant.top; y < quadrant.top + 16 && y < 32; ++y)
      for (int x = quadrant.left; x < quadrant.left + 16 && x < 32; ++x) {
        const TColor colour = disc.Pixel(x, y);
        // Black pixels lie outside the disc and say nothing about the shade of the quadrant, so
        // they count neither as coloured nor as wrong.
        if (is_black(colour)) continue;
        ++coloured;
        pure += colour == quadrant.pure ? 1 : 0;
        // A near shade keeps the zero channels at zero and the full channels close to full.
        for (int shift : {0, 8, 16}) {
          // The shift picks the same colour channel from both values. In the yellow quadrant
          // RGB(254, 254, 0) passes, since 254 is at least 250 and the empty channel is 0, while
          // RGB(255, 255, 1) fails.
          const int want = int(quadrant.pure >> shift & 0xFF), got = int(colour >> shift & 0xFF);
          if (want == 0) {
            EXPECT_EQ(got, 0) << "pixel " << at(x, y);
          } else {
            EXPECT_GE(got, 250) << "pixel " << at(x, y);
          }
        }
      }
    // The lower bound on coloured pixels comes first because the share below means little without
    // it. With 200 coloured pixels, 200 * 3 / 4 is 150, so at least 151 must be pure.
    EXPECT_GT(coloured, 150);
    EXPECT_GT(pure, coloured * 3 / 4) << "most of the quadrant has the pure colour";
  }
}

TEST(FourColourDisc, NamedPixels) {
  const TBitmap disc = pictures::four_colour_disc();
  struct PixelCase {
    int x, y;
    TColor colour;
  };
  // Takes one pixel well inside each quadrant, then points on both arms of the cross and at its
  // centre, then three corners that lie outside the disc.
  const PixelCase kPixels[] = {
      {8, 8, kYellow},  {24, 8, kCyan},    {8, 24, kGreen}, {24, 24, kRed},    {16, 8, clBlack},
      {8, 16, clBlack}, {16, 16, clBlack}, {0, 0, clBlack}, {31, 31, clBlack}, {0, 31, clBlack},
  };
  for (const PixelCase& pixel : kPixels)
    EXPECT_EQ(disc.Pixel(pixel.x, pixel.y), pixel.colour) << "pixel " << at(pixel.x, pixel.y);
}

TEST(FourColourDisc, PixelsBesideTheCrossCarryNearShades) {
  const TBitmap disc = pictures::four_colour_disc();
  const TColor pure[] = {kYellow, kCyan, kGreen, kRed};
  // Both arrays follow the quadrant index computed in the loop: top-left, top-right, bottom-left,
  // bottom-right. Reordering one of them means reordering the other and the index.
  const TColor near_shades[] = {RGB(254, 254, 0), RGB(0, 254, 254), RGB(0, 254, 0), RGB(254, 0, 0)};
  std::array<int, 4> seen{};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool beside_cross = x == 15 || x == 17 || y == 15 || y == 17;
      const TColor colour = disc.Pixel(x, y);
      if (!beside_cross || is_black(colour)) continue;
      // The lower half adds 2 and the right half adds 1, so pixel (17, 20) belongs to quadrant 3,
      // which is red. Pixels on the cross itself do not matter here, because they are black and
      // were skipped above.
      const std::size_t quadrant = (y > 16 ? 2 : 0) + (x > 16 ? 1 : 0);
      // No coloured pixel beside the cross may have the pure colour. Only those with exactly the
      // listed near shade are counted, so other shades are tolerated as long as more than ten
      // match.
      EXPECT_NE(colour, pure[quadrant]) << "pixel " << at(x, y);
      seen[quadrant] += colour == near_shades[quadrant] ? 1 : 0;
    }
  for (std::size_t quadrant = 0; quadrant < 4; ++quadrant)
    EXPECT_GT(seen[quadrant], 10) << "quadrant " << quadrant;
}

// ---------------------------------------------------------------------------------------------
// Lamp bar

TEST(LampBar, LightGreenShadesBrightestAtTheRightEnd) {
  const TBitmap bar = pictures::lamp_bar();
  // Expected range and mean of one colour channel. The function pointer lets the same loop run for
  // red, green and blue.
  struct Channel {
    const char* name;
    int (*value)(TColor);
    int low, high, average;
  };
  const Channel kChannels[] = {
      {"red", GetRValue, 0x73, 0x82, 0x78},
      {"green", GetGValue, 0xF2, 0xFE, 0xF5},
      {"blue", GetBValue, 0x63, 0x78, 0x69},
  };
  for (const Channel& channel : kChannels) {
    SCOPED_TRACE(channel.name);
    long sum = 0;
    // Starts below any channel value, so the first pixel always replaces it.
    int brightest = -1;
    for (int y = 0; y < bar.Height(); ++y)
      for (int x = 0; x < bar.Width(); ++x) {
        const int value = channel.value(bar.Pixel(x, y));
        EXPECT_GE(value, channel.low) << "pixel " << at(x, y);
        EXPECT_LE(value, channel.high) << "pixel " << at(x, y);
        sum += value;
        brightest = std::max(brightest, value);
      }
    // The mean is taken over 93 * 3 = 279 pixels. For red the expected mean is 120, so results
    // from 118.5 to 121.5 pass.
    EXPECT_NEAR(double(sum) / (bar.Width() * bar.Height()), channel.average, 1.5);
    // The loop has shown that no pixel exceeds the upper limit. This line shows that the limit is
    // reached, and the next one that the top pixel of the last column reaches it.
    EXPECT_EQ(brightest, channel.high);
    EXPECT_EQ(channel.value(bar.Pixel(bar.Width() - 1, 0)), channel.high) << "the right end is the brightest";
  }
  // Along each row the light never falls towards the right.
  for (int y = 0; y < bar.Height(); ++y)
    for (int x = 1; x < bar.Width(); ++x) {
      // Compares the sum of the three channels of neighbouring pixels. Equal sums are allowed, so
      // the bar may have flat stretches, but no step to the right may be darker.
      const TColor left = bar.Pixel(x - 1, y), right = bar.Pixel(x, y);
      EXPECT_LE(GetRValue(left) + GetGValue(left) + GetBValue(left),
                GetRValue(right) + GetGValue(right) + GetBValue(right))
          << "pixel " << at(x, y);
    }
}

// ---------------------------------------------------------------------------------------------
// Close glyph

TEST(CloseGlyph, RedSquareWithWhiteRimWhiteCrossAndHighlight) {
  const TBitmap glyph = pictures::close_glyph();
  // Each sample carries a predicate instead of a colour, because the highlight is only known by a
  // range: full red, at least 128 green and no blue. The other samples test for one exact colour.
  struct PixelCase {
    const char* what;
    int x, y;
    std::function<bool(TColor)> holds;
  };
  const PixelCase kPixels[] = {
      {"corner outside the rounded square", 0, 0, is_black},
      {"corner outside the rounded square", 22, 0, is_black},
      {"corner outside the rounded square", 0, 23, is_black},
      {"corner outside the rounded square", 22, 23, is_black},
      {"rim at the top", 11, 1, [](TColor c) { return c == clWhite; }},
      {"rim at the left", 1, 12, [](TColor c) { return c == clWhite; }},
      {"rim at the bottom", 11, 22, [](TColor c) { return c == clWhite; }},
      {"middle of the X", 11, 12, [](TColor c) { return c == clWhite; }},
      {"red above the X", 11, 4, [](TColor c) { return c == kRed; }},
      {"darker red at the right", 20, 12, [](TColor c) { return c == RGB(242, 0, 0); }},
      {"darker red at the bottom", 11, 20, [](TColor c) { return c == RGB(242, 0, 0); }},
      {"highlight in the top-left corner",
       3, 3, [](TColor c) { return GetRValue(c) == 255 && GetGValue(c) >= 128 && GetBValue(c) == 0; }},
  };
  for (const PixelCase& pixel : kPixels)
    EXPECT_TRUE(pixel.holds(glyph.Pixel(pixel.x, pixel.y)))
        << pixel.what << " " << at(pixel.x, pixel.y) << " is " << std::hex << glyph.Pixel(pixel.x, pixel.y);
}

// ---------------------------------------------------------------------------------------------
// Window icon

constexpr std::uint32_t kIconCyan = 0xFF80FFFF;  // 0xAARRGGBB
constexpr std::uint32_t kIconBlue = 0xFF0000FF;

// The box that holds the letter, 4 columns by 8 rows with both ends included. The test below
// treats its pixels separately from those of the arrow.
bool in_letter(int x, int y) { return x >= 21 && x <= 24 && y >= 4 && y <= 11; }

TEST(WindowIcon, CyanArrowWithTipAt8And4AndBlueLetter) {
  const TIcon icon = pictures::window_icon();
  ASSERT_EQ(icon.Width(), 32);
  ASSERT_EQ(icon.Height(), 32);
  // The bounds start inside out, so the first opaque pixel sets all four. An icon with no arrow
  // would keep left at 32 and fail the checks on position.
  int left = 32, top = 32, right = -1, bottom = -1, cyan = 0, blue = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const std::uint32_t argb = icon.Argb(x, y);
      const int alpha = int(argb >> 24);
      EXPECT_TRUE(alpha == 0 || alpha == 255) << "pixel " << at(x, y);
      // Letter pixels are either blue or fully transparent. The continue keeps them out of the
      // bounds, which would otherwise stretch to the right and no longer describe the arrow alone.
      if (in_letter(x, y)) {
        EXPECT_TRUE(argb == kIconBlue || alpha == 0) << "letter pixel " << at(x, y);
        blue += argb == kIconBlue ? 1 : 0;
        continue;
      }
      if (alpha == 0) continue;
      EXPECT_NE(argb, kIconBlue) << "blue outside the letter at " << at(x, y);
      cyan += argb == kIconCyan ? 1 : 0;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  EXPECT_EQ(left, 8);
  EXPECT_EQ(top, 4);
  // With the left edge at 8, a width of 17 give or take 1 puts the last column between 23 and 25.
  // In the same way the last row lies between 25 and 27.
  EXPECT_NEAR(right - left + 1, 17, 1);
  EXPECT_NEAR(bottom - top + 1, 23, 1);
  EXPECT_GT(cyan, 80);
  EXPECT_GE(blue, 12);
  // The tip is the single opaque pixel of the top row of the arrow, and part of the dark outline.
  const std::uint32_t tip = icon.Argb(8, 4);
  EXPECT_EQ(tip >> 24, 255u);
  // Dark means that red, green and blue together stay below 200 out of a possible 765. The exact
  // outline colour is left open.
  EXPECT_LT(int(tip >> 16 & 0xFF) + int(tip >> 8 & 0xFF) + int(tip & 0xFF), 200);
  EXPECT_EQ(icon.Argb(9, 4) >> 24, 0u);
  // Every cyan pixel is walled in by the outline: none touches a transparent pixel.
  for (int y = 1; y < 31; ++y)
    for (int x = 1; x < 31; ++x) {
      // The scan leaves out the outermost pixels, so the eight neighbours looked up below are
      // always inside the icon.
      if (icon.Argb(x, y) != kIconCyan) continue;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          EXPECT_NE(icon.Argb(x + dx, y + dy) >> 24, 0u) << "cyan pixel " << at(x, y) << " at the edge";
    }
}

// The desktop's icon sizes show the 32 x 32 design: wherever the design has a pixel inside a
// 3 x 3 block of one colour, the larger or smaller icon has that colour at the block's centre;
// the dark outline is there at every size.
TEST(WindowIcon, EverySizeDrawsTheSameDesign) {
  const TIcon design = pictures::window_icon();
  for (const int size : {16, 24, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const TIcon icon = pictures::window_icon(size);
    ASSERT_EQ(icon.Width(), size);
    ASSERT_EQ(icon.Height(), size);
    int compared = 0;
    for (int y = 1; y < 31; ++y)
      for (int x = 1; x < 31; ++x) {
        // A design pixel is compared only if its whole 3 x 3 block has one colour. Near an edge,
        // scaling may rightly give another result. Transparent blocks count as well, so the
        // background is compared too.
        bool uniform = true;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) uniform = uniform && design.Argb(x + dx, y + dy) == design.Argb(x, y);
        if (!uniform) continue;
        // Maps the centre of the design pixel to the other size. Design column 10 becomes 10.5 *
        // 64 / 32 = 21 at size 64, and 10.5 * 16 / 32 = 5.25, cut to 5, at size 16.
        const int scaled_x = int((x + 0.5) * size / 32), scaled_y = int((y + 0.5) * size / 32);
        EXPECT_EQ(icon.Argb(scaled_x, scaled_y), design.Argb(x, y)) << "design pixel " << at(x, y);
        ++compared;
      }
    EXPECT_GT(compared, 500);
    int outline = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const std::uint32_t argb = icon.Argb(x, y);
        // Counts opaque pixels that are neither of the two fill colours. The number required grows
        // with the side of the icon and not with its area, as suits a line: 32 pixels at size 16
        // and 512 at size 256.
        outline += (argb >> 24) == 255 && argb != kIconCyan && argb != kIconBlue ? 1 : 0;
      }
    EXPECT_GE(outline, size * 2) << "no dark outline around the arrow";
  }
}

// ---------------------------------------------------------------------------------------------
// Cursor pictures

struct CursorSize {
  int size;
  MaskId fill;
  int complementary_count;
  int fill_pixels_left_uncovered;  // at most
};
const CursorSize kCursorSizes[] = {
    {15, MaskId::Fill15, 164, 2},
    {20, MaskId::Fill20, 305, 0},
    {32, MaskId::Fill32, 766, 0},
    {48, MaskId::Fill48, 1684, 0},
};

TEST(CursorPictures, FillArrowsHoldTheirMaskInWhiteOnBlack) {
  for (const CursorSize& size : kCursorSizes) {
    SCOPED_TRACE(size.size);
    const TBitmap picture = pictures::fill_arrow(size.size);
    const CursorMask& mask = cursor_mask(size.fill);
    // The picture must have the mask's size before the pixel loops run, because they use the
    // mask's bounds to read from the picture.
    ASSERT_EQ(picture.Width(), mask.width);
    ASSERT_EQ(picture.Height(), mask.height);
    for (int y = 0; y < mask.height; ++y)
      for (int x = 0; x < mask.width; ++x)
        EXPECT_EQ(picture.Pixel(x, y), mask.contains(x, y) ? clWhite : clBlack) << "pixel " << at(x, y);
  }
}

TEST(CursorPictures, OutlinePicturesAreAllBlack) {
  for (const CursorSize& size : kCursorSizes) {
    SCOPED_TRACE(size.size);
    const TBitmap picture = pictures::outline_picture(size.size);
    // An all-black picture and an empty one would both give a count of 0, so the picture is first
    // shown to have content.
    EXPECT_FALSE(picture.Empty());
    EXPECT_EQ(count_non_black(picture), 0);
  }
}

TEST(CursorPictures, ComplementaryArrowsAreGreenWithAWhiteHighlightNearTheTip) {
  for (const CursorSize& size : kCursorSizes) {
    SCOPED_TRACE(size.size);
    const TBitmap picture = pictures::complementary_arrow(size.size);
    EXPECT_EQ(count_non_black(picture), size.complementary_count);
    EXPECT_EQ(picture.Pixel(0, 0), kGreen) << "the tip";
    int green = 0, highlight = 0;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) {
        const TColor colour = picture.Pixel(x, y);
        if (is_black(colour)) continue;
        // Two light shades count as highlight, pure white and RGB(240, 240, 240). Any other colour
        // that is neither black nor green fails on the next line.
        const bool light = colour == clWhite || colour == RGB(240, 240, 240);
        EXPECT_TRUE(colour == kGreen || light) << "pixel " << at(x, y) << " is " << std::hex << colour;
        green += colour == kGreen ? 1 : 0;
        if (light) {
          ++highlight;
          // At size 15 the picture is 15 by 22, so the highlight must stay in columns 0 to 4 and
          // rows 0 to 6.
          EXPECT_LT(x, picture.Width() / 3) << "highlight far from the tip at " << at(x, y);
          EXPECT_LT(y, picture.Height() / 3) << "highlight far from the tip at " << at(x, y);
        }
      }
    EXPECT_GT(highlight, 0);
    // With 164 coloured pixels the integer division gives 147, so at least 148 must be green.
    EXPECT_GT(green, size.complementary_count * 9 / 10);
  }
}

TEST(CursorPictures, ComplementaryArrowsCoverTheFillArrowOfTheirSize) {
  for (const CursorSize& size : kCursorSizes) {
    SCOPED_TRACE(size.size);
    const TBitmap picture = pictures::complementary_arrow(size.size);
    const CursorMask& fill = cursor_mask(size.fill);
    int uncovered = 0;
    // Walks through the pixels of the mask and not the whole picture, since only fill pixels that
    // are black in the complementary arrow matter here.
    for (const MaskPixel& pixel : fill.pixels) uncovered += is_black(picture.Pixel(pixel.x, pixel.y)) ? 1 : 0;
    EXPECT_LE(uncovered, size.fill_pixels_left_uncovered);
    // The border around the fill arrow: every pixel next to a fill pixel, toward the tip, is covered.
    if (size.size == 15) continue;
    // Looks at fill pixels with no fill to their left or above them. If (5, 5) is such a pixel,
    // the diagonal neighbour (4, 4) must be coloured. Size 15 has left the loop by now.
    for (const MaskPixel& pixel : fill.pixels)
      if (!fill.contains(pixel.x - 1, pixel.y) && !fill.contains(pixel.x, pixel.y - 1)) {
        EXPECT_FALSE(is_black(picture.Pixel(pixel.x - 1, pixel.y - 1)))
            << "border at " << at(pixel.x - 1, pixel.y - 1);
      }
  }
}

TEST(CursorPictures, SmallestComplementaryArrowHasTheShapeOfTheLivePreview) {
  const TBitmap picture = pictures::complementary_arrow(15);
  const CursorMask& shape = cursor_mask(MaskId::Complementary15);
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      EXPECT_EQ(!is_black(picture.Pixel(x, y)), shape.contains(x, y)) << "pixel " << at(x, y);
}

TEST(CursorPictures, UnknownSizesAreRefused) {
  // None of these is among the four supported sizes 15, 20, 32 and 48. Any exception type is
  // accepted, but returning a picture, for example of the nearest size, is not.
  for (int size : {0, 16, 64}) {
    EXPECT_ANY_THROW(pictures::fill_arrow(size)) << size;
    EXPECT_ANY_THROW(pictures::outline_picture(size)) << size;
    EXPECT_ANY_THROW(pictures::complementary_arrow(size)) << size;
  }
}

// ---------------------------------------------------------------------------------------------
// Memo picture

// Position relative to the oval that fills the picture: 0 at its centre, 1 on its edge.
double oval_radius(int x, int y) {
  // Adding 0.5 measures from the middle of the pixel. The picture is 323 by 491, so 161.5 and
  // 245.5 are both its centre and its half axes. Pixel (161, 245) gives exactly 0, and (0, 245)
  // gives about 0.997.
  const double u = (x + 0.5 - 161.5) / 161.5, v = (y + 0.5 - 245.5) / 245.5;
  return std::sqrt(u * u + v * v);
}

// Holds one copy of the memo picture for all tests of the suite, made before the first and deleted
// after the last. The tests reach it through a const reference, so none can change what the next
// one sees.
class MemoPicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { picture_ = new TBitmap(pictures::memo_picture()); }
  static void TearDownTestSuite() {
    delete picture_;
    picture_ = nullptr;
  }
  static const TBitmap& picture() { return *picture_; }

 private:
  static TBitmap* picture_;
};
TBitmap* MemoPicture::picture_ = nullptr;

TEST_F(MemoPicture, BlackOutsideTheOvalAndNeverBlackInside) {
  int outside = 0, inside = 0;
  for (int y = 0; y < picture().Height(); ++y)
    for (int x = 0; x < picture().Width(); ++x) {
      const double radius = oval_radius(x, y);
      // Pixels between 0.999 and 1.001 are not judged, because rounding may put them on either
      // side of the edge.
      if (radius > 1.001) {
        ++outside;
        EXPECT_TRUE(is_black(picture().Pixel(x, y))) << "pixel " << at(x, y) << " outside the oval";
      } else if (radius < 0.999) {
        ++inside;
        EXPECT_FALSE(is_black(picture().Pixel(x, y))) << "pixel " << at(x, y) << " inside the oval";
      }
    }
  // The oval covers about 124,600 of the 158,593 pixels, which leaves some 34,000 outside. The two
  // minimum counts show that both branches saw nearly the whole picture or a large part of the
  // border.
  EXPECT_GT(outside, 20000);
  EXPECT_GT(inside, 120000);
}

TEST_F(MemoPicture, CornerUnderTheArrowIsBlack) {
  // The whole 48 by 64 corner lies outside the oval. Even its innermost pixel, (47, 63), has a
  // radius of about 1.02.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 48; ++x) EXPECT_TRUE(is_black(picture().Pixel(x, y))) << "pixel " << at(x, y);
}

// The blank memo: an oval around (161.5, 356), 208 wide and 136 high.
bool in_memo(int x, int y) {
  // 104 and 68 are half of the memo's width and height. The sum of squares is compared with 1
  // directly, which needs no square root.
  const double u = (x + 0.5 - 161.5) / 104.0, v = (y + 0.5 - 356.0) / 68.0;
  return u * u + v * v < 1.0;
}

TEST_F(MemoPicture, MemoIsANearWhiteBlank) {
  int memo_pixels = 0;
  // The rectangle is somewhat larger than the memo, which spans roughly columns 58 to 265 and rows
  // 288 to 423, so in_memo() decides and not the loop limits.
  for (int y = 280; y < 430; ++y)
    for (int x = 50; x < 275; ++x) {
      if (!in_memo(x, y)) continue;
      ++memo_pixels;
      EXPECT_FALSE(is_black(picture().Pixel(x, y))) << "pixel " << at(x, y);
    }
  // The area of the oval is about 22,200 pixels, so this count fails if the loops or in_memo()
  // cover much less than the whole memo.
  EXPECT_GT(memo_pixels, 20000);
  // Its middle, clear of the wing tips and the claws, is blank paper.
  for (int y = 305; y <= 385; ++y)
    for (int x = 100; x <= 223; ++x) {
      const TColor colour = picture().Pixel(x, y);
      // The darkest channel sets the brightness and the distance between the channels sets the
      // tint. RGB(230, 225, 215) passes with a spread of 15, while RGB(240, 235, 220) is bright
      // enough but fails with a spread of 20.
      EXPECT_GE(std::min({GetRValue(colour), GetGValue(colour), GetBValue(colour)}), 215)
          << "pixel " << at(x, y);
      EXPECT_LE(std::max({GetRValue(colour), GetGValue(colour), GetBValue(colour)}) -
                    std::min({GetRValue(colour), GetGValue(colour), GetBValue(colour)}),
                16)
          << "pixel " << at(x, y) << " is not a neutral white";
    }
}

TEST_F(MemoPicture, WordAboveTheMemoIsLightOnTheDarkerPlumage) {
  // The letters are light strokes; the plumage around them is clearly darker.
  int light = 0, dark = 0;
  for (int y = 236; y <= 276; ++y)
    for (int x = 88; x <= 236; ++x) {
      const TColor colour = picture().Pixel(x, y);
      const int sum = GetRValue(colour) + GetGValue(colour) + GetBValue(colour);
      // Light means an average channel value above 225 and dark one below 150. Shades between them
      // count as neither, so soft edges of the letters do not disturb the result. The area has 149
      // * 41 = 6109 pixels.
      light += sum > 3 * 225 ? 1 : 0;
      dark += sum < 3 * 150 ? 1 : 0;
    }
  EXPECT_GT(light, 800);
  EXPECT_GT(dark, 1500);
}

TEST_F(MemoPicture, EyesHaveBrightIrisesAroundDarkPupils) {
  struct Eye {
    const char* name;
    int x, y;
  };
  const Eye kEyes[] = {{"left", 121, 153}, {"right", 201, 153}};
  for (const Eye& eye : kEyes) {
    SCOPED_TRACE(eye.name);
    // The pupil is sampled three pixels right of and below the listed centre. The three channels
    // together must stay under 90, an average below 30.
    const TColor pupil = picture().Pixel(eye.x + 3, eye.y + 3);
    EXPECT_LT(GetRValue(pupil) + GetGValue(pupil) + GetBValue(pupil), 90);
    int iris = 0;
    for (int y = eye.y - 27; y <= eye.y + 27; ++y)
      for (int x = eye.x - 27; x <= eye.x + 27; ++x) {
        const TColor colour = picture().Pixel(x, y);
        // Orange needs strong red, some green, little blue, and red more than 40 above green.
        // RGB(230, 140, 20) counts, while the yellower RGB(230, 200, 20) does not. The window
        // searched is 55 by 55 pixels around the centre.
        iris += GetRValue(colour) > 180 && GetGValue(colour) > 60 && GetBValue(colour) < 80 &&
                        GetRValue(colour) > GetGValue(colour) + 40
                    ? 1
                    : 0;
      }
    EXPECT_GT(iris, 800) << "orange iris pixels";
  }
}

TEST_F(MemoPicture, PlumageIsBrownAndTextured) {
  // Beside the word and above the wings: warm brown feathers with visible structure.
  long red = 0, green = 0, blue = 0;
  // The extremes start at the wrong ends, 0 for the lightest and 765 for the darkest, so the first
  // pixel sets both.
  int count = 0, lightest = 0, darkest = 255 * 3;
  for (int y = 240; y < 280; ++y)
    for (int x = 60; x < 84; ++x) {
      const TColor colour = picture().Pixel(x, y);
      red += GetRValue(colour);
      green += GetGValue(colour);
      blue += GetBValue(colour);
      ++count;
      const int sum = GetRValue(colour) + GetGValue(colour) + GetBValue(colour);
      lightest = std::max(lightest, sum);
      darkest = std::min(darkest, sum);
    }
  // The three sums cover the same 960 pixels, so comparing them is the same as comparing the
  // averages. Red above green above blue is what makes the tone a warm brown.
  EXPECT_GT(red, green);
  EXPECT_GT(green, blue);
  EXPECT_GT(red / count, 60);
  EXPECT_GT(lightest - darkest, 90) << "no feather texture";
}

}  // namespace
