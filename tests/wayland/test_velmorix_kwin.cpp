// End to end in a headless KDE Plasma Wayland session (KWin 5.27, run-velmorix-kwin.sh): the
// installed velmorix, whose window is an X11 window through XWayland, with a native Wayland
// window in front that has the keyboard focus; the pointer and the keys come from KWin's fake
// input. Checked through the program's files, the Wayland clipboard, the X11 window, the screen
// as KWin shows it, the native window's focus and the user's kwinrc.
#include <gtest/gtest.h>
#include <signal.h>

#include <QImage>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CaptureChecks.h"
#include "WaylandSession.h"
#include "Pictures.h"
#include "WindowControls.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The evdev key codes the tests type.
constexpr int kLeftAlt = 56, kTab = 15, kLeftShift = 42;

constexpr unsigned kNativeColour = 0x20C040;  // the native window's colour
const char* const kRaw = "captured_screen.bmp";
const char* const kAlternateComposite = "captured_screen_with_alternate_cursor.bmp";
const char* const kOriginalComposite = "captured_screen_with_original_cursor.bmp";
const char* const kBoxTitle = "Velmorix.exe";  // a message box has the program's title
// The kwinrc value through which KWin calls the program at the release of a lone [Alt].
const char* const kOurAltEntry =
    "Alt=io.github.velmorix.Velmorix,/io/github/velmorix/Velmorix,io.github.velmorix.Velmorix,Capture";

void sleep_for(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The whole screen covered by the native window.
QImage native_screen() {
  QImage screen(XSession::kWidth, XSession::kHeight, QImage::Format_RGB32);
  screen.fill(QColor(QRgb(kNativeColour)));
  return screen;
}

QImage png_picture(const std::string& bytes) {
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "PNG");
  return image.convertToFormat(QImage::Format_RGB32);
}

class VelmorixOnKWin : public ::testing::Test {
 protected:
  // One native window for all the tests, and one fake-input client connected from the first
  // test that needs a pointer device: the window stays the session's only native one, the client
  // keeps KWin's pointer device (XWayland keeps its pointer devices from then on).
  static void SetUpTestSuite() {
    session_folder_ = environment("KWIN_SESSION_DIR");
    if (native_ || session_folder_.empty() || environment("VELMORIX_PREFIX").empty() ||
        environment("VELMORIX_TEST_TOOLS").empty())
      return;
    native_ = std::make_unique<TestWindow>(test_tool("velmorix-test-window"), kNativeColour, session_folder_);
    x11_ = std::make_unique<X11Windows>();
    native_shown_ = native_->wait_until_shown();
    kwinrc_ = fs::path(environment("XDG_CONFIG_HOME")) / "kwinrc";
    // KWin 5.27 writes its tiling layout into kwinrc a moment after its start, rewriting the
    // whole file: a test that compares the file's bytes starts after that.
    wait_until([] { return file_bytes(kwinrc_).find("[Tiling]") != std::string::npos; }, 15s);
  }

  void SetUp() override { set_up(true); }

  void set_up(bool with_pointer_device) {
    ASSERT_FALSE(session_folder_.empty()) << "not inside a KWin session (run it through run-velmorix-kwin.sh)";
    ASSERT_FALSE(environment("VELMORIX_PREFIX").empty()) << "VELMORIX_PREFIX (the installed program's prefix) is not set";
    ASSERT_FALSE(environment("VELMORIX_TEST_TOOLS").empty()) << "VELMORIX_TEST_TOOLS (the test tools' folder) is not set";
    ASSERT_TRUE(native_) << "the native window did not start";
    ASSERT_TRUE(native_shown_) << "the native window is not there:\n" << native_->process().log();
    ASSERT_TRUE(x11_->connected()) << "cannot open XWayland's display " << environment("DISPLAY");
    if (with_pointer_device) {
      ASSERT_NO_FATAL_FAILURE(connect_fake_input());
    }
    velmorix_ = environment("VELMORIX_PREFIX") + "/bin/velmorix";
    name_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    work_ = session_folder_ / name_;
    fs::create_directories(work_);
  }

  void TearDown() override {
    if (program_ && program_->running()) {
      program_->send_signal(SIGTERM);
      EXPECT_EQ(program_->wait_for_exit(20s), std::optional<int>(0)) << program_->log();
    }
    if (HasFailure() && program_) std::cout << "--- velmorix said:\n" << program_->log() << "---\n";
    program_.reset();
  }

  // Starts the installed program in the test's working folder and waits for its window; the
  // window takes the focus at its start, which the native window gets back later.
  void start() {
    const std::size_t native_lines = native_->lines().size();
    program_ = std::make_unique<SessionProcess>(std::vector<std::string>{velmorix_}, work_,
                                                session_folder_ / (name_ + ".log"));
    ASSERT_TRUE(wait_until([&] { return window().viewable; }, 20s))
        << "no window titled \"" << kTitle << "\"; the program said:\n" << program_->log();
    wait_until([&] { return native_->focus_losses_since(native_lines) > 0; }, 5s);
    sleep_for(700ms);  // the first ticks run and the window is painted
  }

  WindowInfo window() { return x11_->find(kTitle); }

  static void connect_fake_input() {
    if (fake_input_) return;
    fake_input_ = std::make_unique<FakeInput>(test_tool("velmorix-fake-input"), session_folder_);
    ASSERT_TRUE(fake_input_->send("sync")) << "no fake input:\n" << fake_input_->process().log();
  }

  // A click on a control of the program's window (an X11 window: fake clicks reach it).
  void click(Spot spot) {
    const WindowInfo shown = window();
    ASSERT_TRUE(shown.viewable);
    ASSERT_TRUE(fake_input_->send("move " + std::to_string(shown.x + spot.x) + " " + std::to_string(shown.y + spot.y)));
    ASSERT_TRUE(fake_input_->send("button left click"));
    sleep_for(300ms);  // a tick
  }

  // A click on the native window at (x, y), outside the program's window: the native window has
  // the focus, and the pointer rests there.
  void focus_native_window_at(int x, int y) {
    ASSERT_TRUE(fake_input_->send("move " + std::to_string(x) + " " + std::to_string(y)));
    ASSERT_TRUE(fake_input_->send("button left click"));
    ASSERT_TRUE(wait_until([&] { return native_->has_focus(); }, 10s)) << "the native window did not get the focus";
    sleep_for(400ms);  // a tick finds the pointer there
  }

  void type(const std::vector<std::pair<int, bool>>& keys) {
    for (const auto& [code, down] : keys) ASSERT_TRUE(fake_input_->send("key " + std::to_string(code) + (down ? " down" : " up")));
  }

  // A lone [Alt] pressed and let go: KWin calls the program, which captures at its next tick.
  // KWin reads the program's kwinrc entry a moment after the program asked it to, so the first
  // [Alt] may come too early: it is pressed again until a capture starts.
  void capture_with_lone_alt(const char* composite) {
    fs::remove(work_ / kRaw);
    fs::remove(work_ / composite);
    bool started = false;
    int presses = 0;
    while (presses < 5 && !started) {
      ASSERT_NO_FATAL_FAILURE(type({{kLeftAlt, true}, {kLeftAlt, false}}));
      ++presses;
      started = wait_until([&] { return !window().viewable || fs::exists(work_ / composite); }, 3s);
    }
    if (presses > 1) std::cout << "(a lone [Alt] pressed " << presses << " times before a capture started)\n";
    ASSERT_TRUE(started) << "a lone [Alt] started no capture; the program said:\n" << program_->log();
    ASSERT_NO_FATAL_FAILURE(wait_for_capture(composite));
  }

  // A capture ends with the files written and the window shown again.
  void wait_for_capture(const char* composite) {
    ASSERT_TRUE(wait_until([&] { return fs::exists(work_ / composite) && window().viewable; }, 30s))
        << composite << " did not appear; the program said:\n" << program_->log();
    EXPECT_TRUE(fs::exists(work_ / kRaw));
  }

  QImage load(const char* file) { return load_picture((work_ / file).string()); }

  // How the screen, as KWin shows it, differs from having the program's window on top where it
  // comes up: the four-colour disc of its window there.
  std::string disc_on_screen() {
    std::string why;
    const QImage area = screen_area(test_tool("velmorix-screenshot2-call"), work_, kLeft, kTop, 100, 150, &why);
    return area.isNull() ? "no picture of the screen: " + why : disc_difference(area, kLeft, kTop, kLeft, kTop);
  }

  static inline fs::path session_folder_, kwinrc_;
  static inline std::unique_ptr<FakeInput> fake_input_;
  static inline std::unique_ptr<TestWindow> native_;
  static inline std::unique_ptr<X11Windows> x11_;
  static inline bool native_shown_ = false;

  std::string velmorix_, name_;
  fs::path work_;
  std::unique_ptr<SessionProcess> program_;
};

// Input devices that appear while the program runs: with no pointer device in the session at its
// start (no fake-input client has connected yet), a fake-input client makes KWin add one, and
// XWayland adds its pointer, gesture and touch devices for its X11 clients. The program runs on
// and captures. XWayland keeps those devices once they came: this suite runs first in the
// session.
class VelmorixOnKWinWithoutPointerDevice : public VelmorixOnKWin {
 protected:
  void SetUp() override { set_up(false); }
};

TEST_F(VelmorixOnKWinWithoutPointerDevice, InputDevicesAddedWhileItRunsLeaveTheProgramRunningAndCapturing) {
  auto touch_devices = [] {
    int count = 0;
    for (const std::string& name : x11_input_devices().value_or(std::vector<std::string>{}))
      count += name.rfind("xwayland-touch", 0) == 0;
    return count;
  };
  ASSERT_TRUE(x11_input_devices().has_value()) << "XWayland does not list its input devices";
  ASSERT_EQ(touch_devices(), 0) << "the session had a pointer device at the start (another test ran before?)";
  ASSERT_NO_FATAL_FAILURE(start());

  ASSERT_NO_FATAL_FAILURE(connect_fake_input());
  EXPECT_TRUE(wait_until([&] { return touch_devices() > 0; }, 15s)) << "XWayland added no devices";
  sleep_for(1s);  // the program has taken in what XWayland told its clients
  ASSERT_TRUE(program_->running()) << "the program ended when the devices came:\n" << program_->log();

  std::string output, errors;
  EXPECT_EQ(run_in_session({velmorix_, "--capture"}, &output, &errors), 0) << output << errors;
  ASSERT_NO_FATAL_FAILURE(wait_for_capture(kOriginalComposite));
  EXPECT_TRUE(program_->running());
  EXPECT_EQ(picture_difference(load(kRaw), native_screen()), "");
}

// The user works in a native Wayland application, Velmorix's window above it, and captures
// with [Alt] alone: the whole screen with the application and without Velmorix's window, the
// arrow at the real pointer, the result on the Wayland clipboard for the application to paste,
// the window back at its place above the application, which keeps the focus.
TEST_F(VelmorixOnKWin, LoneAltWhileANativeWindowHasTheFocusCapturesTheWholeScreenWithTheArrowAtThePointer) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(click(kColor32Radio));
  ASSERT_TRUE(wait_until([&] { return fs::exists(work_ / "radio13.bin"); }, 5s)) << "the choice was not saved";
  ASSERT_NO_FATAL_FAILURE(click(kAlternateCursorButton));
  constexpr int kX = 300, kY = 700;  // on the native window, below the program's
  ASSERT_NO_FATAL_FAILURE(focus_native_window_at(kX, kY));
  EXPECT_EQ(disc_on_screen(), "") << "the window is not kept above the native window that has the focus";
  const std::size_t lines_before = native_->lines().size();

  ASSERT_NO_FATAL_FAILURE(capture_with_lone_alt(kAlternateComposite));

  const QImage raw = load(kRaw);
  EXPECT_EQ(picture_difference(raw, native_screen()), "")
      << "the screenshot is not the whole screen with the native window in it (and nothing else)";
  const QImage composite = load(kAlternateComposite);
  EXPECT_EQ(arrow_difference(composite, raw, kX, kY), "") << "the arrow is not at the pointer";

  // Pasted by a Wayland client without the focus, and by the focused native window itself.
  std::string png;
  EXPECT_EQ(run_in_session({"timeout", "15", "wl-paste", "--type", "image/png"}, &png), 0);
  EXPECT_EQ(picture_difference(png_picture(png), composite), "") << "wl-paste does not give the result";
  EXPECT_EQ(picture_difference(native_->paste_picture("image/png"), composite), "")
      << "the native window does not paste the result";

  // The window back at its place and size, above the native window, which kept the focus.
  EXPECT_TRUE(wait_until([&] { return window_back_difference(window(), kLeft, kTop).empty(); }, 10s));
  EXPECT_EQ(window_back_difference(window(), kLeft, kTop), "");
  EXPECT_TRUE(wait_until([&] { return disc_on_screen().empty(); }, 10s));
  EXPECT_EQ(disc_on_screen(), "") << "the window is not seen above the native window";
  EXPECT_TRUE(native_->has_focus());
  EXPECT_EQ(native_->focus_losses_since(lines_before), 0) << "the native window lost the focus";
}

// [Alt] with another key is another program's shortcut: Alt+Tab (KWin's window switcher) and
// Alt+Shift (the keyboard layout) start no capture; a lone [Alt] before and after them does.
TEST_F(VelmorixOnKWin, AltWithAnotherKeyStartsNothingALoneAltBeforeAndAfterDoes) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(focus_native_window_at(300, 700));
  ASSERT_NO_FATAL_FAILURE(capture_with_lone_alt(kOriginalComposite));  // KWin calls the program now

  struct Combination {
    const char* name;
    std::vector<std::pair<int, bool>> keys;
  };
  const Combination kCombinations[] = {
      {"Alt+Tab", {{kLeftAlt, true}, {kTab, true}, {kTab, false}, {kLeftAlt, false}}},
      {"Alt+Shift", {{kLeftAlt, true}, {kLeftShift, true}, {kLeftAlt, false}, {kLeftShift, false}}},
      {"Alt+Shift, Shift let go first", {{kLeftAlt, true}, {kLeftShift, true}, {kLeftShift, false}, {kLeftAlt, false}}},
  };
  for (const Combination& combination : kCombinations) {
    SCOPED_TRACE(combination.name);
    fs::remove(work_ / kRaw);
    fs::remove(work_ / kOriginalComposite);
    ASSERT_NO_FATAL_FAILURE(type(combination.keys));
    // Nothing may start: over several ticks the window stays and no file comes.
    const bool captured = wait_until(
        [&] { return !window().viewable || fs::exists(work_ / kRaw) || fs::exists(work_ / kOriginalComposite); },
        2500ms);
    EXPECT_FALSE(captured) << combination.name << " started a capture";
    if (captured) wait_for_capture(kOriginalComposite);
  }

  ASSERT_NO_FATAL_FAILURE(capture_with_lone_alt(kOriginalComposite));
  EXPECT_EQ(picture_difference(load(kRaw), native_screen()), "");
}

// The program started from another place than its menu entry names (a copy of it): KWin
// refuses it the screen. The capture says so in a box and saves nothing, and the text the user
// copied in a native application stays on the Wayland clipboard, for wl-paste as before.
TEST_F(VelmorixOnKWin, ACaptureKWinRefusesKeepsTheUsersClipboardAndSavesNothing) {
  const fs::path copy = work_ / "velmorix";
  fs::copy_file(velmorix_, copy, fs::copy_options::overwrite_existing);
  velmorix_ = copy.string();
  const std::string kCopied = "the user's text " + name_;
  SessionProcess copier({"wl-copy", "--foreground", kCopied}, work_, session_folder_ / (name_ + ".wl-copy.log"));
  const auto pasted_text = [] {
    std::string text;
    return run_in_session({"timeout", "15", "wl-paste", "--no-newline"}, &text) == 0 ? text : std::string("(none)");
  };
  ASSERT_TRUE(wait_until([&] { return pasted_text() == kCopied; }, 10s)) << "wl-copy set no text:\n" << copier.log();
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(focus_native_window_at(300, 700));

  std::string output, errors;
  EXPECT_EQ(run_in_session({velmorix_, "--capture"}, &output, &errors), 0) << output << errors;
  ASSERT_TRUE(wait_until([&] { return x11_->find(kBoxTitle).viewable; }, 30s))
      << "no message box; the program said:\n" << program_->log();
  EXPECT_FALSE(fs::exists(work_ / kRaw));
  EXPECT_FALSE(fs::exists(work_ / kOriginalComposite));
  EXPECT_EQ(pasted_text(), kCopied) << "the user's copy is gone from the clipboard";
  EXPECT_TRUE(copier.running()) << "wl-copy lost the selection:\n" << copier.log();

  EXPECT_TRUE(wait_until([&] { return window().viewable; }, 10s)) << "the window did not come back";
  // The box stays open: the program ends on SIGTERM with it open, as at a logout (TearDown).
}

// `velmorix --capture` asks the running program to capture now, as a key bound in the
// desktop's settings would. In Original Curor mode the real cursor, told from two small pictures
// of KWin's with and without it, is drawn with its top-left corner at the pointer.
TEST_F(VelmorixOnKWin, CaptureCommandMakesTheRunningProgramCaptureWithTheRealCursor) {
  ASSERT_NO_FATAL_FAILURE(start());
  constexpr int kX = 300, kY = 700;
  ASSERT_NO_FATAL_FAILURE(focus_native_window_at(kX, kY));
  std::string output, errors;
  EXPECT_EQ(run_in_session({velmorix_, "--capture"}, &output, &errors), 0) << output << errors;
  ASSERT_NO_FATAL_FAILURE(wait_for_capture(kOriginalComposite));
  const QImage raw = load(kRaw), composite = load(kOriginalComposite);
  EXPECT_EQ(picture_difference(raw, native_screen()), "");
  ASSERT_EQ(composite.size(), QSize(XSession::kWidth, XSession::kHeight));
  QRect cursor;
  for (int y = 0; y < composite.height(); ++y)
    for (int x = 0; x < composite.width(); ++x)
      if (composite.pixel(x, y) != raw.pixel(x, y)) cursor |= QRect(x, y, 1, 1);
  EXPECT_FALSE(cursor.isEmpty()) << "no cursor drawn";
  EXPECT_TRUE(QRect(kX, kY, 48, 48).contains(cursor))
      << "the cursor is drawn at " << cursor.x() << ", " << cursor.y() << " (" << cursor.width() << " x "
      << cursor.height() << "), not from the pointer at " << kX << ", " << kY;
}

// The program sets up the lone [Alt] in the user's kwinrc for its run only: after a normal end
// (SIGTERM, as at a logout) the file has the very bytes it had before the start, whether it had
// a [ModifierOnlyShortcuts] group of the user's or none. A lone [Alt] the user gave to something
// else stays the user's: the program writes no entry then. With no program running,
// `velmorix --capture` says so and exits 1.
TEST_F(VelmorixOnKWin, ANormalEndLeavesTheUsersKwinrcAsItWasAndThenCaptureSaysNoneRuns) {
  // The kwinrc as KWin has written it by now (it adds groups of its own a moment after its start).
  const std::string kwin_own_kwinrc = file_bytes(kwinrc_);
  ASSERT_FALSE(kwin_own_kwinrc.empty()) << kwinrc_ << " is missing";
  struct Kwinrc {
    const char* name;
    std::string text;
    bool ours_while_running;  // whether the program's entry is there while it runs
  };
  const std::string kUsersAlt = "Alt=org.example.Launcher,/Launcher,org.example.Launcher,Show";
  const Kwinrc kKwinrcs[] = {
      {"as KWin wrote it", kwin_own_kwinrc, true},
      {"with the user's own modifier-only shortcut",
       kwin_own_kwinrc + "\n# the user's own\n[ModifierOnlyShortcuts]\n"
                          "Meta=org.kde.plasmashell,/PlasmaShell,org.kde.PlasmaShell,activateLauncherMenu\n",
       true},
      {"with the user's own lone [Alt]", kwin_own_kwinrc + "\n[ModifierOnlyShortcuts]\n" + kUsersAlt + "\n", false},
  };
  for (const Kwinrc& kwinrc : kKwinrcs) {
    SCOPED_TRACE(kwinrc.name);
    std::ofstream(kwinrc_, std::ios::binary | std::ios::trunc) << kwinrc.text;
    const std::string before = file_bytes(kwinrc_);
    ASSERT_NO_FATAL_FAILURE(start());
    if (kwinrc.ours_while_running) {
      EXPECT_TRUE(wait_until([&] { return file_bytes(kwinrc_).find(kOurAltEntry) != std::string::npos; }, 10s))
          << "no entry for the lone [Alt] in kwinrc:\n" << file_bytes(kwinrc_);
    } else {
      // The program's window is up: it has looked at kwinrc by now.
      EXPECT_EQ(file_bytes(kwinrc_), before) << "the user's lone [Alt] was changed";
    }
    program_->send_signal(SIGTERM);
    EXPECT_EQ(program_->wait_for_exit(20s), std::optional<int>(0)) << program_->log();
    EXPECT_EQ(file_bytes(kwinrc_), before) << "kwinrc was not left as it was";
  }
  std::ofstream(kwinrc_, std::ios::binary | std::ios::trunc) << kwin_own_kwinrc;

  std::string output, errors;
  EXPECT_EQ(run_in_session({velmorix_, "--capture"}, &output, &errors), 1);
  EXPECT_NE(errors.find("no running Velmorix"), std::string::npos) << "it said: " << output << errors;
}

}  // namespace
