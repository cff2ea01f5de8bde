// End to end under Wine: the real Velmorix.exe on a private Xvfb in a throw-away Wine prefix,
// driven by xdotool, checked through its window, its BMP files, the clipboard and the screen.
// The program takes the screen itself; the test fixture velmorix_user_window plays the
// application the user works in and watches for PrintScreen key events.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "CaptureChecks.h"
#include "Pictures.h"
#include "Scenarios.h"
#include "WindowControls.h"
#include "XSession.h"
#include "cursors/Masks.h"

// Last: its macros must not reach the headers above.
#include <X11/Xlib.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

extern char** environ;

namespace {

const fs::path kWindowsBuild = VELMORIX_WINDOWS_BUILD;
const fs::path kSession = VELMORIX_WINE_SESSION;

fs::path program_file() { return kWindowsBuild / "Velmorix.exe"; }
fs::path fixture_file(const std::string& name) { return kWindowsBuild / "tests" / "e2e" / "wine" / (name + ".exe"); }

void sleep_for(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

// A path as a Windows program under Wine names it: Wine's drive Z: is the Unix root.
std::string windows_path(const fs::path& path) {
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

std::string read_text(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A Windows program under Wine, started in a working directory on the session's display,
// its output in a log file.
class WineProgram : public RunningProgram {
 public:
  WineProgram(const std::vector<std::string>& arguments, const fs::path& directory, const std::string& display,
              const fs::path& log)
      : log_(log) {
    std::vector<std::string> argv{"wine"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
      if (std::string(*entry).rfind("DISPLAY=", 0) != 0) environment.emplace_back(*entry);
    environment.push_back("DISPLAY=" + display);
    std::vector<char*> argument_pointers, environment_pointers;
    for (std::string& text : argv) argument_pointers.push_back(text.data());
    argument_pointers.push_back(nullptr);
    for (std::string& text : environment) environment_pointers.push_back(text.data());
    environment_pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawnp(&pid_, "wine", &actions, nullptr, argument_pointers.data(), environment_pointers.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ < 0) throw std::runtime_error("cannot start wine");
  }
  ~WineProgram() override {
    if (running()) kill(pid_, SIGKILL);
    if (!status_) waitpid(pid_, nullptr, 0);
  }
  WineProgram(const WineProgram&) = delete;
  WineProgram& operator=(const WineProgram&) = delete;

  bool running() override {
    if (status_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout) override {
    wait_until([this] { return !running(); }, timeout);
    return status_;
  }
  std::string log() const override { return read_text(log_); }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  fs::path log_;
};

// Wine makes and destroys windows of its own all the time: a window that went away between
// listing the windows and reading its title is no failure (Xlib would end the test).
int ignore_vanished_windows(Display*, XErrorEvent* error) {
  if (error->error_code != BadWindow && error->error_code != BadDrawable && error->error_code != BadMatch)
    ADD_FAILURE() << "X error " << int(error->error_code) << " for request " << int(error->request_code);
  return 0;
}

class VelmorixUnderWine : public ::testing::Test, public ProgramOnDesktop {
 protected:
  void SetUp() override {
    XSetErrorHandler(&ignore_vanished_windows);
    for (const char* tool : {"wine", "wineserver"})
      if (!tool_available(tool)) GTEST_SKIP() << "Wine is not installed (Debian's wine64): the Windows program is not tested";
    for (const char* tool : {"Xvfb", "xdotool"})
      if (!tool_available(tool)) GTEST_SKIP() << tool << " is not installed";
    if (!fs::exists(program_file()))
      GTEST_SKIP() << program_file() << " is not built: cmake --preset windows && cmake --build --preset windows";
    if (!fs::exists(fixture_file("velmorix_user_window")) || !fs::exists(fixture_file("velmorix_clipboard_to_file")))
      GTEST_SKIP() << "the Wine test fixtures are not built: cmake --build --preset windows";
    if (!fs::exists(kSession / "prefix"))
      GTEST_SKIP() << "no Wine prefix in " << kSession << ": the test step wine_e2e_prefix makes it";

    setenv("WINEPREFIX", (kSession / "prefix").c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    session_ = std::make_unique<XSession>();
    // Wine's server keeps the display it started with: each test starts a fresh one.
    end_wine();
    std::string base = (fs::temp_directory_path() / "velmorix-wine-e2e-XXXXXX").string();
    base_ = mkdtemp(base.data());
    work_ = base_ / "work";
    fs::create_directory(work_);
  }

  void TearDown() override {
    if (session_) end_wine();
    program_.reset();
    user_window_.reset();
    session_.reset();
    if (!base_.empty()) fs::remove_all(base_);
  }

  void end_wine() { run_command({"wineserver", "-k"}, session_->display_name()); }

  // The application the user works in: a document window with a menu bar that takes the focus.
  void start_user_window() {
    user_window_ = std::make_unique<WineProgram>(
        std::vector<std::string>{fixture_file("velmorix_user_window").string(), windows_path(user_log())}, base_,
        session_->display_name(), base_ / "user-window.out");
    ASSERT_TRUE(wait_until([&] { return user_log_lines("ready") == 1; }, 30s))
        << "the document window did not come up with the focus:\n" << read_text(user_log()) << user_window_->log();
  }
  fs::path user_log() const { return base_ / "user-window.log"; }
  // How many lines of the document window's log begin with `what`.
  int user_log_lines(const std::string& what) const {
    std::istringstream lines(read_text(user_log()));
    int count = 0;
    for (std::string line; std::getline(lines, line);) count += line.rfind(what + " ", 0) == 0;
    return count;
  }
  // What Windows says of the session's windows: the title of the one with the focus, and
  // whether the program's window is visible and topmost.
  std::string ask_windows() {
    std::string answer;
    run_command({"wine", fixture_file("velmorix_user_window").string(), "--ask", kTitle}, session_->display_name(),
                &answer);
    answer.erase(std::remove(answer.begin(), answer.end(), '\r'), answer.end());  // Windows' line ends
    return answer;
  }

  XSession& session() override { return *session_; }
  fs::path work_folder() const override { return work_; }

  // Starts Velmorix.exe in the working directory and waits for its window.
  void start() override {
    program_ = std::make_unique<WineProgram>(std::vector<std::string>{program_file().string()}, work_,
                                             session_->display_name(), base_ / "velmorix.out");
    ASSERT_TRUE(wait_until([this] { return session_->find_window(kTitle).has_value(); }, 30s))
        << "no window titled \"" << kTitle << "\"; Wine said:\n" << program_->log();
    // The first ticks run and the window is painted.
    sleep_for(1000ms);
    const WindowInfo shown = window();
    // Wine draws the frame and the title bar itself: the same width all around, the title bar
    // on top.
    border_ = (shown.width - kClientWidth) / 2;
    top_ = shown.height - kClientHeight - border_;
  }

  RunningProgram& program() override { return *program_; }
  std::unique_ptr<RunningProgram> start_another_instance(const std::string& name) override {
    return std::make_unique<WineProgram>(std::vector<std::string>{program_file().string()}, work_,
                                         session_->display_name(), base_ / (name + ".out"));
  }
  std::chrono::milliseconds time_to_end() const override { return 10s; }

  WindowInfo window() override { return session_->find_window(kTitle).value_or(WindowInfo{}); }
  Spot on_screen(Spot client) override {
    const WindowInfo shown = window();
    return {shown.x + border_ + client.x, shown.y + top_ + client.y};
  }

  void click(Spot spot) override {
    ASSERT_TRUE(window().viewable);
    const Spot at = on_screen(spot);
    session_->click_at(at.x, at.y);
    sleep_for(300ms);
  }

  // The close box in Wine's title bar, at its right end, and [Alt]+[F4].
  std::vector<CloseRequest> close_requests() override {
    return {{"the close box",
             [this] {
               const WindowInfo shown = window();
               const int title_height = top_ - border_;
               session_->click_at(shown.x + shown.width - border_ - title_height / 2 - 1,
                                  shown.y + border_ + title_height / 2);
             }},
            {"[Alt]+[F4]",
             [this] { session_->xdotool({"windowfocus", "--sync", std::to_string(window().id), "key", "alt+F4"}); }}};
  }

  void rest_pointer_at(int x, int y) override {
    session_->move_pointer(x, y);
    sleep_for(500ms);
  }

  // A key reaches Wine only while one of its windows has the X focus: the window gets it
  // first.
  void hold_alt() override {
    session_->xdotool({"windowfocus", "--sync", std::to_string(window().id)});
    session_->xdotool({"keydown", "Alt_L"});
    sleep_for(700ms);
    session_->xdotool({"keyup", "Alt_L"});
  }

  // A capture ends with the file written and the window shown again.
  void wait_for_capture(const std::string& file) override {
    ASSERT_TRUE(wait_until([&] { return fs::exists(work_ / file) && window().viewable; }, 20s))
        << file << " did not appear; Wine said:\n" << program_->log();
    sleep_for(300ms);
  }

  // The clipboard's picture as another Windows program pastes it.
  QImage clipboard_picture() override {
    const fs::path file = base_ / "clipboard.bmp";
    const int status = run_command({"wine", fixture_file("velmorix_clipboard_to_file").string(), windows_path(file)},
                                   session_->display_name());
    if (status != 0) return QImage();
    return load_picture(file.string());
  }

  std::unique_ptr<XSession> session_;
  std::unique_ptr<WineProgram> user_window_;
  std::unique_ptr<WineProgram> program_;
  fs::path base_, work_;
  int border_ = 0, top_ = 0;
};

class SharedScenarioUnderWine : public VelmorixUnderWine, public ::testing::WithParamInterface<Scenario> {};

TEST_P(SharedScenarioUnderWine, Runs) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(BothPrograms, SharedScenarioUnderWine, ::testing::ValuesIn(shared_scenarios()), scenario_name);

TEST_F(VelmorixUnderWine, TheClientAreaSitsInWinesFrameUnderItsTitleBar) {
  start();
  const WindowInfo shown = window();
  // The client area is 753 × 309 inside the frame: its top-left pixel is the left panel's
  // white edge, its bottom-right pixel the black window, and the frame lies just outside.
  ASSERT_EQ((shown.width - kClientWidth) % 2, 0) << shown.width;
  ASSERT_GE(border_, 0);
  ASSERT_GT(top_, border_) << "no title bar";
  const QImage screen = session_->screen();
  const Spot origin = on_screen({0, 0});
  EXPECT_EQ(rgb(screen, origin.x, origin.y), 0xFFFFFFu);
  EXPECT_EQ(rgb(screen, origin.x + kClientWidth - 1, origin.y + kClientHeight - 1), 0x000000u);
  EXPECT_NE(rgb(screen, origin.x + kClientWidth - 1, origin.y - 1), 0x000000u) << "the title bar is not right above";
}

TEST_F(VelmorixUnderWine, JapaneseTextIsDrawnInARealFont) {
  start();
  // "塗潰し" at 12 pixels: three full-width characters, 12 pixels apart. Drawn as missing
  // glyphs they would be three alike boxes; drawn for real, 塗 has many strokes and し few.
  const QImage screen = session_->screen();
  const Spot heading = on_screen(kFillHeading);
  std::vector<std::vector<bool>> cells(3);
  std::vector<int> ink(3, 0);
  for (int cell = 0; cell < 3; ++cell)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 12; ++x) {
        const QRgb colour = rgb(screen, heading.x + cell * 12 + x, heading.y + y);
        const bool inked = qRed(colour) > 60 || qGreen(colour) > 60;  // olive on black
        cells[std::size_t(cell)].push_back(inked);
        ink[std::size_t(cell)] += inked;
      }
  EXPECT_GT(ink[2], 4) << "no text drawn";
  EXPECT_GT(ink[0], 2 * ink[2]) << "塗 " << ink[0] << " pixels, し " << ink[2];
  EXPECT_NE(cells[0], cells[1]);
  EXPECT_NE(cells[1], cells[2]);
  QImage(screen.copy(window().x, window().y, window().width, window().height))
      .save(QString::fromStdString((base_ / "window.png").string()));
}

// The user works in another application: [Alt] held there captures the screen, which the
// program takes itself (no PrintScreen key goes out), its release opens no menu there, and the
// program's window comes back on top without taking the focus, so that the user's next paste
// goes to the document.
TEST_F(VelmorixUnderWine, ACaptureFromAnotherApplicationLeavesItTheFocusAndItsMenuClosed) {
  start();
  click(kColor32Radio);
  click(kAlternateCursorButton);
  start_user_window();
  session_->move_pointer(400, 300);
  sleep_for(500ms);

  const std::optional<WindowInfo> document = session_->find_window("document");
  ASSERT_TRUE(document);
  session_->xdotool({"windowfocus", "--sync", std::to_string(document->id)});
  session_->xdotool({"keydown", "Alt_L"});
  sleep_for(700ms);
  session_->xdotool({"keyup", "Alt_L"});
  wait_for_capture("captured_screen_with_alternate_cursor.bmp");
  sleep_for(700ms);

  const QImage raw = load("captured_screen.bmp");
  ASSERT_EQ(raw.size(), QSize(XSession::kWidth, XSession::kHeight)) << program_->log();
  EXPECT_EQ(arrow_difference(load("captured_screen_with_alternate_cursor.bmp"), raw, 400, 300), "");
  EXPECT_EQ(rgb(raw, kLeft + 100, kTop + 100), XSession::background_pixel(kLeft + 100, kTop + 100))
      << "the program's window is in the screenshot";

  EXPECT_EQ(user_log_lines("print-screen"), 0) << "a PrintScreen key went out";
  EXPECT_EQ(user_log_lines("menu"), 0) << "the [Alt] release entered the document's menu";
  EXPECT_EQ(user_log_lines("deactivated"), 0) << "the document lost the focus";
  const std::string windows = ask_windows();
  EXPECT_NE(windows.find("foreground=document\n"), std::string::npos) << windows;
  EXPECT_NE(windows.find("visible=1 topmost=1"), std::string::npos) << windows;
  const WindowInfo back = window();
  EXPECT_EQ(back.x, kLeft);
  EXPECT_EQ(back.y, kTop);
}

TEST_F(VelmorixUnderWine, OriginalCaptureDrawsWinesArrowCursorWithoutItsBlack) {
  start();
  // Over the program's own window: Wine draws only cursors of the program's own windows (it
  // cannot draw another program's cursor handle, which Windows can).
  constexpr int kX = 700, kY = 400;
  session_->move_pointer(kX, kY);
  sleep_for(500ms);

  hold_alt();
  wait_for_capture("captured_screen_with_original_cursor.bmp");
  const QImage raw = load("captured_screen.bmp");
  const QImage composite = load("captured_screen_with_original_cursor.bmp");
  ASSERT_EQ(composite.size(), raw.size());
  EXPECT_EQ(rgb(raw, kX, kY), XSession::background_pixel(kX, kY)) << "the window is in the screenshot";

  // Wine's arrow, its top-left corner on the pointer, cut to 48 × 48, black left out: white
  // inside, Wine's outline is not pure black but a near-black grey, which stays. Nothing else
  // changes.
  int drawn = 0, white = 0, top = 48, left = 48;
  for (int y = 0; y < raw.height(); ++y)
    for (int x = 0; x < raw.width(); ++x) {
      const QRgb got = rgb(composite, x, y);
      if (got == rgb(raw, x, y)) continue;
      ASSERT_TRUE(x >= kX && x < kX + 48 && y >= kY && y < kY + 48) << "drawn outside at " << x << ", " << y;
      ASSERT_NE(got, 0x000000u) << "black drawn at " << x << ", " << y;
      ++drawn;
      white += got == 0xFFFFFFu;
      top = std::min(top, y - kY);
      left = std::min(left, x - kX);
    }
  EXPECT_GT(white, 30) << "no white arrow drawn (" << drawn << " pixels changed)";
  EXPECT_LE(top, 1) << "the arrow's tip is not at the pointer";
  EXPECT_LE(left, 1) << "the arrow's tip is not at the pointer";
}

TEST_F(VelmorixUnderWine, AClipboardHeldByAnotherProgramRestartsVelmorixAfterTheCapture) {
  start();
  WineProgram holder({fixture_file("velmorix_clipboard_to_file").string(), "--hold", "3"}, base_,
                     session_->display_name(), base_ / "holder.out");
  ASSERT_TRUE(wait_until([&] { return read_text(base_ / "holder.out").find("holding") != std::string::npos; }, 20s))
      << holder.log();
  hold_alt();
  // "Press [Alt] again; the clipboard could not be opened", in a box with the program's title.
  ASSERT_TRUE(wait_until([&] { return session_->find_window("Velmorix.exe").has_value(); }, 10s))
      << "no box; Wine said:\n" << program_->log();
  // Answered once the other program has let go, so that the print-screen finds the clipboard.
  EXPECT_EQ(holder.wait_for_exit(10s), std::optional<int>(0));
  session_->xdotool({"windowfocus", "--sync", std::to_string(session_->find_window("Velmorix.exe")->id), "key", "Return"});
  // The capture still runs to its end, then this instance ends and its successor, started
  // from the program's own file, comes up in the same folder.
  EXPECT_EQ(program_->wait_for_exit(30s), std::optional<int>(0)) << program_->log();
  ASSERT_TRUE(wait_until([&] { return window().viewable; }, 30s)) << "no new instance";
  const std::string screenshot = "captured_screen_with_original_cursor.bmp";
  EXPECT_TRUE(fs::exists(work_ / screenshot));
  // The successor's own capture lands there too: it works in that folder.
  fs::remove(work_ / screenshot);
  sleep_for(1000ms);
  hold_alt();
  wait_for_capture(screenshot);
}

TEST_F(VelmorixUnderWine, TheEndOfTheWindowsSessionEndsItWithoutAQuestion) {
  start();
  write_file("mutex_sw_0574_0314.bin");
  // Wine's own logout: every program gets WM_QUERYENDSESSION and WM_ENDSESSION.
  EXPECT_EQ(run_command({"wineboot", "--end-session"}, session_->display_name()), 0);
  EXPECT_EQ(program_->wait_for_exit(10s), std::optional<int>(0)) << program_->log();
  EXPECT_FALSE(session_->find_window("情報")) << "a question was asked";
  EXPECT_TRUE(fs::exists(work_ / "mutex_sw_0574_0314.bin")) << "the file is the close button's and the question's only";
}

}  // namespace
