// Conversions between the program's pictures and Qt's. A TBitmap row is laid out like a row
// of QImage::Format_RGB32, so these are one copy per row.
#pragma once

#include <QColor>
#include <QImage>

#include "graphics/Bitmap.h"

// The bitmap as it looks on the screen, opaque.
QImage to_qimage(const TBitmap& bitmap);
// The bitmap with its key colour (its bottom-left pixel) made see-through.
QImage to_qimage_keyed(const TBitmap& bitmap);
// An icon with its straight alpha.
QImage to_qimage(const TIcon& icon);

// Any QImage as an opaque bitmap.
TBitmap to_bitmap(const QImage& image);
// Any QImage as an icon with straight alpha.
TIcon to_icon(const QImage& image);

inline QColor to_qcolor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}
inline TColor to_tcolor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }
