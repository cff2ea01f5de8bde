// ReadyPicture: a picture as the window shows it, at its final size and with its see-through
// parts already in its alpha, so that every system shows exactly the same pixels by copying it.
//
// Pixels are premultiplied 0xAARRGGBB words, rows top-down: the memory layout of a 32-bit
// top-down DIB with premultiplied alpha and of QImage's premultiplied ARGB format.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/Bitmap.h"

struct ReadyPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t Pixel(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
  bool operator==(const ReadyPicture&) const = default;
};

// A bitmap, opaque, or with its key colour (its bottom-left pixel) see-through when `keyed`,
// at its own size or scaled to width x height.
ReadyPicture ready_picture(const TBitmap& bitmap, bool keyed);
ReadyPicture ready_picture(const TBitmap& bitmap, bool keyed, int width, int height);
// An icon with its straight alpha, at its own size or scaled.
ReadyPicture ready_picture(const TIcon& icon);
ReadyPicture ready_picture(const TIcon& icon, int width, int height);

// The picture at another size. Scaling takes each direction on its own: a reduction averages
// the area that every target pixel covers (so a screenshot shrunk to a thumbnail stays
// readable), an enlargement repeats pixels (so small pictures stay sharp). The source is read
// a row at a time: no full-size copy is made on the way.
ReadyPicture scaled(const ReadyPicture& picture, int width, int height);
