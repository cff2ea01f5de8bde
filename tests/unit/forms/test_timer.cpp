// The forms timer: it stops ticking once destroyed.
#include <gtest/gtest.h>

#include "forms/Application.h"
#include "forms/Controls.h"
#include "platform/sim/SimDesktop.h"

namespace {

// Runs 600 units of simulated time with an interval of 300, giving two ticks, then 600 more after
// the timer's scope ends, adding none.
TEST(Timer, StopsTickingWhenDestroyed) {
  SimDesktop desktop;
  TApplication application(desktop);
  int ticks = 0;
  {
    TTimer timer;
    timer.Interval = 300;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.Start();
    desktop.run_for(600);
  }
  desktop.run_for(600);
  EXPECT_EQ(ticks, 2);
}

}  // namespace
