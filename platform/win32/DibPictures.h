// The program's pictures in the forms Windows exchanges them in: device-independent bitmaps
// (the clipboard's CF_DIB), GDI's bitmap and icon handles, and the colour and mask bits of
// icons and cursors. What can be read from bytes is read by the portable functions of
// graphics/Dib.h, so that the tests and the fuzzer can feed them every layout on any system;
// GDI reads the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Dib.h"
#include "platform/win32/WindowsApi.h"

// A DIB in a layout read_dib leaves to the system (RLE, JPEG, PNG), drawn by GDI into
// `picture`, which takes its size at 32 bits; its Transparent flag stays.
bool read_compressed_dib(const std::uint8_t* dib, std::size_t size, TBitmap& picture);
// A bitmap handle's picture in 32 bits through GDI, which converts every layout it has,
// straight into the rows of `picture` when it has the size already; its Transparent flag stays.
bool read_bitmap_handle(HBITMAP handle, TBitmap& picture);

// An icon from the bits GetIconInfo gives: the colour words (0xAARRGGBB, rows top-down) and
// the one-bit mask (1 = see-through; rows top-down, `mask_stride` bytes apart). When any
// colour word carries alpha, the alpha is the icon's; otherwise the mask decides (opaque or
// fully see-through).
TIcon icon_from_bits(int width, int height, const std::uint32_t* colours, const std::uint8_t* mask,
                     int mask_stride);
// An icon handle's picture with its alpha, or with its mask where it has none (through
// icon_from_bits); none when the handle is no icon.
std::optional<TIcon> icon_from_handle(HICON handle);
