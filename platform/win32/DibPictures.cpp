#include "platform/win32/DibPictures.h"

#include <vector>

#include "platform/win32/DibSection.h"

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
