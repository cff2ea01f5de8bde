// Writes the window icon as a PNG file of one size, for the desktop's icon theme (the desktop
// entry and the software centre show it). Usage: velmorix_icon_png SIZE OUTPUT.png
#include <QImage>

#include <cstdio>
#include <cstdlib>

#include "ui/Pictures.h"

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < 16 || size > 256) {
    std::fprintf(stderr, "usage: %s SIZE OUTPUT.png (SIZE from 16 to 256)\n", argv[0]);
    return 2;
  }
  const TIcon icon = pictures::window_icon(size);
  QImage image(icon.Width(), icon.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < icon.Height(); ++y)
    for (int x = 0; x < icon.Width(); ++x) image.setPixel(x, y, icon.Argb(x, y));
  if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
