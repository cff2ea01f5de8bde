#include "platform/win32/DibPictures.h"

#include <bit>
#include <cstring>
#include <vector>

#include "graphics/BmpWriter.h"
#include "graphics/LittleEndian.h"
#include "platform/win32/DibSection.h"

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
    return ((pixel & mask) >> shift) * 255 / top;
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

TIcon icon_from_bits(int width, int height, const std::uint32_t* colours, const std::uint8_t* mask, int mask_stride) {
  TIcon icon(width, height);
  const std::size_t count = std::size_t(width) * std::size_t(height);
  bool has_alpha = false;
  for (std::size_t i = 0; i < count && !has_alpha; ++i) has_alpha = (colours[i] >> 24) != 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t colour = colours[std::size_t(y) * std::size_t(width) + std::size_t(x)];
      if (has_alpha) {
        icon.SetArgb(x, y, colour);
        continue;
      }
      const bool see_through = mask && (mask[std::size_t(y) * std::size_t(mask_stride) + std::size_t(x) / 8] >> (7 - x % 8) & 1);
      icon.SetArgb(x, y, see_through ? 0 : 0xFF000000u | (colour & 0xFFFFFF));
    }
  return icon;
}

// ---- through GDI ------------------------------------------------------------------------

bool read_compressed_dib(const std::uint8_t* dib, std::size_t size, TBitmap& picture) {
  if (size < sizeof(BITMAPINFOHEADER)) return false;
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
  const int width = header->biWidth, height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  if (width <= 0 || height <= 0 || width > 65536 || height > 65536) return false;
  std::size_t bits_at = header->biSize + header->biClrUsed * sizeof(RGBQUAD);
  if (header->biBitCount <= 8 && header->biClrUsed == 0) bits_at += (std::size_t(1) << header->biBitCount) * sizeof(RGBQUAD);
  if (bits_at >= size) return false;
  DibSection canvas(width, height);
  if (!canvas.valid()) return false;
  if (StretchDIBits(canvas.dc(), 0, 0, width, height, 0, 0, width, height, dib + bits_at,
                    reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS, SRCCOPY) == 0)
    return false;
  GdiFlush();
  give_size(picture, width, height);
  picture.BitsPerPixel = 32;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* from = canvas.words() + std::size_t(y) * std::size_t(width);
    std::uint32_t* to = picture.ScanLine(y);
    for (int x = 0; x < width; ++x) to[x] = from[x] | 0xFF000000u;
  }
  return true;
}

bool read_bitmap_handle(HBITMAP handle, TBitmap& picture) {
  BITMAP description{};
  if (!GetObjectW(handle, sizeof description, &description) || description.bmWidth <= 0 || description.bmHeight <= 0)
    return false;
  const bool same_size = picture.Width() == description.bmWidth && picture.Height() == description.bmHeight;
  TBitmap resized;
  if (!same_size) resized = TBitmap(description.bmWidth, description.bmHeight);
  TBitmap& target = same_size ? picture : resized;
  BITMAPINFO info = top_down_dib(description.bmWidth, description.bmHeight);
  ScreenDc screen;
  // The rows of a TBitmap lie one after the other, as the rows of a 32-bit DIB do.
  if (GetDIBits(screen.get(), handle, 0, UINT(description.bmHeight), target.ScanLine(0), &info, DIB_RGB_COLORS) !=
      description.bmHeight)
    return false;
  for (int y = 0; y < target.Height(); ++y) {
    std::uint32_t* row = target.ScanLine(y);
    for (int x = 0; x < target.Width(); ++x) row[x] |= 0xFF000000u;
  }
  if (!same_size) {
    resized.Transparent = picture.Transparent;
    picture = std::move(resized);
  }
  picture.BitsPerPixel = 32;
  return true;
}

std::optional<TIcon> icon_from_handle(HICON handle) {
  ICONINFO info{};
  if (!GetIconInfo(handle, &info)) return std::nullopt;
  std::optional<TIcon> icon;
  BITMAP mask_description{};
  GetObjectW(info.hbmMask, sizeof mask_description, &mask_description);
  const int width = mask_description.bmWidth;
  // A monochrome icon keeps its picture below its mask, in one bitmap of twice the height.
  const int height = info.hbmColor ? mask_description.bmHeight : mask_description.bmHeight / 2;
  if (width > 0 && height > 0) {
    ScreenDc screen;
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[2];
    } info_mask{};
    info_mask.header.biSize = sizeof info_mask.header;
    info_mask.header.biWidth = width;
    info_mask.header.biHeight = -mask_description.bmHeight;
    info_mask.header.biPlanes = 1;
    info_mask.header.biBitCount = 1;
    info_mask.header.biCompression = BI_RGB;
    const int mask_stride = (width + 31) / 32 * 4;
    std::vector<std::uint8_t> mask(std::size_t(mask_stride) * std::size_t(mask_description.bmHeight));
    GetDIBits(screen.get(), info.hbmMask, 0, UINT(mask_description.bmHeight), mask.data(),
              reinterpret_cast<BITMAPINFO*>(&info_mask), DIB_RGB_COLORS);

    std::vector<std::uint32_t> colours(std::size_t(width) * std::size_t(height), 0);
    if (info.hbmColor) {
      BITMAPINFO info_colour = top_down_dib(width, height);
      GetDIBits(screen.get(), info.hbmColor, 0, UINT(height), colours.data(), &info_colour, DIB_RGB_COLORS);
    } else {
      // The lower half holds the picture's bits: 1 is white.
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const std::uint8_t byte = mask[std::size_t(y + height) * std::size_t(mask_stride) + std::size_t(x) / 8];
          if (byte >> (7 - x % 8) & 1) colours[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 0x00FFFFFF;
        }
    }
    icon = icon_from_bits(width, height, colours.data(), mask.data(), mask_stride);
  }
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return icon;
}
