// Pictures made ready for the window: see-through key colour, premultiplied alpha, and the
// scaling every backend shows alike (area average when reducing, repeated pixels when enlarging).
#include <gtest/gtest.h>

#include <vector>

#include "graphics/ReadyPicture.h"

namespace {

// A picture from rows of premultiplied words.
ReadyPicture picture_of(int width, int height, std::vector<std::uint32_t> pixels) {
  return ReadyPicture{width, height, std::move(pixels)};
}

constexpr std::uint32_t kOpaqueRed = 0xFFFF0000, kOpaqueBlue = 0xFF0000FF, kOpaqueWhite = 0xFFFFFFFF,
                        kOpaqueBlack = 0xFF000000, kClear = 0;

TEST(ReadyPicture, AKeyedBitmapLeavesOutExactlyItsBottomLeftColour) {
  TBitmap bitmap(3, 2);
  bitmap.SetPixel(0, 0, clRed);
  bitmap.SetPixel(1, 0, RGB(0, 0, 1));  // near-black is not the key
  bitmap.SetPixel(2, 0, clBlack);
  bitmap.SetPixel(0, 1, clBlack);  // the key colour
  bitmap.SetPixel(1, 1, clWhite);
  bitmap.SetPixel(2, 1, clBlack);

  const ReadyPicture keyed = ready_picture(bitmap, true);
  EXPECT_EQ(keyed.pixels, (std::vector<std::uint32_t>{kOpaqueRed, 0xFF000001, kClear, kClear, kOpaqueWhite, kClear}));
  const ReadyPicture opaque = ready_picture(bitmap, false);
  EXPECT_EQ(opaque.pixels,
            (std::vector<std::uint32_t>{kOpaqueRed, 0xFF000001, kOpaqueBlack, kOpaqueBlack, kOpaqueWhite, kOpaqueBlack}));
}

TEST(ReadyPicture, AnIconIsPremultipliedByItsAlpha) {
  TIcon icon(3, 1);
  icon.SetArgb(0, 0, 0x80FF8000);  // half-transparent orange
  icon.SetArgb(1, 0, 0x00FFFFFF);  // fully transparent white: nothing at all
  icon.SetArgb(2, 0, 0xFF123456);
  EXPECT_EQ(ready_picture(icon).pixels, (std::vector<std::uint32_t>{0x80804000, kClear, 0xFF123456}));
}

struct ScaleCase {
  const char* what;
  ReadyPicture source;
  int width, height;
  std::vector<std::uint32_t> expected;
};

TEST(ReadyPicture, ScalingTable) {
  const ScaleCase cases[] = {
      {"same size: unchanged", picture_of(2, 1, {kOpaqueRed, kOpaqueBlue}), 2, 1, {kOpaqueRed, kOpaqueBlue}},
      {"halved: each target pixel is the mean of its 2x2 block",
       picture_of(4, 2, {kOpaqueWhite, kOpaqueBlack, kOpaqueRed, kOpaqueRed,  //
                         kOpaqueBlack, kOpaqueWhite, kOpaqueRed, kOpaqueBlue}),
       2, 1, {0xFF808080, 0xFFBF0040}},
      {"three to two: the middle pixel is shared half and half",
       picture_of(3, 1, {0xFF000000, 0xFF0000FF, 0xFF00FF00}), 2, 1, {0xFF000055, 0xFF00AA55}},
      {"doubled: pixels repeat, no blur", picture_of(2, 1, {kOpaqueRed, kOpaqueBlue}), 4, 2,
       {kOpaqueRed, kOpaqueRed, kOpaqueBlue, kOpaqueBlue, kOpaqueRed, kOpaqueRed, kOpaqueBlue, kOpaqueBlue}},
      {"reduced beside a see-through pixel: the edge is half covered, not darkened",
       picture_of(2, 1, {kOpaqueWhite, kClear}), 1, 1, {0x80808080}},
      {"wider but lower: each direction on its own", picture_of(1, 2, {kOpaqueRed, kOpaqueBlue}), 2, 1,
       {0xFF800080, 0xFF800080}},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadyPicture result = scaled(c.source, c.width, c.height);
    EXPECT_EQ(result.width, c.width);
    EXPECT_EQ(result.height, c.height);
    EXPECT_EQ(result.pixels, c.expected);
  }
}

TEST(ReadyPicture, AScreenshotShrunkToAThumbnailKeepsItsLargeAreas) {
  // Four solid quadrants of an odd-sized picture, reduced at a ratio that is not a whole number.
  TBitmap screen(1280, 1024);
  for (int y = 0; y < screen.Height(); ++y)
    for (int x = 0; x < screen.Width(); ++x)
      screen.SetPixel(x, y, y < 512 ? (x < 640 ? clRed : clLime) : (x < 640 ? clBlue : clWhite));
  const ReadyPicture thumbnail = scaled(ready_picture(screen, false), 241, 193);
  EXPECT_EQ(thumbnail.Pixel(10, 10), 0xFFFF0000u);
  EXPECT_EQ(thumbnail.Pixel(230, 10), 0xFF00FF00u);
  EXPECT_EQ(thumbnail.Pixel(10, 180), 0xFF0000FFu);
  EXPECT_EQ(thumbnail.Pixel(230, 180), 0xFFFFFFFFu);
  // The column where red meets green mixes both, as the eye would.
  const std::uint32_t seam = thumbnail.Pixel(120, 10);
  EXPECT_GT(seam >> 16 & 0xFF, 0u);
  EXPECT_GT(seam >> 8 & 0xFF, 0u);
}

}  // namespace

namespace {

TEST(ReadyPicture, ABitmapOrIconScaledOnTheWayMatchesOneScaledAfterwards) {
  TBitmap bitmap(7, 5);
  TIcon icon(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      bitmap.SetPixel(x, y, (x + y) % 3 == 0 ? clBlack : RGB(30 * x, 40 * y, 200));
      icon.SetArgb(x, y, std::uint32_t((x * 40) << 24 | (y * 50) << 16 | 0x80));
    }
  bitmap.SetPixel(0, 4, clBlack);  // the key colour
  for (const auto& [width, height] : {std::pair{3, 2}, std::pair{14, 11}, std::pair{7, 2}, std::pair{2, 9}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    EXPECT_EQ(ready_picture(bitmap, true, width, height), scaled(ready_picture(bitmap, true), width, height));
    EXPECT_EQ(ready_picture(bitmap, false, width, height), scaled(ready_picture(bitmap, false), width, height));
    EXPECT_EQ(ready_picture(icon, width, height), scaled(ready_picture(icon), width, height));
  }
}

}  // namespace
