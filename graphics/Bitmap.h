// TBitmap, TIcon and TCanvas: the program's pictures, portable and in memory.
//
// A TBitmap is a block of 32-bit pixels, rows top-down, each row laid out like a row of a
// 32-bit DIB or X11 image, so that screen pictures move in and out with one copy per row.
// A TIcon is a picture with straight (not premultiplied) alpha. A TCanvas draws on a bitmap.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/Color.h"

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

struct TPoint {
  int x = 0, y = 0;
  bool operator==(const TPoint&) const = default;
};

class TCanvas;

class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int width, int height);  // all black

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  // New pixels are black; pixels inside both the old and the new size keep their colour.
  void SetSize(int width, int height);

  std::uint32_t* ScanLine(int y) { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
  const std::uint32_t* ScanLine(int y) const {
    return pixels_.data() + std::size_t(y) * std::size_t(width_);
  }

  // Colour of one pixel as 0x00BBGGRR; CLR_INVALID outside the bitmap.
  TColor Pixel(int x, int y) const;
  // Sets one pixel; outside the bitmap nothing happens.
  void SetPixel(int x, int y, TColor color);

  // Drawn transparently, a bitmap leaves out every pixel of its key colour, the colour of its
  // bottom-left pixel.
  bool Transparent = false;
  TColor TransparentColor() const { return Empty() ? clBlack : Pixel(0, height_ - 1); }

  // Colour depth that the bitmap stands for when it is saved (24 or 32); storage is 32-bit.
  int BitsPerPixel = 32;

  TCanvas Canvas();

  bool operator==(const TBitmap& other) const {
    return width_ == other.width_ && height_ == other.height_ && pixels_ == other.pixels_;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

class TIcon {
 public:
  TIcon() = default;
  TIcon(int width, int height);  // fully transparent

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  // 0xAARRGGBB with straight alpha.
  std::uint32_t Argb(int x, int y) const { return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]; }
  void SetArgb(int x, int y, std::uint32_t argb) {
    pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = argb;
  }

  bool operator==(const TIcon& other) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// A drawing view on one bitmap. It is cheap to make and holds no state of its own.
class TCanvas {
 public:
  explicit TCanvas(TBitmap& target) : target_(&target) {}

  TColor Pixel(int x, int y) const { return target_->Pixel(x, y); }
  void SetPixel(int x, int y, TColor color) { target_->SetPixel(x, y, color); }

  // Draws a bitmap with its top-left corner at (x, y), at its own size, clipped to this
  // canvas. A transparent bitmap leaves out its key colour.
  void Draw(int x, int y, const TBitmap& picture);
  // Draws an icon at its own size, blended by its alpha.
  void Draw(int x, int y, const TIcon& icon);
  // Copies the rectangle source_rect of source into dest_rect (same size; plain copy).
  void CopyRect(const TRect& dest_rect, const TBitmap& source, const TRect& source_rect);
  void FillRect(const TRect& rect, TColor color);

 private:
  TBitmap* target_;
};
