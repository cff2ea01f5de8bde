// Icon files (.ico) as bytes: writing one from the program's pictures, and reading the list
// of pictures a file holds. Plain C++ on bytes, the same on every system: the build writes
// the window icon with it on the build machine, and the tests write their .ico files with it.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/Bitmap.h"

// One picture of an icon file.
struct IconFileImage {
  TIcon picture;
  // 32: the colours with their alpha; 24: the colours without alpha, see-through where the
  // transparency mask says so (pixels whose alpha is below 128).
  int bits_per_pixel = 32;
};

// An icon file holding the pictures in this order (each at most 256 × 256).
std::vector<std::uint8_t> encode_icon_file(const std::vector<IconFileImage>& images);

// One entry of an icon file's directory.
struct IconFileEntry {
  int width = 0, height = 0;  // 1 .. 256
  int bits_per_pixel = 0;     // as the directory says; 0 when it does not say
};

// The directory of an icon file; empty when the bytes are not an icon file.
std::vector<IconFileEntry> icon_file_directory(const std::vector<std::uint8_t>& bytes);

// The index of the entry with the most pixels (then the most bits per pixel); -1 when empty.
int largest_icon_entry(const std::vector<IconFileEntry>& entries);
