/*
 * Stores 32-bit pixels and draws bitmaps, icons and filled rectangles onto a bitmap. ScanLine and
 * Argb check no bounds, so each operation limits its coordinates first: both Draw methods through
 * clip, FillRect in its loop limits, CopyRect through the checks in Pixel and SetPixel. Negative
 * sizes count as zero.
 */
#include "graphics/Bitmap.h"

#include <algorithm>
#include <cstring>

TBitmap::TBitmap(int width, int height) { SetSize(width, height); }

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;  // every pixel kept, the storage too
  std::vector<std::uint32_t> resized(std::size_t(width) * std::size_t(height), pixel_from_color(clBlack));
  const int keep_width = std::min(width, width_);
  // ScanLine still reckons with the old width_ here, so the members may change only after the rows
  // are copied.
  for (int y = 0; y < std::min(height, height_); ++y)
    std::memcpy(&resized[std::size_t(y) * std::size_t(width)], ScanLine(y), std::size_t(keep_width) * 4);
  pixels_ = std::move(resized);
  width_ = width;
  height_ = height;
}

TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
  return color_from_pixel(ScanLine(y)[x]);
}

void TBitmap::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  ScanLine(y)[x] = pixel_from_color(color);
}

// The canvas keeps a pointer to this bitmap, which must outlive it.
TCanvas TBitmap::Canvas() { return TCanvas(*this); }

// pixels_ is sized from the clamped members, which relies on width_ and height_ being declared
// before it.
TIcon::TIcon(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(std::size_t(width_) * std::size_t(height_), 0) {}

namespace {

// The part of a width × height picture placed at (x, y) that falls inside the target.
struct Overlap {
  int source_x, source_y, dest_x, dest_y, width, height;
};

// Cuts the left and top first, then the right and bottom. A picture 10 wide at x = -3 on a target
// 5 wide gives source_x 3, dest_x 0 and width 7, then 5. A picture wholly outside yields a width
// or height of zero or less, which callers must test.
Overlap clip(int x, int y, int width, int height, int target_width, int target_height) {
  Overlap o{0, 0, x, y, width, height};
  if (o.dest_x < 0) { o.source_x = -o.dest_x; o.width += o.dest_x; o.dest_x = 0; }
  if (o.dest_y < 0) { o.source_y = -o.dest_y; o.height += o.dest_y; o.dest_y = 0; }
  o.width = std::min(o.width, target_width - o.dest_x);
  o.height = std::min(o.height, target_height - o.dest_y);
  return o;
}

}  // namespace

void TCanvas::Draw(int x, int y, const TBitmap& picture) {
  const Overlap o = clip(x, y, picture.Width(), picture.Height(), target_->Width(), target_->Height());
  if (o.width <= 0 || o.height <= 0) return;
  // The key comes from the whole picture, even when its bottom-left pixel is clipped away. The
  // mask leaves the top byte out of the comparison.
  const std::uint32_t key = pixel_from_color(picture.TransparentColor()) & 0xFFFFFF;
  for (int row = 0; row < o.height; ++row) {
    const std::uint32_t* from = picture.ScanLine(o.source_y + row) + o.source_x;
    std::uint32_t* to = target_->ScanLine(o.dest_y + row) + o.dest_x;
    if (!picture.Transparent) {
      std::memcpy(to, from, std::size_t(o.width) * 4);
      continue;
    }
    for (int column = 0; column < o.width; ++column)
      if ((from[column] & 0xFFFFFF) != key) to[column] = from[column];
  }
}

void TCanvas::Draw(int x, int y, const TIcon& icon) {
  const Overlap o = clip(x, y, icon.Width(), icon.Height(), target_->Width(), target_->Height());
  if (o.width <= 0 || o.height <= 0) return;
  for (int row = 0; row < o.height; ++row) {
    std::uint32_t* to = target_->ScanLine(o.dest_y + row) + o.dest_x;
    for (int column = 0; column < o.width; ++column) {
      const std::uint32_t source = icon.Argb(o.source_x + column, o.source_y + row);
      const std::uint32_t alpha = source >> 24;
      if (alpha == 0) continue;
      std::uint32_t blended = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t s = source >> shift & 0xFF, d = to[column] >> shift & 0xFF;
        // Adding 127 rounds to the nearest value: s = 200, d = 101, alpha = 128 gives 38427 / 255,
        // about 150.7, stored as 151. The top byte of the result is 0xFF whatever the target held.
        blended |= ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
      }
      to[column] = blended;
    }
  }
}

// Nothing is stretched: the smaller width and height count. Where the source has no pixel, the
// target keeps its own.
void TCanvas::CopyRect(const TRect& dest_rect, const TBitmap& source, const TRect& source_rect) {
  const int width = std::min(dest_rect.Width(), source_rect.Width());
  const int height = std::min(dest_rect.Height(), source_rect.Height());
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) {
      const TColor color = source.Pixel(source_rect.Left + column, source_rect.Top + row);
      if (color != CLR_INVALID) SetPixel(dest_rect.Left + column, dest_rect.Top + row, color);
    }
}

// Right and Bottom are exclusive: Left = -2 and Right = 4 fill columns 0 to 3.
void TCanvas::FillRect(const TRect& rect, TColor color) {
  for (int y = std::max(rect.Top, 0); y < std::min(rect.Bottom, target_->Height()); ++y)
    for (int x = std::max(rect.Left, 0); x < std::min(rect.Right, target_->Width()); ++x)
      target_->ScanLine(y)[x] = pixel_from_color(color);
}
