// velmorix_x11_bench: how long the program's own work takes on a real X server.
//
// It runs the real program on the X11 desktop with two changes: the fixed waits of the
// capture are skipped (they are the same on every machine), and [Alt] is pressed by the
// benchmark. It measures, in the program's working directory:
//  - the tick, with the live complementary preview off and on, and one repaint of the window;
//  - the whole capture (original and alternate cursor) without its waits: hiding the window,
//    grabbing the screen, the clipboard, compositing, two BMP files, showing the window;
//  - `scrot -o -p` writing a BMP of the same screen, as a yardstick.
// Usage: velmorix_x11_bench [ROUNDS]   (run it in an empty directory; it writes files there)
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/Project1.h"
#include "window/SharedState.h"
#include "window/Unit1.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/QtWindow.h"

namespace {

// The X11 desktop without the capture's fixed waits, with an [Alt] press on request.
class BenchDesktop : public QtDesktop {
 public:
  void sleep(int milliseconds) override { skipped_ms += milliseconds; }
  bool alt_down() override {
    const bool down = press_alt;
    press_alt = false;  // one press: the ticks nested in the capture see it released
    return down;
  }
  bool press_alt = false;
  long skipped_ms = 0;
};

double milliseconds_of(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return double(timer.nsecsElapsed()) / 1e6;
}

struct Figures {
  double median, minimum;
};
Figures measure(int rounds, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) times.push_back(milliseconds_of(work));
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front()};
}

void report(const char* what, const Figures& figures) {
  std::printf("%-52s median %8.3f ms   best %8.3f ms\n", what, figures.median, figures.minimum);
}

void run_benchmarks(BenchDesktop& desktop, int rounds) {
  auto tick = [] { Application->Dispatch([] { Form1->Timer1Timer(Form1->Timer1); }); };
  QWidget* window = desktop.window()->widget();

  comp15_enabled = 0;
  report("tick, preview off", measure(rounds * 20, tick));
  comp15_enabled = 1;
  report("tick, preview on (164 screen pixels)", measure(rounds * 20, tick));
  comp15_enabled = 0;
  report("repaint of the whole window", measure(rounds * 5, [&] { window->repaint(); }));

  auto capture = [&] {
    desktop.press_alt = true;
    tick();
  };
  const Figures original = measure(rounds, capture);
  report("original-cursor capture without its waits", original);

  Form1->RadioButton13->SetChecked(true);  // color_32
  Form1->Button1Click(Form1->Button1);      // Alternate Cursor mode
  const long skipped_before = desktop.skipped_ms;
  const Figures alternate = measure(rounds, capture);
  const long skipped_each = (desktop.skipped_ms - skipped_before) / rounds;
  report("alternate-cursor capture without its waits", alternate);
  Form1->Button6Click(Form1->Button6);

  const Figures scrot = measure(rounds, [] { QProcess::execute("scrot", {"-o", "-p", "scrot.bmp"}); });
  report("scrot -o -p scrot.bmp", scrot);
  std::printf("alternate capture / scrot: %.2f (medians)\n", alternate.median / scrot.median);
  std::printf("fixed waits skipped in each alternate capture: %ld ms\n", skipped_each);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  if (!X11Display::available()) {
    std::fprintf(stderr, "velmorix_x11_bench: no X display\n");
    return 1;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  BenchDesktop desktop;
  // Once the window is up and has ticked a few times, measure, then end the program.
  QTimer::singleShot(1500, [&] {
    run_benchmarks(desktop, rounds);
    Application->Terminate();
  });
  return Project1(desktop);
}
