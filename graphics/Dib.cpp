#include "graphics/Dib.h"

#include <bit>
#include <cstring>

#include "graphics/BmpWriter.h"
#include "graphics/LittleEndian.h"

namespace {

// Bitmap header fields, by their offsets in the header.
constexpr std::uint32_t kUncompressed = 0, kBitFields = 3, kAlphaBitFields = 6;

// One colour channel that a mask picks out of a pixel, scaled to 0 .. 255.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t top = 0;  // the channel's largest value

  explicit Channel(std::uint32_t channel_mask) : mask(channel_mask) {
    if (!mask) return;
    shift = std::countr_zero(mask);
    top = mask >> shift;
  }
  std::uint32_t operator()(std::uint32_t pixel) const {
    if (!top) return 0;
    // In 64 bits: a mask of more than 24 bits times 255 does not fit in 32.
    return std::uint32_t(std::uint64_t((pixel & mask) >> shift) * 255 / top);
  }
};

}  // namespace

void give_size(TBitmap& picture, int width, int height) {
  if (picture.Width() == width && picture.Height() == height) return;
  TBitmap resized(width, height);
  resized.Transparent = picture.Transparent;
  picture = std::move(resized);
}

std::optional<TBitmap> bitmap_from_dib(const std::uint8_t* dib, std::size_t size) {
  TBitmap picture;
  if (!read_dib(dib, size, picture)) return std::nullopt;
  return picture;
}

bool read_dib(const std::uint8_t* dib, std::size_t size, TBitmap& picture) {
  if (!dib || size < kBmpInfoHeaderSize) return false;
  const std::uint32_t header_size = get32(dib);
  if (header_size < kBmpInfoHeaderSize || header_size > size) return false;
  const auto width = std::int32_t(get32(dib + 4));
  const auto height_field = std::int32_t(get32(dib + 8));
  const int bits = int(get16(dib + 14));
  const std::uint32_t compression = get32(dib + 16);
  const std::uint32_t colours_used = get32(dib + 32);
  if (width <= 0 || height_field == 0 || height_field == INT32_MIN) return false;
  const bool top_down = height_field < 0;
  const std::int64_t height = top_down ? -std::int64_t(height_field) : height_field;

  // The colour masks: inside a larger header, or right after the 40-byte one.
  std::size_t table_at = header_size;
  std::uint32_t masks[3] = {0, 0, 0};
  if (compression == kBitFields || compression == kAlphaBitFields) {
    if (bits != 16 && bits != 32) return false;
    const std::size_t masks_at = header_size > kBmpInfoHeaderSize ? kBmpInfoHeaderSize : header_size;
    if (header_size == kBmpInfoHeaderSize) table_at += compression == kAlphaBitFields ? 16 : 12;
    if (masks_at + 12 > size) return false;
    for (int i = 0; i < 3; ++i) masks[i] = get32(dib + masks_at + 4 * std::size_t(i));
  } else if (compression == kUncompressed) {
    if (bits == 16) {
      masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bits == 32) {
      masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    } else if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
      return false;
    }
  } else {
    return false;  // compressed: left to the system
  }

  // The palette (pictures of up to 8 bits; larger ones may carry one that nobody needs).
  const std::size_t palette_entries = bits <= 8 ? (colours_used ? colours_used : std::size_t(1) << bits) : colours_used;
  if (bits <= 8 && palette_entries > (std::size_t(1) << bits)) return false;
  const std::size_t pixels_at = table_at + palette_entries * 4;
  const std::size_t stride = (std::size_t(width) * std::size_t(bits) + 31) / 32 * 4;
  if (pixels_at > size || (size - pixels_at) / stride < std::size_t(height)) return false;
  const std::uint8_t* palette = dib + table_at;
  const std::uint8_t* pixels = dib + pixels_at;

  give_size(picture, width, int(height));
  picture.BitsPerPixel = bits == 24 ? 24 : 32;
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  const bool plain32 = bits == 32 && masks[0] == 0xFF0000 && masks[1] == 0x00FF00 && masks[2] == 0x0000FF;
  for (std::int64_t row = 0; row < height; ++row) {
    const std::uint8_t* from = pixels + std::size_t(row) * stride;
    std::uint32_t* to = picture.ScanLine(int(top_down ? row : height - 1 - row));
    if (plain32) {
      std::memcpy(to, from, std::size_t(width) * 4);
      for (std::int32_t x = 0; x < width; ++x) to[x] |= 0xFF000000u;
    } else if (bits == 24) {
      for (std::int32_t x = 0; x < width; ++x, from += 3)
        to[x] = 0xFF000000u | std::uint32_t(from[2]) << 16 | std::uint32_t(from[1]) << 8 | from[0];
    } else if (bits == 16 || bits == 32) {
      for (std::int32_t x = 0; x < width; ++x) {
        const std::uint32_t pixel = bits == 16 ? get16(from + 2 * std::size_t(x)) : get32(from + 4 * std::size_t(x));
        to[x] = 0xFF000000u | red(pixel) << 16 | green(pixel) << 8 | blue(pixel);
      }
    } else {
      const int per_byte = 8 / bits;
      const std::uint32_t index_mask = (1u << bits) - 1;
      for (std::int32_t x = 0; x < width; ++x) {
        const std::uint8_t byte = from[x / per_byte];
        const int shift = 8 - bits * (x % per_byte + 1);
        const std::size_t index = (byte >> shift) & index_mask;
        // An index beyond a short palette reads as black, as GDI shows it.
        const std::uint32_t entry = index < palette_entries ? get32(palette + 4 * index) & 0xFFFFFF : 0;
        to[x] = 0xFF000000u | entry;
      }
    }
  }
  return true;
}

std::vector<std::uint8_t> dib_from_bitmap(const TBitmap& bitmap) {
  // The header and rows of a BMP file, without the file header, at 24 bits per pixel.
  constexpr int kBits = 24;
  const int width = bitmap.Width(), height = bitmap.Height();
  const std::size_t stride = bmp_row_bytes(width, kBits);
  std::vector<std::uint8_t> dib(kBmpInfoHeaderSize + stride * std::size_t(height));
  encode_bmp_info_header(width, height, kBits, dib.data());
  std::uint8_t* rows = dib.data() + kBmpInfoHeaderSize;
  for (int row = 0; row < height; ++row)
    encode_bmp_row(bitmap.ScanLine(height - 1 - row), width, kBits, rows + std::size_t(row) * stride);
  return dib;
}

