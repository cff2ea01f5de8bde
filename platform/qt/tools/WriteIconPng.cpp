// Writes the window icon as a PNG file, for the desktop entry that `cmake --install` puts in
// place. Usage: velmorix_icon_png OUTPUT.png
#include <QImage>

#include <cstdio>
#include <cstring>

#include "ui/Pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  const TIcon icon = pictures::window_icon();
  QImage image(icon.Width(), icon.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < icon.Height(); ++y)
    for (int x = 0; x < icon.Width(); ++x) image.setPixel(x, y, icon.Argb(x, y));
  if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
