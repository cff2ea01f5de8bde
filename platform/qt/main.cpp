// Velmorix on Linux: the X11 desktop on Qt 6, then the program's own entry point.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/Project1.h"
#include "forms/Application.h"
#include "platform/qt/QtConnection.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/QtProcess.h"
#include "platform/qt/SessionChoice.h"
#include "platform/qt/X11Display.h"

namespace {

// --version and --help answer on standard output and end the program; with no arguments it
// starts. Gives the exit status when the program is not to start.
std::optional<int> answer_command_line(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const std::string first = argv[1];
  if (argc == 2 && first == "--version") {
    std::printf("velmorix %s\n", VELMORIX_VERSION);
    return 0;
  }
  if (argc == 2 && first == "--help") {
    std::printf("Usage: velmorix [--version | --help]: full-screen screenshots with a big, clear mouse pointer; "
                "hold Alt while the green lamp blinks (files go to the current folder).\n");
    return 0;
  }
  const char* unknown = first == "--version" || first == "--help" ? argv[2] : argv[1];
  std::fprintf(stderr, "velmorix: unknown argument \"%s\"; velmorix takes only --version or --help.\n", unknown);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = answer_command_line(argc, argv)) return *status;
  configure_qt_for_x11();
  if (!X11Display::available()) {
    std::fprintf(stderr,
                 "velmorix: no X display (DISPLAY is not set or cannot be opened); "
                 "Velmorix needs an X11 desktop.\n");
    return 1;
  }
  QApplication application(argc, argv);
  // The program decides when it ends, not the last window: its window is hidden during
  // every capture.
  QApplication::setQuitOnLastWindowClosed(false);
  X11Display x11;
  std::string notice;
  std::unique_ptr<SessionSource> source = choose_session_source(x11, notice);
  if (!notice.empty()) std::fprintf(stderr, "velmorix: %s\n", notice.c_str());
  QtDesktop desktop(x11, std::move(source));
  // A logout (SIGTERM, SIGHUP) or [Ctrl]+[C] ends the program through its normal end, so that
  // a capture in progress is finished and no half-written file is left behind.
  EndSignals end_signals([] {
    if (Application) Application->EndSession();
  });
  return Project1(desktop);
}
