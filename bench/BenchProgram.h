// The program started on the simulated desktop in a fresh working folder, as the tests start
// it, for measuring its handlers.
#pragma once

#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimulatedRun.h"

class BenchProgram {
 public:
  // A screen of this size, painted with a pattern that is never black.
  BenchProgram(int screen_width, int screen_height);

  SimDesktop desktop;

 private:
  SimulatedRun run_{desktop, "velmorix-bench-"};
};
