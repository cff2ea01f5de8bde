// End to end in a headless GNOME Wayland session (mutter 43, run-velmorix-mutter.sh): the
// installed velmorix, whose window is an X11 window through XWayland, with a native Wayland
// window in front that has the keyboard focus; the pointer and the keys come from mutter's
// RemoteDesktop interface, the capture from `velmorix --capture` (what a key bound in GNOME's
// settings runs). Checked through the program's files, the native window's paste and focus, the
// X11 window and its state, and the screen as mutter's ScreenCast shows it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CaptureChecks.h"
#include "Pictures.h"
#include "WaylandSession.h"
#include "WindowControls.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr unsigned kNativeColour = 0x20C040;  // the native window's colour
constexpr unsigned kCursorColour = 0xE01890;  // the cursor the native window sets
const char* const kRaw = "captured_screen.bmp";
const char* const kAlternateComposite = "captured_screen_with_alternate_cursor.bmp";
const char* const kOriginalComposite = "captured_screen_with_original_cursor.bmp";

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

// The screen as mutter's ScreenCast shows it now (velmorix-screencast-frame: BGRx rows, which
// are QImage's RGB32 in memory); a null picture when that failed (`why` says how).
QImage screen_frame(const fs::path& folder, std::string* why) {
  const fs::path file = folder / "frame.raw";
  std::string output, errors;
  const int status = run_in_session({test_tool("velmorix-screencast-frame"), file.string()}, &output, &errors);
  const std::string expected =
      "frame " + std::to_string(XSession::kWidth) + " " + std::to_string(XSession::kHeight) + " BGRx ";
  if (status != 0 || output.rfind(expected, 0) != 0) {
    *why = "velmorix-screencast-frame ended with " + std::to_string(status) + ": " + output + errors;
    return QImage();
  }
  const std::string bytes = file_bytes(file);
  QImage frame(XSession::kWidth, XSession::kHeight, QImage::Format_RGB32);
  if (bytes.size() != std::size_t(frame.sizeInBytes())) {
    *why = "the frame has " + std::to_string(bytes.size()) + " bytes";
    return QImage();
  }
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(frame.bits()));
  return frame;
}

// GNOME's custom shortcuts as dconf holds them (text); empty when they cannot be read.
std::string media_keys_settings() {
  std::string text;
  if (run_in_session({"dconf", "dump", "/org/gnome/settings-daemon/plugins/media-keys/"}, &text) != 0) return "";
  return text;
}

// The user has bound a key to `velmorix --capture` in GNOME's settings, as the guide tells: the
// program then offers no shortcut at its start. True when the settings took it.
bool bind_capture_key(const std::string& velmorix) {
  const std::string keys = "org.gnome.settings-daemon.plugins.media-keys";
  const std::string path = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/";
  const std::string custom = keys + ".custom-keybinding:" + path;
  return run_in_session({"gsettings", "set", keys, "custom-keybindings", "['" + path + "']"}) == 0 &&
         run_in_session({"gsettings", "set", custom, "name", "Velmorix"}) == 0 &&
         run_in_session({"gsettings", "set", custom, "command", velmorix + " --capture"}) == 0 &&
         run_in_session({"gsettings", "set", custom, "binding", "<Super>F12"}) == 0;
}

class VelmorixOnMutter : public ::testing::Test {
 protected:
  // One native window and one input tool for all the tests: mutter makes its virtual keyboard
  // with the tool's session, and gives no window the focus before there is one.
  static void SetUpTestSuite() {
    session_folder_ = environment("MUTTER_SESSION_DIR");
    if (native_ || session_folder_.empty() || environment("VELMORIX_PREFIX").empty() ||
        environment("VELMORIX_TEST_TOOLS").empty())
      return;
    native_ = std::make_unique<TestWindow>(test_tool("velmorix-test-window"), kNativeColour, session_folder_, kCursorColour);
    x11_ = std::make_unique<X11Windows>();
    native_shown_ = native_->wait_until_shown();
    input_ = std::make_unique<FakeInput>(test_tool("velmorix-remote-input"), session_folder_);
    input_ready_ = input_->send("sync");
    key_bound_ = bind_capture_key(environment("VELMORIX_PREFIX") + "/bin/velmorix");
  }

  void SetUp() override {
    ASSERT_FALSE(session_folder_.empty()) << "not inside a mutter session (run it through run-velmorix-mutter.sh)";
    ASSERT_FALSE(environment("VELMORIX_PREFIX").empty()) << "VELMORIX_PREFIX (the installed program's prefix) is not set";
    ASSERT_FALSE(environment("VELMORIX_TEST_TOOLS").empty()) << "VELMORIX_TEST_TOOLS (the test tools' folder) is not set";
    ASSERT_TRUE(native_) << "the native window did not start";
    ASSERT_TRUE(native_shown_) << "the native window is not there:\n" << native_->process().log();
    ASSERT_TRUE(input_ready_) << "no RemoteDesktop input:\n" << input_->process().log();
    ASSERT_TRUE(x11_->connected()) << "cannot open XWayland's display " << environment("DISPLAY");
    ASSERT_TRUE(key_bound_) << "gsettings could not bind a key to velmorix --capture";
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

  // Starts the installed program in the test's working folder and waits for its window.
  void start() {
    program_ = std::make_unique<SessionProcess>(std::vector<std::string>{velmorix_}, work_,
                                                session_folder_ / (name_ + ".log"));
    ASSERT_TRUE(wait_until([&] { return window().viewable; }, 20s))
        << "no window titled \"" << kTitle << "\"; the program said:\n" << program_->log();
    sleep_for(700ms);  // the first ticks run and the window is painted
  }

  WindowInfo window() { return x11_->find(kTitle); }
  // Shown: mapped and not made fully transparent (how the program hides it for a capture here).
  bool window_shown() {
    const WindowInfo found = window();
    return found.viewable && x11_->opacity(found.id).value_or(0xFFFFFFFFul) != 0;
  }
  // mutter frames X11 windows (a title bar): the window's place is its frame's.
  WindowInfo framed_window() { return x11_->with_frame(window()); }

  bool demands_attention() {
    const std::vector<std::string> state = x11_->net_wm_state(window().id);
    return std::find(state.begin(), state.end(), "_NET_WM_STATE_DEMANDS_ATTENTION") != state.end();
  }

  // A click on a control of the program's window (an X11 window: the clicks reach it).
  void click(Spot spot) {
    const WindowInfo shown = window();
    ASSERT_TRUE(shown.viewable);
    ASSERT_TRUE(input_->send("move " + std::to_string(shown.x + spot.x) + " " + std::to_string(shown.y + spot.y)));
    ASSERT_TRUE(input_->send("button left click"));
    sleep_for(300ms);  // a tick
  }

  // A click on the native window at (x, y), outside the program's window: the native window has
  // the focus, and the pointer rests there.
  void focus_native_window_at(int x, int y) {
    ASSERT_TRUE(input_->send("move " + std::to_string(x) + " " + std::to_string(y)));
    ASSERT_TRUE(input_->send("button left click"));
    ASSERT_TRUE(wait_until([&] { return native_->has_focus(); }, 10s)) << "the native window did not get the focus";
    sleep_for(400ms);  // a tick finds the pointer there
  }

  // How the screen, as mutter shows it, differs from having the program's window on top where
  // it is: the four-colour disc of its window there.
  std::string disc_on_screen() {
    std::string why;
    const QImage frame = screen_frame(work_, &why);
    const WindowInfo shown = window();
    return frame.isNull() ? "no picture of the screen: " + why : disc_difference(frame, 0, 0, shown.x, shown.y);
  }

  QImage load(const char* file) { return load_picture((work_ / file).string()); }

  static inline fs::path session_folder_;
  static inline std::unique_ptr<FakeInput> input_;
  static inline std::unique_ptr<TestWindow> native_;
  static inline std::unique_ptr<X11Windows> x11_;
  static inline bool native_shown_ = false, input_ready_ = false, key_bound_ = false;

  std::string velmorix_, name_;
  fs::path work_;
  std::unique_ptr<SessionProcess> program_;
};

// The user works in a native Wayland application, Velmorix's window above it, and captures with
// the key bound to `velmorix --capture`: the whole screen with the application and without
// Velmorix's window, the arrow at the real pointer, the result for the application to paste, the
// window back at its place above the application, which keeps the focus, and the window not
// marked as asking for attention (GNOME Shell would show "Velmorix is ready"); the user's
// shortcuts as they were.
TEST_F(VelmorixOnMutter, CaptureCommandWhileANativeWindowHasTheFocusCapturesTheWholeScreenWithTheArrowAtThePointer) {
  const std::string shortcuts_before = media_keys_settings();
  ASSERT_NE(shortcuts_before, "");
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(click(kColor32Radio));
  ASSERT_TRUE(wait_until([&] { return fs::exists(work_ / "radio13.bin"); }, 5s)) << "the choice was not saved";
  ASSERT_NO_FATAL_FAILURE(click(kAlternateCursorButton));
  constexpr int kX = 300, kY = 700;  // on the native window, below the program's
  ASSERT_NO_FATAL_FAILURE(focus_native_window_at(kX, kY));
  EXPECT_EQ(disc_on_screen(), "") << "the window is not kept above the native window that has the focus";
  ASSERT_FALSE(demands_attention()) << "the window is marked as demanding attention before the capture";
  const std::size_t lines_before = native_->lines().size();

  std::string output, errors;
  EXPECT_EQ(run_in_session({velmorix_, "--capture"}, &output, &errors), 0) << output << errors;
  ASSERT_TRUE(wait_until([&] { return fs::exists(work_ / kAlternateComposite) && window_shown(); }, 30s))
      << kAlternateComposite << " did not appear; the program said:\n" << program_->log();

  const QImage raw = load(kRaw);
  EXPECT_EQ(picture_difference(raw, native_screen()), "")
      << "the screenshot is not the whole screen with the native window in it (and nothing else)";
  const QImage composite = load(kAlternateComposite);
  EXPECT_EQ(arrow_difference(composite, raw, kX, kY), "") << "the arrow is not at the pointer";
  EXPECT_EQ(picture_difference(native_->paste_picture("image/png"), composite), "")
      << "the native window does not paste the result";

  // The window back at its place, above the native window, which kept the focus; not marked.
  EXPECT_TRUE(wait_until([&] { return window_back_difference(framed_window(), kLeft, kTop).empty(); }, 10s));
  EXPECT_EQ(window_back_difference(framed_window(), kLeft, kTop), "");
  EXPECT_TRUE(wait_until([&] { return disc_on_screen().empty(); }, 10s));
  EXPECT_EQ(disc_on_screen(), "") << "the window is not seen above the native window";
  EXPECT_TRUE(native_->has_focus());
  EXPECT_EQ(native_->focus_losses_since(lines_before), 0) << "the native window lost the focus";
  sleep_for(1s);  // mutter marks a window when it maps it
  EXPECT_FALSE(demands_attention()) << "after a capture the window is marked as demanding attention";
  EXPECT_EQ(media_keys_settings(), shortcuts_before) << "the user's shortcuts were changed";
}

// In Original Curor mode (the mode of a first start) the real cursor is drawn: the picture and
// the place mutter's frame gave with the screen, the picture's top-left corner at the pointer.
// The native window's cursor is a square of its own colour, so that it is told apart from
// anything else on the screen.
TEST_F(VelmorixOnMutter, CaptureCommandInOriginalModeDrawsTheRealCursorAtThePointer) {
  ASSERT_NO_FATAL_FAILURE(start());
  constexpr int kX = 400, kY = 650;  // on the native window, below the program's
  ASSERT_NO_FATAL_FAILURE(focus_native_window_at(kX, kY));
  std::string output, errors;
  EXPECT_EQ(run_in_session({velmorix_, "--capture"}, &output, &errors), 0) << output << errors;
  ASSERT_TRUE(wait_until([&] { return fs::exists(work_ / kOriginalComposite) && window_shown(); }, 30s))
      << kOriginalComposite << " did not appear; the program said:\n" << program_->log();

  const QImage raw = load(kRaw), composite = load(kOriginalComposite);
  EXPECT_EQ(picture_difference(raw, native_screen()), "") << "the screenshot holds more than the native window";
  ASSERT_EQ(composite.size(), raw.size());
  QRect drawn;
  bool only_the_cursor_colour = true;
  for (int y = 0; y < composite.height(); ++y)
    for (int x = 0; x < composite.width(); ++x)
      if (composite.pixel(x, y) != raw.pixel(x, y)) {
        drawn |= QRect(x, y, 1, 1);
        only_the_cursor_colour &= (composite.pixel(x, y) & 0xFFFFFFu) == kCursorColour;
      }
  const QRect expected(kX, kY, TestWindow::kCursorSize, TestWindow::kCursorSize);
  EXPECT_EQ(drawn, expected) << "the cursor is drawn at " << drawn.x() << ", " << drawn.y() << " ("
                             << drawn.width() << " x " << drawn.height() << "), not as a "
                             << TestWindow::kCursorSize << " px square at the pointer " << kX << ", " << kY;
  EXPECT_TRUE(only_the_cursor_colour) << "what is drawn is not the native window's cursor";
}

}  // namespace
