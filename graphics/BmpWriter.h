// Windows bitmap files: BITMAPFILEHEADER + BITMAPINFOHEADER, uncompressed, rows bottom-up,
// 24 or 32 bits per pixel as the bitmap's BitsPerPixel says. The same bytes on every system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"

std::vector<std::uint8_t> encode_bmp(const TBitmap& bitmap);

// Writes the file under a temporary name beside it and renames it into place, so a failed
// write never leaves a truncated file where a good one was. The temporary file is always
// created new: whatever lies under its name (a leftover, a link, a FIFO) is removed, never
// opened. False when it could not be written.
bool save_bmp_file(const TBitmap& bitmap, const std::string& path);

// The temporary name under which save_bmp_file writes `path`.
std::string temporary_file_of(const std::string& path);
