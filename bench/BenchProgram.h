// The program started on the simulated desktop in a fresh working directory, as the tests
// start it, for measuring its handlers.
#pragma once

#include <filesystem>
#include <memory>

#include "forms/Application.h"
#include "platform/sim/SimDesktop.h"

class BenchProgram {
 public:
  // A screen of this size, painted with a pattern that is never black.
  BenchProgram(int screen_width, int screen_height);
  ~BenchProgram();
  BenchProgram(const BenchProgram&) = delete;
  BenchProgram& operator=(const BenchProgram&) = delete;

  SimDesktop desktop;

 private:
  std::filesystem::path previous_directory_;
  std::filesystem::path directory_;
  std::unique_ptr<TApplication> application_;
};
