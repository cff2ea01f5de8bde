// What the end-to-end tests of both programs do with pictures: read a screenshot file, count
// the pixels in which two pictures differ, and draw the expected color_32 arrow.
#pragma once

#include <QImage>
#include <QString>

#include <string>

#include "cursors/Masks.h"

inline QRgb rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

// The number of pixels whose colours differ; -1 when the sizes do.
inline int differing_pixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) count += rgb(a, x, y) != rgb(b, x, y);
  return count;
}

// A picture file as another program reads it; a null picture when it cannot be read.
inline QImage load_picture(const std::string& path) {
  return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

// The screen picture with the color_32 fill arrow drawn in white at (x, y): what an alternate
// capture with the start-up colour must produce.
inline QImage with_fill32_at(QImage screen, int x, int y) {
  for (const MaskPixel& pixel : cursor_mask(MaskId::Fill32).pixels) screen.setPixel(x + pixel.x, y + pixel.y, 0xFFFFFFFFu);
  return screen;
}
