#include "platform/qt/kwin/CursorPicture.h"

#include <algorithm>
#include <cstdint>

namespace {

// The picture as 32-bit words 0x..RRGGBB: as it is when it has them already (whatever its
// alpha), else converted.
QImage as_words(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      return image;
    default:
      return image.convertToFormat(QImage::Format_RGB32);
  }
}

}  // namespace

std::optional<TIcon> cursor_from_difference(const QImage& with_cursor, const QImage& without_cursor, int largest) {
  if (with_cursor.isNull() || with_cursor.size() != without_cursor.size() || largest <= 0) return std::nullopt;
  // Compared as opaque colours: the alpha a compositor leaves in a screen picture means nothing.
  const QImage with = as_words(with_cursor);
  const QImage without = as_words(without_cursor);
  const int width = with.width(), height = with.height();
  auto differs = [&](int x, int y) {
    return (reinterpret_cast<const std::uint32_t*>(with.constScanLine(y))[x] ^
            reinterpret_cast<const std::uint32_t*>(without.constScanLine(y))[x]) & 0x00FFFFFFu;
  };

  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (differs(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return std::nullopt;

  const int icon_width = std::min(right - left + 1, largest);
  const int icon_height = std::min(bottom - top + 1, largest);
  TIcon icon(icon_width, icon_height);
  for (int y = 0; y < icon_height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(with.constScanLine(top + y));
    for (int x = 0; x < icon_width; ++x)
      if (differs(left + x, top + y)) icon.SetArgb(x, y, row[left + x] | 0xFF000000u);
  }
  return icon;
}
