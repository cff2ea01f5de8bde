// Windows bitmap files: BITMAPFILEHEADER + BITMAPINFOHEADER, uncompressed, rows bottom-up,
// 24 or 32 bits per pixel as the bitmap's BitsPerPixel says. The same bytes on every system.
// Only the encoding: where the bytes go is the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "graphics/Bitmap.h"

// The parts a BMP file shares with the clipboard's device-independent bitmap (CF_DIB): the
// 40-byte info header and the rows, bottom-up, each blue, green, red (and a zero byte at 32
// bits per pixel), padded to 4 bytes.
constexpr std::size_t kBmpInfoHeaderSize = 40;
std::size_t bmp_row_bytes(int width, int bits_per_pixel);
void encode_bmp_info_header(int width, int height, int bits_per_pixel, std::uint8_t* info);
void encode_bmp_row(const std::uint32_t* pixels, int width, int bits_per_pixel, std::uint8_t* row);

// The whole file in memory.
std::vector<std::uint8_t> encode_bmp(const TBitmap& bitmap);

// Encodes the file a block of a few megabytes at a time and hands each block to `write_block`
// in order: a screen's file takes a few calls to the system, and never its size in memory.
// False when a block could not be written; no block follows it then. (The block writer has
// the type of files' WriteBlock, the standard one, so that save_file can take the encoding.)
bool encode_bmp_blocks(const TBitmap& bitmap,
                       const std::function<bool(const void* data, std::size_t size)>& write_block);
