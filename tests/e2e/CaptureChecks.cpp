#include "CaptureChecks.h"

#include <cstdio>

#include "Pictures.h"
#include "WindowControls.h"

namespace {

std::string colour_text(QRgb colour) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", colour);
  return text;
}

std::string size_text(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

std::string point_text(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// How `got` differs from `expected` at the pixels of `region`, which lies on both pictures.
std::string difference_inside(const QImage& got, const QImage& expected, const QRect& region) {
  int count = 0;
  std::string first;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x) {
      if (rgb(got, x, y) == rgb(expected, x, y)) continue;
      if (count++ == 0)
        first = point_text(x, y) + ": " + colour_text(rgb(got, x, y)) + " instead of " + colour_text(rgb(expected, x, y));
    }
  if (count == 0) return "";
  return std::to_string(count) + " pixels differ, the first at " + first;
}

}  // namespace

std::string picture_difference(const QImage& got, const QImage& expected) {
  if (got.size() != expected.size())
    return got.isNull() ? "no picture"
                        : "the size is " + size_text(got.width(), got.height()) + " instead of " +
                              size_text(expected.width(), expected.height());
  return difference_inside(got, expected, expected.rect());
}

QImage background_screen() {
  QImage screen(XSession::kWidth, XSession::kHeight, QImage::Format_RGB32);
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x) screen.setPixel(x, y, 0xFF000000u | XSession::background_pixel(x, y));
  return screen;
}

std::string background_difference(const QImage& screenshot) { return picture_difference(screenshot, background_screen()); }

std::string background_difference(const QImage& screenshot, const QRect& region) {
  const QImage background = background_screen();
  if (!screenshot.rect().contains(region) || !background.rect().contains(region))
    return "the region " + size_text(region.width(), region.height()) + " at " + point_text(region.x(), region.y()) +
           " is not all on the screen";
  return difference_inside(screenshot, background, region);
}

std::string arrow_difference(const QImage& composite, const QImage& raw, int x, int y) {
  return picture_difference(composite, with_fill32_at(raw, x, y));
}

std::string window_back_difference(const WindowInfo& window, int left, int top) {
  if (!window.viewable) return "not shown";
  if (window.x == left && window.y == top && window.width == kShownAgainWidth && window.height == kShownAgainHeight)
    return "";
  return size_text(window.width, window.height) + " at " + point_text(window.x, window.y) + " instead of " +
         size_text(kShownAgainWidth, kShownAgainHeight) + " at " + point_text(left, top);
}

std::string disc_difference(const QImage& picture, int origin_x, int origin_y, int left, int top) {
  // The disc's quarters, split by a black cross: (x, y) inside the disc and the colour there.
  struct Sample {
    int x, y;
    QRgb colour;
  };
  constexpr Sample kSamples[] = {
      {8, 8, 0xFFFF00u}, {24, 8, 0x00FFFFu}, {8, 24, 0x00FF00u}, {24, 24, 0xFF0000u}, {16, 8, 0x000000u}};
  for (const Sample& sample : kSamples) {
    const int x = left + kDisc.x + sample.x - origin_x, y = top + kDisc.y + sample.y - origin_y;
    if (!picture.rect().contains(x, y)) return "the disc's point " + point_text(x + origin_x, y + origin_y) + " is not on the picture";
    if (rgb(picture, x, y) != sample.colour)
      return "the disc's point " + point_text(x + origin_x, y + origin_y) + " is " + colour_text(rgb(picture, x, y)) +
             " instead of " + colour_text(sample.colour);
  }
  return "";
}
