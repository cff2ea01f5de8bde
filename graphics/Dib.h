// Device-independent bitmaps (DIB) as bytes: the clipboard's CF_DIB, a bitmap file without its
// file header. Plain C++ on bytes, the same on every system: the Windows program reads what
// other programs put on the clipboard with it and stores its own pictures with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "graphics/Bitmap.h"

// Reads a picture from CF_DIB bytes (a bitmap header of 40 bytes or more, the colour masks or
// the palette, the pixels): 1, 4, 8, 16, 24 or 32 bits per pixel, uncompressed or with colour
// masks, rows bottom-up or top-down, straight into the rows of `picture`, which takes the
// DIB's size (its storage kept when the size is the same) and stands for 24 bits when the DIB
// has 24, else for 32; its Transparent flag stays. False, with `picture` untouched, for a
// compressed layout (RLE, JPEG, PNG) or bytes that do not hold the whole picture.
bool read_dib(const std::uint8_t* dib, std::size_t size, TBitmap& picture);
// The same into a new bitmap.
std::optional<TBitmap> bitmap_from_dib(const std::uint8_t* dib, std::size_t size);

// Gives `picture` the size of `width` × `height`, keeping its storage when the size is the same
// and its Transparent flag always; the pixels are the caller's to write.
void give_size(TBitmap& picture, int width, int height);

// CF_DIB bytes for a picture: a 40-byte header, 24 bits per pixel, rows bottom-up, the layout
// every Windows program can paste.
std::vector<std::uint8_t> dib_from_bitmap(const TBitmap& bitmap);
