#include "BenchProgram.h"

BenchProgram::BenchProgram(int screen_width, int screen_height) {
  desktop.screen = TBitmap(screen_width, screen_height);
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x) desktop.screen.SetPixel(x, y, RGB(40 + x % 211, 40 + y % 199, 90));
  desktop.set_pointer(screen_width / 3, screen_height / 3);
  run_.start();
}
