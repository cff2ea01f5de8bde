// End to end on a real X server: the real velmorix on a private Xvfb with a known background,
// driven by xdotool, checked through its window, its BMP files, the clipboard and the screen.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "CaptureChecks.h"
#include "Pictures.h"
#include "Scenarios.h"
#include "WindowControls.h"
#include "XSession.h"
#include "cursors/Masks.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

void sleep_for(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

// Sets (or, with nullptr, removes) an environment variable for the programs a test starts.
// Removes a file or folder when the test ends, also when it fails; nothing for an empty path.
class RemovedAtEnd {
 public:
  explicit RemovedAtEnd(fs::path path) : path_(std::move(path)) {}
  ~RemovedAtEnd() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  RemovedAtEnd(const RemovedAtEnd&) = delete;
  RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

 private:
  fs::path path_;
};

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    if (before_)
      setenv(name_, before_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> before_;
};

int lock_files_in(const fs::path& folder) {
  int count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    count += entry.path().filename().string().rfind("velmorix-folder-", 0) == 0;
  return count;
}

// The newest lock file of this user in /tmp, or an empty path.
fs::path lock_file_in_tmp() {
  const std::string prefix = "velmorix-" + std::to_string(geteuid()) + "-folder-";
  fs::path newest;
  fs::file_time_type newest_time;
  for (const fs::directory_entry& entry : fs::directory_iterator("/tmp")) {
    if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
    const fs::file_time_type time = fs::last_write_time(entry.path());
    if (newest.empty() || time > newest_time) {
      newest = entry.path();
      newest_time = time;
    }
  }
  return newest;
}

// The window of another application in front of the user, from one of the test tools, which
// writes down on its standard output what the window got, a line for each.
class WindowInFront {
 public:
  WindowInFront(XSession& session, const std::string& tool, const std::string& title, const fs::path& work)
      : session_(session), run_(tool, work, session.display_name(), title + ".log") {
    const bool shown = wait_until([&] { return session.find_window(title).has_value(); }, 10s);
    if (!shown) throw std::runtime_error(title + " did not show its window:\n" + run_.log());
    id_ = session.find_window(title)->id;
  }

  // Gives the window the keyboard focus, as a click on it would, and waits until it knows;
  // nothing to do while it has it.
  void focus() {
    if (session_.input_focus() == id_) return;
    const int before = count("focus in");
    session_.xdotool({"windowfocus", "--sync", std::to_string(id_)});
    if (!wait_until([&] { return count("focus in") > before; }, 5s))
      throw std::runtime_error("the window did not get the focus:\n" + run_.log());
  }

  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::istringstream text(run_.log());
    for (std::string line; std::getline(text, line);) result.push_back(line);
    return result;
  }
  int count(const std::string& line) const {
    const std::vector<std::string> all = lines();
    return int(std::count(all.begin(), all.end(), line));
  }
  std::string log() const { return run_.log(); }

 private:
  XSession& session_;
  ProgramRun run_;
  unsigned long id_ = 0;
};

class VelmorixOnX11 : public ::testing::Test, public ProgramOnDesktop {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xclip"})
      if (!tool_available(tool)) GTEST_SKIP() << tool << " is not installed";
    session_ = std::make_unique<XSession>();
    std::string base = (fs::temp_directory_path() / "velmorix-e2e-XXXXXX").string();
    base_ = mkdtemp(base.data());
    work_ = base_ / "work";
    fs::create_directory(work_);
    // The session's runtime folder, where the program keeps the lock of its working folder.
    runtime_ = base_ / "runtime";
    fs::create_directory(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    runtime_variable_.emplace("XDG_RUNTIME_DIR", runtime_.c_str());
  }

  void TearDown() override {
    program_.reset();
    session_.reset();
    runtime_variable_.reset();
    if (!base_.empty()) fs::remove_all(base_);
  }

  XSession& session() override { return *session_; }
  fs::path work_folder() const override { return work_; }

  // Starts the program in the working directory and waits for its window.
  void start() override {
    program_ = std::make_unique<ProgramRun>(VELMORIX_EXECUTABLE, work_, session_->display_name());
    ASSERT_TRUE(wait_until([this] { return session_->find_window(kTitle).has_value(); }, 10s))
        << "no window titled \"" << kTitle << "\"; the program said:\n" << program_->log();
    // The first ticks run and the window is painted.
    sleep_for(700ms);
  }

  RunningProgram& program() override { return *program_; }
  std::unique_ptr<RunningProgram> start_another_instance(const std::string& name) override {
    return std::make_unique<ProgramRun>(VELMORIX_EXECUTABLE, work_, session_->display_name(), name + ".log");
  }
  std::chrono::milliseconds time_to_end() const override { return 5s; }

  WindowInfo window() override {
    const std::optional<WindowInfo> found = session_->find_window(kTitle);
    return found.value_or(WindowInfo{});
  }
  // Without a window manager the window is its client area.
  Spot on_screen(Spot client) override {
    const WindowInfo shown = window();
    return {shown.x + client.x, shown.y + client.y};
  }

  void click(Spot spot) override { click(spot, 1.0); }
  // qt_scale: the factor Qt draws the window with (QT_SCALE_FACTOR).
  void click(Spot spot, double qt_scale) {
    const WindowInfo shown = window();
    ASSERT_TRUE(shown.viewable);
    session_->click_at(shown.x + int(spot.x * qt_scale), shown.y + int(spot.y * qt_scale));
    sleep_for(150ms);
  }

  // What a window manager sends when the user clicks the close box or presses [Alt]+[F4].
  std::vector<CloseRequest> close_requests() override {
    return {{"the window manager's close request", [this] { session_->request_close(window().id); }}};
  }

  void rest_pointer_at(int x, int y) override {
    session_->move_pointer(x, y);
    sleep_for(400ms);
  }

  void hold_alt() override {
    session_->xdotool({"keydown", "Alt_L"});
    sleep_for(600ms);
    session_->xdotool({"keyup", "Alt_L"});
  }

  // While a capture runs the program sleeps and reads no keys: holds [Alt] to start an
  // Original Curor capture, then, once the window is gone and the screen grabbed, presses [Alt]
  // alone and lets it go; returns once the capture ended.
  void tap_alt_during_a_capture() {
    fs::remove(work_ / "captured_screen_with_original_cursor.bmp");
    hold_alt();
    ASSERT_TRUE(wait_until([&] { return !window().viewable; }, 3s)) << "no capture is running";
    sleep_for(800ms);
    session_->xdotool({"keydown", "Alt_L", "keyup", "Alt_L"});
    wait_for_capture("captured_screen_with_original_cursor.bmp");
  }

  // An alternate capture with the pointer resting at (x, y) on the screen; returns once it ended.
  void alternate_capture_with_pointer_at(int x, int y) {
    rest_pointer_at(x, y);
    hold_alt();
    wait_for_capture("captured_screen_with_alternate_cursor.bmp");
  }

  // A capture ends with the file written, the clipboard filled and the window shown again.
  void wait_for_capture(const std::string& file) override {
    ASSERT_TRUE(wait_until([&] { return fs::exists(work_ / file) && window().viewable; }, 12s))
        << file << " did not appear; the program said:\n" << program_->log();
    sleep_for(100ms);
  }

  // The clipboard's picture as another program pastes it: xclip asks for a PNG.
  QImage clipboard_picture() override {
    std::string bytes;
    run_command({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}, session_->display_name(), &bytes);
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "PNG");
    return image.convertToFormat(QImage::Format_RGB32);
  }

  std::unique_ptr<XSession> session_;
  std::unique_ptr<ProgramRun> program_;
  fs::path base_, work_, runtime_;
  std::optional<ScopedVariable> runtime_variable_;
};

class SharedScenarioOnX11 : public VelmorixOnX11, public ::testing::WithParamInterface<Scenario> {};

TEST_P(SharedScenarioOnX11, Runs) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(BothPrograms, SharedScenarioOnX11, ::testing::ValuesIn(shared_scenarios()), scenario_name);

// Without a window manager the window is its client area; it is kept on top and has a close
// box but no minimise or maximise box.
TEST_F(VelmorixOnX11, WindowIsTheClientAreaKeptOnTopWithOnlyACloseBox) {
  start();
  const WindowInfo shown = window();
  EXPECT_EQ(session_->window_name_property(shown.id), kTitle);
  EXPECT_EQ(shown.width, kClientWidth);
  EXPECT_EQ(shown.height, kClientHeight);

  const std::vector<std::string> state = session_->atom_list(shown.id, "_NET_WM_STATE");
  EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), state.end()) << "not kept on top";
  // Motif hints: flags, functions, decorations. A close box, no minimise or maximise box.
  const std::vector<long> hints = session_->cardinal_list(shown.id, "_MOTIF_WM_HINTS");
  ASSERT_GE(hints.size(), 3u);
  constexpr long kMinimize = 1 << 3, kMaximize = 1 << 4, kClose = 1 << 5;
  EXPECT_TRUE(hints[1] & kClose);
  EXPECT_FALSE(hints[1] & (kMinimize | kMaximize));
  constexpr long kMinimizeBox = 1 << 5, kMaximizeBox = 1 << 6;
  EXPECT_FALSE(hints[2] & (kMinimizeBox | kMaximizeBox));
}

// A clipboard manager takes the clipboard back as soon as the capture empties it; the screen
// picture and the result must still be the program's own, not the manager's.
TEST_F(VelmorixOnX11, ACaptureWinsTheClipboardFromAManagerThatRefillsIt) {
  ProgramRun keeper(VELMORIX_CLIPBOARD_KEEPER, work_, session_->display_name());
  start();
  session_->move_pointer(300, 200);
  sleep_for(400ms);
  // The first capture leaves the program owning the clipboard; the second one empties it,
  // which is when the manager steps in.
  for (int capture = 0; capture < 2; ++capture) {
    fs::remove(work_ / "captured_screen_with_original_cursor.bmp");
    hold_alt();
    wait_for_capture("captured_screen_with_original_cursor.bmp");
  }

  const QImage raw = load("captured_screen.bmp");
  ASSERT_EQ(raw.size(), QSize(XSession::kWidth, XSession::kHeight)) << program_->log();
  EXPECT_EQ(rgb(raw, 10, 10), XSession::background_pixel(10, 10));
  EXPECT_EQ(picture_difference(clipboard_picture(), load("captured_screen_with_original_cursor.bmp")), "")
      << "the clipboard does not hold the result";
  EXPECT_TRUE(keeper.running());
}

// Capture after capture the program writes into the memory of the capture before: nothing of
// the earlier screen or the earlier pointer may show in the later files or on the clipboard,
// and a paste between the two captures gives the first result.
TEST_F(VelmorixOnX11, TwoCapturesInARowEachLeaveOnlyTheirOwnScreenInTheFilesAndOnTheClipboard) {
  start();
  click(kColor32Radio);
  click(kAlternateCursorButton);

  struct Round {
    int x, y;                   // where the pointer is
    std::optional<QRect> block;  // a window of kBlockColor over the background
  };
  constexpr unsigned kBlockColor = 0x3366CC;
  const Round kRounds[] = {{400, 300, std::nullopt}, {800, 650, QRect(0, 200, XSession::kWidth, XSession::kHeight - 200)}};
  for (const Round& round : kRounds) {
    SCOPED_TRACE(round.block ? "second capture" : "first capture");
    if (round.block) {
      const QRect& block = *round.block;
      session_->show_rectangle(block.x(), block.y(), block.width(), block.height(), kBlockColor);
    }
    fs::remove(work_ / "captured_screen.bmp");
    fs::remove(work_ / "captured_screen_with_alternate_cursor.bmp");
    alternate_capture_with_pointer_at(round.x, round.y);

    const QImage raw = load("captured_screen.bmp");
    ASSERT_EQ(raw.size(), QSize(XSession::kWidth, XSession::kHeight)) << program_->log();
    QImage screen = background_screen();
    if (round.block) QPainter(&screen).fillRect(*round.block, QColor(QRgb(kBlockColor)));
    EXPECT_EQ(picture_difference(raw, screen), "") << "the screenshot is not the screen of this capture";

    const QImage composite = load("captured_screen_with_alternate_cursor.bmp");
    EXPECT_EQ(arrow_difference(composite, raw, round.x, round.y), "")
        << "not exactly this capture's screen with one arrow at this capture's pointer";
    EXPECT_EQ(picture_difference(clipboard_picture(), composite), "") << "the clipboard does not hold this result";
  }
}

// Where Qt itself scales the screen, the pointer comes in Qt's coordinates, which the 150 %
// choice turns back into the screen's pixels: the arrow is drawn where the pointer really is.
TEST_F(VelmorixOnX11, UnderQtsOwnScalingThePointerIsTakenInQtsCoordinates) {
  start();
  click(kScale150Radio);
  click(kColor32Radio);
  click(kCloseButton);
  ASSERT_EQ(program_->wait_for_exit(5s), std::optional<int>(0)) << program_->log();

  const ScopedVariable qt_scale("QT_SCALE_FACTOR", "1.5");
  start();
  click(kAlternateCursorButton, 1.5);
  alternate_capture_with_pointer_at(600, 450);

  const QImage raw = load("captured_screen.bmp");
  EXPECT_EQ(arrow_difference(load("captured_screen_with_alternate_cursor.bmp"), raw, 600, 450), "");
}

TEST_F(VelmorixOnX11, OriginalCaptureDrawsTheRealCursorWithoutItsBlack) {
  start();
  constexpr int kX = 600, kY = 560;  // below the window, over the background
  session_->move_pointer(kX, kY);
  sleep_for(400ms);
  const QImage cursor = session_->cursor_image();
  ASSERT_FALSE(cursor.isNull());

  hold_alt();
  wait_for_capture("captured_screen_with_original_cursor.bmp");
  const QImage raw = load("captured_screen.bmp");
  const QImage composite = load("captured_screen_with_original_cursor.bmp");
  ASSERT_EQ(composite.size(), raw.size());

  // The cursor lands on black with its top-left corner at (0, 0), is cut to 48 x 48, and is
  // drawn with its black left out; everything else stays as it was.
  int drawn = 0;
  for (int y = 0; y < raw.height(); ++y)
    for (int x = 0; x < raw.width(); ++x) {
      const int cx = x - kX, cy = y - kY;
      const bool inside = cx >= 0 && cy >= 0 && cx < 48 && cy < 48 && cx < cursor.width() && cy < cursor.height();
      const QRgb on_black = inside ? QRgb(cursor.pixel(cx, cy)) & 0xFFFFFFu : 0;
      const QRgb got = rgb(composite, x, y);
      if (on_black == 0) {
        ASSERT_EQ(got, rgb(raw, x, y)) << "at " << x << ", " << y;
        continue;
      }
      // Blending straight alpha onto black may round the premultiplied colour by one step.
      const bool near_black = qRed(on_black) <= 2 && qGreen(on_black) <= 2 && qBlue(on_black) <= 2;
      const bool close = std::abs(qRed(got) - qRed(on_black)) <= 2 && std::abs(qGreen(got) - qGreen(on_black)) <= 2 &&
                         std::abs(qBlue(got) - qBlue(on_black)) <= 2;
      ASSERT_TRUE(close || (near_black && got == rgb(raw, x, y))) << "at " << x << ", " << y;
      ++drawn;
    }
  EXPECT_GT(drawn, 10) << "no cursor was drawn";
}

// A logout sends SIGTERM; SIGHUP and SIGINT come from a terminal. Each ends the program
// through its normal end, with exit status 0.
// The folder's lock file lives in the session's runtime folder.
TEST_F(VelmorixOnX11, SignalsThatEndASessionEndTheProgramNormally) {
  const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
  for (int signal_number : kSignals) {
    SCOPED_TRACE(strsignal(signal_number));
    start();
    EXPECT_EQ(lock_files_in(runtime_), 1);
    program_->send_signal(signal_number);
    EXPECT_EQ(program_->wait_for_exit(10s), std::optional<int>(0)) << program_->log();
  }
}

// SIGTERM in the middle of a capture: the capture runs to its end, both files are whole and
// no temporary file is left; the next start is not held up.
TEST_F(VelmorixOnX11, SigtermDuringACaptureLetsItFinishAndLeavesNoHalfWrittenFile) {
  start();
  session_->move_pointer(300, 200);
  sleep_for(400ms);
  hold_alt();
  ASSERT_TRUE(wait_until([&] { return !window().viewable; }, 3s)) << "no capture is running";
  program_->send_signal(SIGTERM);
  EXPECT_EQ(program_->wait_for_exit(15s), std::optional<int>(0)) << program_->log();

  EXPECT_EQ(load("captured_screen.bmp").size(), QSize(XSession::kWidth, XSession::kHeight));
  const QImage composite = load("captured_screen_with_original_cursor.bmp");
  EXPECT_EQ(composite.size(), QSize(XSession::kWidth, XSession::kHeight));
  EXPECT_EQ(rgb(composite, 10, 10), XSession::background_pixel(10, 10));
  for (const fs::directory_entry& entry : fs::directory_iterator(work_))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();

  start();
  EXPECT_FALSE(session_->find_window("Velmorix.exe")) << "the folder was not let go";
}

// One instance per working folder: a second start waits, then says so in a box and ends; the
// first goes on. Once the first has died, even killed, the folder is free again. Without a
// runtime folder the lock file is the user's own in /tmp.
TEST_F(VelmorixOnX11, ASecondInstanceInTheSameFolderSaysSoAndEndsAndAKilledOneLetsGo) {
  const ScopedVariable no_runtime_folder("XDG_RUNTIME_DIR", nullptr);
  // The program's Qt makes a stand-in runtime folder (TMPDIR/runtime-USER), which goes again
  // unless it was there before.
  const passwd* user = getpwuid(geteuid());
  const fs::path qt_runtime = fs::temp_directory_path() / ("runtime-" + std::string(user ? user->pw_name : ""));
  const RemovedAtEnd qt_runtime_made(user && !fs::exists(qt_runtime) ? qt_runtime : fs::path());
  start();
  const fs::path lock_file = lock_file_in_tmp();
  ASSERT_FALSE(lock_file.empty()) << "no lock file in /tmp";
  const RemovedAtEnd lock_file_made(lock_file);
  struct stat status;
  ASSERT_EQ(lstat(lock_file.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(status.st_uid, geteuid());
  const unsigned long first_window = window().id;
  ProgramRun second(VELMORIX_EXECUTABLE, work_, session_->display_name(), "second.log");
  ASSERT_TRUE(wait_until([&] { return session_->find_window("Velmorix.exe").has_value(); }, 20s))
      << "no box; the second instance said:\n" << second.log();
  EXPECT_TRUE(program_->running());
  EXPECT_EQ(window().id, first_window) << "the second instance made a window of its own";
  session_->xdotool({"windowfocus", "--sync", std::to_string(session_->find_window("Velmorix.exe")->id), "key", "Return"});
  EXPECT_EQ(second.wait_for_exit(5s), std::optional<int>(0)) << second.log();
  EXPECT_TRUE(program_->running());
  EXPECT_TRUE(window().viewable);
  for (const fs::directory_entry& entry : fs::directory_iterator(work_))
    EXPECT_NE(entry.path().extension(), ".lock") << "the lock lives outside the user's folder";

  program_->send_signal(SIGKILL);
  program_->wait_for_exit(5s);
  ProgramRun third(VELMORIX_EXECUTABLE, work_, session_->display_name(), "third.log");
  ASSERT_TRUE(wait_until(
      [&] { return session_->find_window(kTitle).has_value() || session_->find_window("Velmorix.exe").has_value(); },
      20s))
      << third.log();
  EXPECT_TRUE(session_->find_window(kTitle).has_value()) << "the killed instance still holds the folder";
  EXPECT_FALSE(session_->find_window("Velmorix.exe").has_value());
}

// [Alt] held with another key is another program's shortcut (here Alt+Shift, which switches
// the keyboard layout): nothing is captured, also when the other key is let go first; [Alt]
// held alone again captures.
TEST_F(VelmorixOnX11, AltHeldWithAnotherKeyCapturesNothingAltAloneDoes) {
  start();
  session_->xdotool({"keydown", "Alt_L", "keydown", "Shift_L"});
  sleep_for(700ms);
  session_->xdotool({"keyup", "Shift_L"});
  sleep_for(700ms);
  session_->xdotool({"keyup", "Alt_L"});
  sleep_for(1500ms);
  EXPECT_FALSE(fs::exists(work_ / "captured_screen.bmp")) << "captured with Alt+Shift";

  hold_alt();
  wait_for_capture("captured_screen_with_original_cursor.bmp");
}

// On a desktop with a window manager, as users have it: the user works in another application
// and captures with [Alt]. The program's window leaves the screenshot, comes back where it was,
// frame and all, above the other application, and leaves that one the focus, so that the
// user's next paste goes there.
TEST_F(VelmorixOnX11, UnderAWindowManagerACaptureLeavesTheFocusWithTheOtherApplication) {
  if (!tool_available("openbox")) GTEST_SKIP() << "openbox is not installed";
  session_ = std::make_unique<XSession>(XSession::Screen::Fixed, XSession::WindowManager::Openbox);
  start();
  const WindowInfo before = window();
  const std::vector<long> frame = session_->frame_extents(before.id);  // left, right, top, bottom
  ASSERT_EQ(frame.size(), 4u);
  ASSERT_GT(frame[2], 0) << "no title bar";
  EXPECT_EQ(before.x - frame[0], kLeft) << "the frame comes up at its place";
  EXPECT_EQ(before.y - frame[2], kTop);

  click(kColor32Radio);
  click(kAlternateCursorButton);
  constexpr int kDocumentLeft = 60, kDocumentTop = 600, kDocumentWidth = 320, kDocumentHeight = 200;
  const unsigned long document =
      session_->open_window("document", kDocumentLeft, kDocumentTop, kDocumentWidth, kDocumentHeight, 0x3050A0);
  session_->xdotool({"windowactivate", "--sync", std::to_string(document)});
  ASSERT_EQ(session_->active_window(), document);

  for (int capture = 1; capture <= 2; ++capture) {
    SCOPED_TRACE("capture " + std::to_string(capture));
    fs::remove(work_ / "captured_screen_with_alternate_cursor.bmp");
    alternate_capture_with_pointer_at(400, 300);
    sleep_for(500ms);  // the window manager has done what it does with a window shown again

    EXPECT_EQ(session_->active_window(), document) << "the program's window took the focus";
    const WindowInfo after = window();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(session_->frame_extents(after.id), frame);
    const std::vector<unsigned long> stack = session_->stacking_order();
    const auto program_at = std::find(stack.begin(), stack.end(), after.id);
    const auto document_at = std::find(stack.begin(), stack.end(), document);
    ASSERT_NE(program_at, stack.end());
    ASSERT_NE(document_at, stack.end());
    EXPECT_GT(program_at, document_at) << "not above the other application";

    // The screenshot shows the background where the window and its frame were.
    const QImage raw = load("captured_screen.bmp");
    ASSERT_EQ(raw.size(), QSize(XSession::kWidth, XSession::kHeight));
    const QRect framed(int(before.x - frame[0]), int(before.y - frame[2]), int(frame[0] + before.width + frame[1]),
                       int(frame[2] + before.height + frame[3]));
    EXPECT_EQ(background_difference(raw, framed), "") << "the window or its frame is in the screenshot";
    EXPECT_EQ(arrow_difference(load("captured_screen_with_alternate_cursor.bmp"), raw, 400, 300), "");
  }
}

// The screen grows (xrandr): the swatch reads the colour under the pointer in the new area at
// once, not white as if the pointer were off the screen.
TEST_F(VelmorixOnX11, AfterTheScreenGrowsTheSwatchReadsTheNewArea) {
  for (const char* tool : {"Xephyr", "xrandr"})
    if (!tool_available(tool)) GTEST_SKIP() << tool << " is not installed";
  session_ = std::make_unique<XSession>(XSession::Screen::Growable);
  start();
  session_->grow_screen();
  ASSERT_TRUE(wait_until(
      [&] { return session_->screen_size() == std::pair(XSession::kGrownWidth, XSession::kGrownHeight); }, 5s));
  constexpr int kX = 1500, kY = 1100;
  // The background tiles the grown root window.
  const QRgb expected = XSession::background_pixel(kX - XSession::kWidth, kY - XSession::kHeight);
  ASSERT_EQ(session_->pixel(kX, kY), expected);
  session_->move_pointer(kX, kY);
  sleep_for(900ms);  // a few ticks

  const WindowInfo shown = window();
  ASSERT_TRUE(shown.viewable);
  EXPECT_EQ(session_->pixel(shown.x + 20, shown.y + 118), expected) << "the swatch";
}

// The [Alt] that starts a capture is the program's own: in an X11 session the application in
// front gets another key between its press and its release, so that the release is no lone
// [Alt] there. That key means nothing (no keysym: GDK's keyval 0), and no keyboard mapping
// changes for it. An [Alt] that the program does not answer (pressed and let go while a
// capture runs) reaches the application as it was typed. In a Wayland session, where the X
// server is XWayland, the program sends no key (here with the X11 source forced).
TEST_F(VelmorixOnX11, TheAltThatStartsACaptureReachesTheApplicationInFrontWithAKeyOfNoMeaning) {
#ifndef VELMORIX_GTK_KEY_LOG
  GTEST_SKIP() << "built without GTK 3 (libgtk-3-dev)";
#else
  if (!tool_available("xmodmap")) GTEST_SKIP() << "xmodmap is not installed";
  struct Case {
    const char* session_type;
    const char* forced_source;
    bool key_sent;
  };
  const Case kCases[] = {{"x11", nullptr, true}, {"wayland", "x11", false}};
  const ScopedVariable no_desktop("XDG_CURRENT_DESKTOP", nullptr);  // no desktop's question box
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("XDG_SESSION_TYPE=") + c.session_type);
    const ScopedVariable session_type("XDG_SESSION_TYPE", c.session_type);
    const ScopedVariable forced_source("VELMORIX_SESSION", c.forced_source);
    start();
    WindowInFront gtk(*session_, VELMORIX_GTK_KEY_LOG, "velmorix-gtk-key-log", work_);
    gtk.focus();
    std::string mapping_before;
    ASSERT_EQ(run_command({"xmodmap", "-pke"}, session_->display_name(), &mapping_before), 0);
    tap_alt_during_a_capture();
    sleep_for(200ms);

    // From the first key on: "press CODE NAME" and "release CODE NAME", in order, and any
    // change of the keyboard mapping among them. (The first key that came through XTEST at all
    // made the X server switch to XTEST's keyboard device, which GDK tells as a keymap change:
    // it comes before.)
    const std::vector<std::string> lines = gtk.lines();
    const auto first_key = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.rfind("press ", 0) == 0;
    });
    const std::vector<std::string> keys(first_key, lines.end());
    ASSERT_GE(keys.size(), 2u) << gtk.log();
    const auto code_of = [](const std::string& line) {
      std::istringstream words(line);
      std::string kind, code;
      words >> kind >> code;
      return code;
    };
    const std::string alt = code_of(keys[0]), other = code_of(keys[1]);
    const std::string alt_press = "press " + alt + " Alt_L", alt_release = "release " + alt + " Alt_L";
    // The [Alt] that started the capture, with the key of no meaning pressed and let go inside
    // it where one is sent; then the [Alt] during the capture, alone.
    std::vector<std::string> expected = {alt_press, alt_release, alt_press, alt_release};
    if (c.key_sent) {
      EXPECT_NE(other, alt) << gtk.log();
      expected.insert(expected.begin() + 1, {"press " + other + " NoSymbol", "release " + other + " NoSymbol"});
    }
    EXPECT_EQ(keys, expected) << gtk.log();
    std::string mapping_after;
    run_command({"xmodmap", "-pke"}, session_->display_name(), &mapping_after);
    EXPECT_EQ(mapping_after, mapping_before) << "the keyboard mapping changed";
    program_.reset();
  }
#endif
}

// Where a lone [Alt] activates the menu bar (Qt's Windows style, as in Firefox or LibreOffice),
// first without the program, the [Alt] that starts a capture leaves the menu bar of the
// application in front alone, and no menu comes into the next capture; an [Alt] that the
// program does not answer (while a capture runs) still activates it.
TEST_F(VelmorixOnX11, TheAltThatStartsACaptureActivatesNoMenuBarInTheApplicationInFront) {
  const ScopedVariable x11_session("XDG_SESSION_TYPE", "x11");
  WindowInFront qt(*session_, VELMORIX_QT_MENU_BAR_WINDOW, "velmorix-qt-menu-bar", work_);
  qt.focus();
  hold_alt();
  ASSERT_TRUE(wait_until([&] { return qt.count("menu bar active") == 1; }, 3s))
      << "a lone [Alt] does not activate this menu bar:\n" << qt.log();
  session_->xdotool({"key", "Escape"});
  ASSERT_TRUE(wait_until([&] { return qt.count("menu bar inactive") == 1; }, 3s)) << qt.log();

  start();
  qt.focus();
  session_->move_pointer(300, 200);
  sleep_for(400ms);
  hold_alt();
  wait_for_capture("captured_screen_with_original_cursor.bmp");
  sleep_for(300ms);
  EXPECT_EQ(qt.count("menu bar active"), 1) << "the [Alt] of the capture activated the menu bar:\n" << qt.log();
  EXPECT_EQ(qt.count("menu open"), 0) << qt.log();

  tap_alt_during_a_capture();
  EXPECT_TRUE(wait_until([&] { return qt.count("menu bar active") == 2; }, 3s))
      << "the [Alt] that the program did not answer did not reach the application:\n" << qt.log();
}

}  // namespace
