#include "platform/qt/QtImages.h"

#include <cstring>

QImage to_qimage(const TBitmap& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  for (int y = 0; y < bitmap.Height(); ++y)
    std::memcpy(image.scanLine(y), bitmap.ScanLine(y), std::size_t(bitmap.Width()) * 4);
  return image;
}

QImage to_qimage_keyed(const TBitmap& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
  const std::uint32_t key = pixel_from_color(bitmap.TransparentColor()) & 0xFFFFFF;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint32_t* from = bitmap.ScanLine(y);
    auto* to = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < bitmap.Width(); ++x) {
      const std::uint32_t rgb = from[x] & 0xFFFFFF;
      to[x] = rgb == key ? 0 : 0xFF000000u | rgb;
    }
  }
  return image;
}

QImage to_qimage(const TIcon& icon) {
  QImage image(icon.Width(), icon.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < icon.Height(); ++y) {
    auto* to = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < icon.Width(); ++x) to[x] = icon.Argb(x, y);
  }
  return image;
}

TBitmap to_bitmap(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  TBitmap bitmap(rgb.width(), rgb.height());
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
    std::uint32_t* to = bitmap.ScanLine(y);
    for (int x = 0; x < rgb.width(); ++x) to[x] = from[x] | 0xFF000000u;
  }
  return bitmap;
}

TIcon to_icon(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  TIcon icon(argb.width(), argb.height());
  for (int y = 0; y < argb.height(); ++y) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) icon.SetArgb(x, y, from[x]);
  }
  return icon;
}
