// Velmorix on Linux: the X11 desktop on Qt 6, then the program's own entry point.
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "app/Project1.h"
#include "forms/Application.h"
#include "platform/qt/QtConnection.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/QtProcess.h"
#include "platform/qt/X11Display.h"

int main(int argc, char** argv) {
  configure_qt_for_x11();
  if (!X11Display::available()) {
    std::fprintf(stderr,
                 "velmorix: no X display (DISPLAY is not set or cannot be opened); "
                 "Velmorix needs an X11 desktop.\n");
    return 1;
  }
  if (std::getenv("WAYLAND_DISPLAY"))
    std::fprintf(stderr,
                 "velmorix: this is a Wayland session; screenshots show only X11 (Xwayland) "
                 "windows, other applications' windows may not be captured.\n");

  QApplication application(argc, argv);
  // The program decides when it ends, not the last window: its window is hidden during
  // every capture.
  QApplication::setQuitOnLastWindowClosed(false);
  QtDesktop desktop;
  // A logout (SIGTERM, SIGHUP) or [Ctrl]+[C] ends the program through its normal end, so that
  // a capture in progress is finished and no half-written file is left behind.
  EndSignals end_signals([] {
    if (Application) Application->EndSession();
  });
  return Project1(desktop);
}
