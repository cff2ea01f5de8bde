// BenchDesktop: the desktop of the programs that run the real program to measure it (the
// benchmark velmorix_x11_bench, the soak velmorix_soak), never the user's. Two changes to the
// session's desktop: the capture's fixed waits are skipped (they are the same on every machine,
// and only add time), and [Alt] is pressed by the measuring program itself, polled on every
// desktop (KWin's and mutter's too, whose real trigger is pushed).
#pragma once

#include <memory>

#include "platform/qt/QtDesktop.h"

class BenchDesktop : public QtDesktop {
 public:
  BenchDesktop(X11Display& x11, std::unique_ptr<SessionSource> source) : QtDesktop(x11, std::move(source)) {}

  void sleep(int milliseconds) override { skipped_ms += milliseconds; }
  DesktopCapabilities capabilities() const override {
    DesktopCapabilities offered = QtDesktop::capabilities();
    offered.polled_keys = true;
    return offered;
  }
  HeldKeys held_keys() override {
    const bool down = press_alt;
    press_alt = false;  // one press: the ticks nested in the capture see it released
    return {down, false};
  }

  bool press_alt = false;  // [Alt] is down at the next tick
  long skipped_ms = 0;     // the fixed waits left out so far
};
