// Windows bitmap files: BITMAPFILEHEADER + BITMAPINFOHEADER, uncompressed, rows bottom-up,
// 24 or 32 bits per pixel as the bitmap's BitsPerPixel says. The same bytes on every system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/SafeFile.h"
#include "graphics/Bitmap.h"

// The whole file in memory.
std::vector<std::uint8_t> encode_bmp(const TBitmap& bitmap);

// Encodes the file a block of a few megabytes at a time and hands each block to `write_block`
// in order: a screen's file takes a few calls to the system, and never its size in memory.
// False when a block could not be written; no block follows it then.
bool encode_bmp_blocks(const TBitmap& bitmap, const WriteBlock& write_block);

// Saves the bitmap as a BMP file under `path` with save_file: a failed save never leaves a
// truncated file where a good one was. False when it could not be saved.
bool save_bmp_file(const TBitmap& bitmap, const std::string& path);
