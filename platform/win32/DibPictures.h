// The program's pictures in the forms Windows exchanges them in: device-independent bitmaps
// (the clipboard's CF_DIB), GDI's bitmap and icon handles, and the colour and mask bits of
// icons and cursors. What can be read from bytes is read by plain functions, so that the
// tests can feed them every layout; GDI reads the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "graphics/Bitmap.h"
#include "platform/win32/WindowsApi.h"

// Reads a picture from CF_DIB bytes (a bitmap header of 40 bytes or more, the colour masks or
// the palette, the pixels): 1, 4, 8, 16, 24 or 32 bits per pixel, uncompressed or with colour
// masks, rows bottom-up or top-down, straight into the rows of `picture`, which takes the
// DIB's size (its storage kept when the size is the same) and stands for 24 bits when the DIB
// has 24, else for 32; its Transparent flag stays. False, with `picture` untouched, for a
// compressed layout (RLE, JPEG, PNG) or bytes that do not hold the whole picture.
bool read_dib(const std::uint8_t* dib, std::size_t size, TBitmap& picture);
// The same into a new bitmap.
std::optional<TBitmap> bitmap_from_dib(const std::uint8_t* dib, std::size_t size);
// A DIB in a layout read_dib leaves to the system (RLE, JPEG, PNG), drawn by GDI into
// `picture`, which takes its size at 32 bits; its Transparent flag stays.
bool read_compressed_dib(const std::uint8_t* dib, std::size_t size, TBitmap& picture);
// A bitmap handle's picture in 32 bits through GDI, which converts every layout it has,
// straight into the rows of `picture` when it has the size already; its Transparent flag stays.
bool read_bitmap_handle(HBITMAP handle, TBitmap& picture);

// Gives `picture` the size of `width` × `height`, keeping its storage when the size is the same
// and its Transparent flag always; the pixels are the caller's to write.
void give_size(TBitmap& picture, int width, int height);

// CF_DIB bytes for a picture: a 40-byte header, 24 bits per pixel, rows bottom-up, the layout
// every Windows program can paste.
std::vector<std::uint8_t> dib_from_bitmap(const TBitmap& bitmap);

// An icon from the bits GetIconInfo gives: the colour words (0xAARRGGBB, rows top-down) and
// the one-bit mask (1 = see-through; rows top-down, `mask_stride` bytes apart). When any
// colour word carries alpha, the alpha is the icon's; otherwise the mask decides (opaque or
// fully see-through).
TIcon icon_from_bits(int width, int height, const std::uint32_t* colours, const std::uint8_t* mask,
                     int mask_stride);
// An icon handle's picture with its alpha, or with its mask where it has none (through
// icon_from_bits); none when the handle is no icon.
std::optional<TIcon> icon_from_handle(HICON handle);
