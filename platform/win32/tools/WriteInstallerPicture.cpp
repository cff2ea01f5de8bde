// Writes the picture of the installer's welcome and finish pages, 164 × 314 as the installer
// shows it, from the program's own pictures: the memo owl at half size on the window's black,
// under it a lamp bar and the window icon. Runs on the build machine.
// Usage: velmorix_installer_picture OUTPUT.bmp
#include <cstdio>

#include "capture/CaptureOutputs.h"
#include "ui/Pictures.h"

namespace {

constexpr int kWidth = 164, kHeight = 314;

// Each pixel the mean of a 2 × 2 block, so that the owl's lines stay smooth.
TBitmap half_size(const TBitmap& picture) {
  TBitmap half(picture.Width() / 2, picture.Height() / 2);
  for (int y = 0; y < half.Height(); ++y)
    for (int x = 0; x < half.Width(); ++x) {
      int red = 0, green = 0, blue = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const TColor color = picture.Pixel(2 * x + dx, 2 * y + dy);
          red += GetRValue(color);
          green += GetGValue(color);
          blue += GetBValue(color);
        }
      half.SetPixel(x, y, RGB(red / 4, green / 4, blue / 4));
    }
  return half;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.bmp\n", argv[0]);
    return 2;
  }
  TBitmap picture(kWidth, kHeight);
  picture.BitsPerPixel = 24;
  TCanvas canvas = picture.Canvas();
  const TBitmap owl = half_size(pictures::memo_picture());
  const int owl_top = 12;
  canvas.Draw((kWidth - owl.Width()) / 2, owl_top, owl);
  const TBitmap lamp = pictures::lamp_bar();
  const int lamp_top = owl_top + owl.Height() + 6;
  canvas.Draw((kWidth - lamp.Width()) / 2, lamp_top, lamp);
  const TIcon icon = pictures::window_icon(40);
  canvas.Draw((kWidth - icon.Width()) / 2, lamp_top + lamp.Height() + 8, icon);
  if (!save_bmp_file(picture, argv[1])) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
