#include "platform/sim/SimulatedRun.h"

#include <random>

#include "app/Project1.h"
#include "window/Unit1.h"

SimulatedRun::SimulatedRun(SimDesktop& desktop, const std::string& folder_prefix) : desktop_(desktop) {
  previous_folder_ = std::filesystem::current_path();
  std::random_device random;
  folder_ = std::filesystem::temp_directory_path() /
            (folder_prefix + std::to_string(random()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(folder_);
  std::filesystem::current_path(folder_);
}

SimulatedRun::~SimulatedRun() {
  end();
  std::filesystem::current_path(previous_folder_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void SimulatedRun::start() {
  reset_program_state();
  application_ = std::make_unique<TApplication>(desktop_);
  start_velmorix();
}

void SimulatedRun::restart() {
  end();
  desktop_.start_new_process();
  start();
}

void SimulatedRun::end() {
  application_.reset();
  Form1 = nullptr;
}
