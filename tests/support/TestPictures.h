// Pictures for the tests of the unit, Qt and Windows programs: a test pattern in which every
// pixel differs from its neighbours, and a comparison that says where two pictures differ.
#pragma once

#include <cstdio>
#include <string>

#include "graphics/Bitmap.h"

// Every pixel differs from its neighbours in each channel, so that a swapped channel, row or
// column shows; pictures with other seeds differ from it at every pixel.
inline TBitmap test_pattern(int width, int height, int seed = 0) {
  TBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, RGB(x * 37 + 1 + seed, y * 53 + 2, (x ^ y) * 11 + 3 + seed));
  return bitmap;
}

// "" when both pictures have the same size and colours; else the sizes, or how many pixels
// differ and the first of them, row by row.
inline std::string picture_difference(const TBitmap& actual, const TBitmap& expected) {
  const auto hex = [](TColor color) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", unsigned(color));
    return std::string(text);
  };
  if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
    return "size " + std::to_string(actual.Width()) + "x" + std::to_string(actual.Height()) + ", expected " +
           std::to_string(expected.Width()) + "x" + std::to_string(expected.Height());
  int count = 0;
  std::string first;
  for (int y = 0; y < actual.Height(); ++y)
    for (int x = 0; x < actual.Width(); ++x)
      if (actual.Pixel(x, y) != expected.Pixel(x, y) && count++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + hex(actual.Pixel(x, y)) + ", expected " +
                hex(expected.Pixel(x, y));
  return count == 0 ? "" : std::to_string(count) + " pixels differ, first " + first;
}
