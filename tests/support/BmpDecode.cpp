#include "support/BmpDecode.h"

#ifdef VELMORIX_HAVE_QIMAGE
#include <QImage>
#include <QString>
#endif

bool bmp_decoder_available() {
#ifdef VELMORIX_HAVE_QIMAGE
  return true;
#else
  return false;
#endif
}

std::optional<TBitmap> decode_bmp_file(const std::string& path) {
#ifdef VELMORIX_HAVE_QIMAGE
  QImage image;
  if (!image.load(QString::fromStdString(path), "BMP")) return std::nullopt;
  image = image.convertToFormat(QImage::Format_RGB32);
  TBitmap bitmap(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      bitmap.SetPixel(x, y, RGB(qRed(pixel), qGreen(pixel), qBlue(pixel)));
    }
  return bitmap;
#else
  (void)path;
  return std::nullopt;
#endif
}
