// velmorix_x11_bench: how long the program's own work takes on a real X server, or in a KDE
// Plasma or GNOME Wayland session (its source chosen as the program chooses it:
// bench/kwin_pipeline.sh, bench/mutter_pipeline.sh).
//
// It runs the real program on the desktop with two changes: the fixed waits of the
// capture are skipped (they are the same on every machine), and [Alt] is pressed by the
// benchmark. In the program's working directory it measures:
//  - the tick, with the live complementary preview off and on, and repaints of the window;
//  - the alternate-cursor capture (color_32) without its waits, after two warm-up captures:
//    the whole capture and each of its steps (medians), and the original-cursor capture;
//    the two files by the program's BMP writer against the same bytes in one write each;
//    drawing the window after a capture;
//  - `scrot -o -p` writing a BMP of the same screen, as a yardstick, in the same run; on KWin,
//    ScreenShot2's own time for the workspace, on GNOME mutter's screen cast to its first frame,
//    and the program's work on top of the grab;
//  - the resident memory after 20 and after 200 captures.
// With --first-capture it makes one capture in this fresh process and prints its time only.
//
// Usage: velmorix_x11_bench [ROUNDS | --first-capture]
//        (run it in an empty directory; it writes files there)
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/Project1.h"
#include "window/SharedState.h"
#include "window/Unit1.h"
#include "capture/CaptureOutputs.h"
#include "graphics/BmpWriter.h"
#include "platform/qt/QtConnection.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/SessionChoice.h"
#include "platform/qt/kwin/KWinScreenShot.h"
#include "platform/qt/mutter/MutterScreen.h"
#include "platform/qt/QtWindow.h"
#include "platform/qt/bench/BenchDesktop.h"

namespace {

// Moments of one capture, in the order they come.
enum Mark {
  kCaptureStart,
  kGrabStart,
  kGrabEnd,
  kPendingStart,
  kPendingEnd,
  kReadStart,
  kReadEnd,
  kStoreStart,
  kStoreEnd,
  kCaptureEnd,
  kMarkCount
};

// The steps of one capture, each from one mark to the next one named.
struct Step {
  const char* what;
  Mark from, to;
};
constexpr std::size_t kGrabStep = 1;  // "grab the screen"
constexpr Step kSteps[] = {
    {"tick, check the clipboard, hide the window", kCaptureStart, kGrabStart},
    {"grab the screen", kGrabStart, kGrabEnd},
    {"the screen onto the clipboard", kGrabEnd, kPendingStart},
    {"pending events (the nested tick)", kPendingStart, kPendingEnd},
    {"clipboard picture into Image1", kReadStart, kReadEnd},
    {"two BMP files and the composite", kReadEnd, kStoreStart},
    {"composite onto the clipboard", kStoreStart, kStoreEnd},
    {"show the window", kStoreEnd, kCaptureEnd},
};

// The benchmark's desktop, noting when each step of a capture begins and ends.
class TimedDesktop : public BenchDesktop {
 public:
  TimedDesktop(X11Display& x11, std::unique_ptr<SessionSource> source) : BenchDesktop(x11, std::move(source)) {
    clock_.start();
  }

  ScreenGrab grab_screen(TBitmap& screen) override {
    mark(kGrabStart);
    const ScreenGrab grab = BenchDesktop::grab_screen(screen);
    mark(kGrabEnd);
    return grab;
  }
  void process_pending_events() override {
    mark(kPendingStart);
    BenchDesktop::process_pending_events();
    mark(kPendingEnd);
  }
  bool clipboard_picture(TBitmap& picture) override {
    mark(kReadStart);
    const bool read = BenchDesktop::clipboard_picture(picture);
    mark(kReadEnd);
    return read;
  }
  bool set_clipboard_picture(const TBitmap& picture, ClipboardPicture kind) override {
    mark(kStoreStart);
    const bool stored = BenchDesktop::set_clipboard_picture(picture, kind);
    mark(kStoreEnd);
    return stored;
  }

  void mark(Mark which) { marks[which] = clock_.nsecsElapsed(); }
  double milliseconds_between(Mark from, Mark to) const { return double(marks[to] - marks[from]) / 1e6; }

  std::array<qint64, kMarkCount> marks{};

 private:
  QElapsedTimer clock_;
};

void write_in_one_call(const std::vector<std::uint8_t>& bytes, const std::string& path) {
  const std::string temporary = path + ".part";
  const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0) return;
  const bool written = write(file, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(file);
  if (written) std::rename(temporary.c_str(), path.c_str());
}

double milliseconds_of(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Figures {
  double median, minimum;
};
Figures measure(int rounds, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) times.push_back(milliseconds_of(work));
  return {median(times), *std::min_element(times.begin(), times.end())};
}

void report(const char* what, const Figures& figures) {
  std::printf("%-52s median %8.3f ms   best %8.3f ms\n", what, figures.median, figures.minimum);
}

double resident_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
  return 0;
}

void tick() {
  Application->Dispatch([] { Form1->Timer1Timer(Form1->Timer1); });
}

// Chooses color_32 and Alternate Cursor mode, as a user would before capturing.
void choose_alternate_color32() {
  Form1->RadioButton13->SetChecked(true);
  Form1->Button1Click(Form1->Button1);
}

class Captures {
 public:
  explicit Captures(TimedDesktop& desktop) : desktop_(desktop) {}

  // One capture as [Alt] at a tick starts it; its time in milliseconds.
  double capture() {
    desktop_.mark(kCaptureStart);
    desktop_.press_alt = true;
    tick();
    desktop_.mark(kCaptureEnd);
    ++count_;
    if (count_ == 20) resident_after_20 = resident_mib();
    if (count_ == 200) resident_after_200 = resident_mib();
    return desktop_.milliseconds_between(kCaptureStart, kCaptureEnd);
  }
  int count() const { return count_; }

  double resident_after_20 = 0, resident_after_200 = 0;

 private:
  TimedDesktop& desktop_;
  int count_ = 0;
};

void measure_first_capture(TimedDesktop& desktop) {
  choose_alternate_color32();
  Captures captures(desktop);
  std::printf("first capture %.3f ms\n", captures.capture());
  for (const Step& step : kSteps)
    std::printf("  %-46s %8.3f ms\n", step.what, desktop.milliseconds_between(step.from, step.to));
}

void run_benchmarks(TimedDesktop& desktop, int rounds, SessionKind kind) {
  QWidget* window = desktop.window()->widget();

  comp15_enabled = 0;
  report("tick, preview off", measure(rounds * 20, tick));
  comp15_enabled = 1;
  report("tick, preview on (164 screen pixels)", measure(rounds * 20, tick));
  comp15_enabled = 0;
  report("repaint of the whole window", measure(rounds * 5, [&] { window->repaint(); }));

  Captures captures(desktop);
  const Figures original = measure(rounds, [&] { captures.capture(); });

  choose_alternate_color32();
  captures.capture();  // two warm-up captures of this kind
  captures.capture();
  const long skipped_before = desktop.skipped_ms;
  std::vector<double> totals;
  std::vector<std::vector<double>> steps(std::size(kSteps));
  for (int round = 0; round < rounds; ++round) {
    totals.push_back(captures.capture());
    for (std::size_t step = 0; step < std::size(kSteps); ++step)
      steps[step].push_back(desktop.milliseconds_between(kSteps[step].from, kSteps[step].to));
  }
  const long skipped_each = (desktop.skipped_ms - skipped_before) / rounds;
  const Figures alternate{median(totals), *std::min_element(totals.begin(), totals.end())};

  const Figures scrot = measure(rounds, [] { QProcess::execute("scrot", {"-o", "-p", "scrot.bmp"}); });

  std::printf("\n");
  report("original-cursor capture without its waits", original);
  report("steady-state capture without its waits", alternate);
  report("scrot -o -p scrot.bmp", scrot);
  std::printf("steady-state capture / scrot: %.2f (medians)\n", alternate.median / scrot.median);
  if (kind == SessionKind::Mutter) {
    // mutter's own time for the screen: a screen cast of every monitor to its first frames.
    MutterScreen mutter;
    TBitmap screen;
    report("mutter ScreenCast to the first frame alone", measure(rounds, [&] { mutter.grab(screen); }));
  }
  if (kind == SessionKind::KWin) {
    // KWin's own time for the screen, asked as the capture asks it.
    KWinScreenShot screenshot;
    TBitmap screen;
    report("ScreenShot2 CaptureWorkspace alone", measure(rounds, [&] { screenshot.grab_workspace(screen); }));
  }
  std::printf("fixed waits skipped in each capture: %ld ms\n", skipped_each);

  std::printf("\nsteps of one steady-state capture (medians of %d):\n", rounds);
  for (std::size_t step = 0; step < std::size(kSteps); ++step)
    std::printf("  %-46s %8.3f ms\n", kSteps[step].what, median(steps[step]));
  // The program's own work: the capture without the desktop's grab of the screen.
  std::vector<double> on_top;
  for (std::size_t round = 0; round < totals.size(); ++round) on_top.push_back(totals[round] - steps[kGrabStep][round]);
  std::printf("work on top of the grab: median %8.3f ms\n", median(on_top));
  const Figures composite = measure(rounds, [] {
    Form1->Image2->Picture.DrawOn(Form1->Image1->Canvas(), cursor_x, cursor_y);
  });
  std::printf("  %-46s %8.3f ms\n", "  of which the composite (color_32, drawn alone)", composite.median);

  // Captures only, up to the second count of the resident memory.
  while (captures.count() < 200) captures.capture();

  // The two files by the program's writer, and the same bytes written in one call per file
  // under a temporary name and renamed: what the writer adds to the bare file writes.
  const TBitmap& screenshot = Form1->Image1->Picture.Bitmap();
  const Figures writer = measure(rounds, [&] {
    save_bmp_file(screenshot, "captured_screen.bmp");
    save_bmp_file(screenshot, "captured_screen_with_alternate_cursor.bmp");
  });
  const std::vector<std::uint8_t> bytes = encode_bmp(screenshot);
  const Figures bare = measure(rounds, [&] {
    write_in_one_call(bytes, "captured_screen.bmp");
    write_in_one_call(bytes, "captured_screen_with_alternate_cursor.bmp");
  });
  std::printf("  %-46s %8.3f ms\n", "the two files alone, by the BMP writer", writer.median);
  std::printf("  %-46s %8.3f ms\n", "the same bytes, one write() per file + rename", bare.median);

  // The window then shows the new picture reduced: the first time the window is drawn after
  // a capture, the picture is prepared anew (drawn off the screen here, so that the figure
  // does not wait for the X server).
  std::vector<double> after_capture, unchanged;
  for (int round = 0; round < rounds; ++round) {
    captures.capture();
    after_capture.push_back(milliseconds_of([&] { window->grab(); }));
    unchanged.push_back(milliseconds_of([&] { window->grab(); }));
  }
  std::printf("  %-46s %8.3f ms\n", "window drawn after a capture (Image1 anew)", median(after_capture));
  std::printf("  %-46s %8.3f ms\n", "window drawn again, nothing changed", median(unchanged));

  std::printf("\n");
  std::printf("resident memory after  20 captures: %8.1f MiB\n", captures.resident_after_20);
  std::printf("resident memory after 200 captures: %8.1f MiB (%+.2f MiB)\n", captures.resident_after_200,
              captures.resident_after_200 - captures.resident_after_20);
}

}  // namespace

int main(int argc, char** argv) {
  configure_qt_for_x11();  // as the program does
  if (!X11Display::available()) {
    std::fprintf(stderr, "velmorix_x11_bench: no X display\n");
    return 1;
  }
  const bool first_only = argc > 1 && std::strcmp(argv[1], "--first-capture") == 0;
  const int rounds = !first_only && argc > 1 ? std::max(7, std::atoi(argv[1])) : 9;
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  X11Display x11;
  // The session's source, as the program chooses it: the X server's, KWin's on KDE Plasma
  // Wayland or mutter's on GNOME (bench/kwin_pipeline.sh, bench/mutter_pipeline.sh run it there).
  std::string notice;
  const SessionFacts facts = session_facts();
  std::unique_ptr<SessionSource> source = choose_session_source(x11, facts, false, notice);
  const SessionKind kind = session_kind(facts);
  std::printf("session: %s\n", kind == SessionKind::KWin     ? "KWin (Wayland)"
                                : kind == SessionKind::Mutter ? "mutter (GNOME Wayland)"
                                                              : "X11");
  TimedDesktop desktop(x11, std::move(source));
  // Once the window is up and has ticked a few times, measure, then end the program.
  QTimer::singleShot(1500, [&] {
    if (first_only)
      measure_first_capture(desktop);
    else
      run_benchmarks(desktop, rounds, kind);
    Application->Terminate();
  });
  return Project1(desktop);
}
