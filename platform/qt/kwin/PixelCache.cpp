#include "platform/qt/kwin/PixelCache.h"

#include <algorithm>

PixelCache::PixelCache(AreaSource source, int side) : source_(std::move(source)), side_(std::max(side, 1)) {}

void PixelCache::set_screen(const TRect& screen) { screen_ = screen; }

void PixelCache::new_tick() { read_this_tick_ = false; }

void PixelCache::refresh(int x, int y, int width, int height) {
  if (read_this_tick_) return;
  const bool moved = !asked_at_ || *asked_at_ != TPoint{x, y};
  const bool larger = width > asked_width_ || height > asked_height_;
  if (!moved && !larger) return;

  read_this_tick_ = true;
  asked_at_ = TPoint{x, y};
  asked_width_ = std::max(side_, width);
  asked_height_ = std::max(side_, height);
  TRect area{std::max(x, screen_.Left), std::max(y, screen_.Top), std::min(x + asked_width_, screen_.Right),
             std::min(y + asked_height_, screen_.Bottom)};
  area_ = TRect{};
  colors_.clear();
  if (area.Width() <= 0 || area.Height() <= 0) return;  // off the screen: nothing to ask
  ++requests_;
  std::vector<TColor> colors;
  if (!source_(area, colors) || colors.size() != std::size_t(area.Width()) * std::size_t(area.Height())) return;
  area_ = area;
  colors_ = std::move(colors);
}

TColor PixelCache::cached(int x, int y) const {
  if (x < area_.Left || x >= area_.Right || y < area_.Top || y >= area_.Bottom) return CLR_INVALID;
  return colors_[std::size_t(y - area_.Top) * std::size_t(area_.Width()) + std::size_t(x - area_.Left)];
}

TColor PixelCache::pixel(int x, int y) {
  refresh(x, y, 1, 1);
  return cached(x, y);
}

void PixelCache::block(int x, int y, int width, int height, std::vector<TColor>& colors) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  refresh(x, y, width, height);
  colors.resize(std::size_t(width) * std::size_t(height));
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      colors[std::size_t(row) * std::size_t(width) + std::size_t(column)] = cached(x + column, y + row);
}
