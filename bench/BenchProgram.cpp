#include "BenchProgram.h"

#include <string>
#include <unistd.h>

#include "app/Project1.h"
#include "window/SharedState.h"
#include "window/Unit1.h"

BenchProgram::BenchProgram(int screen_width, int screen_height) {
  previous_directory_ = std::filesystem::current_path();
  directory_ = std::filesystem::temp_directory_path() / ("velmorix-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory_);
  std::filesystem::current_path(directory_);

  desktop.screen = TBitmap(screen_width, screen_height);
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x) desktop.screen.SetPixel(x, y, RGB(40 + x % 211, 40 + y % 199, 90));
  desktop.set_pointer(screen_width / 3, screen_height / 3);

  reset_shared_state();
  application_ = std::make_unique<TApplication>(desktop);
  start_velmorix();
}

BenchProgram::~BenchProgram() {
  application_.reset();
  Form1 = nullptr;
  std::filesystem::current_path(previous_directory_);
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}
