// What the end-to-end tests need around the real program: a private Xvfb with a known root
// background, the program started in a working directory of its own, xdotool for the mouse
// and the keyboard, and read-backs of the screen, the windows, the files and the clipboard.
#pragma once

#include <sys/types.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

// True when a tool can be found on PATH.
bool tool_available(const std::string& name);

// Runs a command without a shell and waits for it; its standard output is returned when
// `output` is given.
int run_command(const std::vector<std::string>& argv, const std::string& display, std::string* output = nullptr);

// Waits until `condition` holds, checking every 50 ms; false when time ran out.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// A top-level window as the X server sees it.
struct WindowInfo {
  unsigned long id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};

// The viewable window titled `title` (_NET_WM_NAME or WM_NAME) among the root window's children,
// and down to `levels` levels below them (a window manager's frames), with its place on the
// screen; none when there is none.
std::optional<WindowInfo> find_viewable_window(_XDisplay* display, const std::string& title, int levels);

class XSession {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 1024;
  // The size a growable screen grows to.
  static constexpr int kGrownWidth = 1600;
  static constexpr int kGrownHeight = 1200;

  enum class Screen { Fixed, Growable };
  enum class WindowManager { None, Openbox };

  // Starts an X server on a free display number (it picks one itself) and paints the root
  // background with background_pixel(), tiled. A fixed screen is Xvfb's; a growable one is
  // Xephyr's, nested in a private Xvfb. With a window manager, openbox runs on it, as on a
  // user's desktop: it frames, places, stacks and focuses the windows. Throws when it cannot
  // start.
  explicit XSession(Screen screen = Screen::Fixed, WindowManager window_manager = WindowManager::None);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // The root background: a gradient in red and green with a blue checker, never black.
  static QImage::Format format() { return QImage::Format_RGB32; }
  static unsigned background_pixel(int x, int y);

  const std::string& display_name() const { return display_name_; }

  // The whole screen as the X server has it now (the pointer is not in it).
  QImage screen();
  QRgb pixel(int x, int y);  // 0x00RRGGBB
  std::pair<int, int> screen_size();
  // A growable screen becomes kGrownWidth × kGrownHeight (xrandr).
  void grow_screen();

  // Top-level windows whose title is `title` (inside their frames when a window manager runs);
  // the first one that is mapped and viewable, with its client area's place and size.
  std::optional<WindowInfo> find_window(const std::string& title);
  std::string window_title(unsigned long window);       // _NET_WM_NAME
  std::string window_name_property(unsigned long window);  // WM_NAME
  std::vector<std::string> atom_list(unsigned long window, const std::string& property);
  std::vector<long> cardinal_list(unsigned long window, const std::string& property);
  // What a window manager sends when the user clicks [×] or presses [Alt]+[F4].
  void request_close(unsigned long window);
  // What the window manager says: the window with the focus, the windows from the bottom of
  // the stack to its top, a window's frame (left, right, top, bottom).
  unsigned long active_window();
  // The window with the keyboard focus as the X server has it (0 for none, 1 for the window
  // under the pointer).
  unsigned long input_focus();
  std::vector<unsigned long> stacking_order();
  std::vector<long> frame_extents(unsigned long window);

  // The current cursor as XFixes gives it: premultiplied 0xAARRGGBB words.
  QImage cursor_image();

  // xdotool.
  void xdotool(const std::vector<std::string>& arguments);
  void click_at(int x, int y);
  void move_pointer(int x, int y);

  // A window of one colour (0xRRGGBB) over the screen, shown until the session ends: the
  // screen changes under the program.
  void show_rectangle(int x, int y, int width, int height, unsigned rgb);
  // An ordinary window of another application, titled and of one colour, that a window
  // manager frames and can give the focus; its id once it is shown.
  unsigned long open_window(const std::string& title, int x, int y, int width, int height, unsigned rgb);

 private:
  pid_t xvfb_ = -1;
  pid_t nested_ = -1;  // Xephyr, for a growable screen
  pid_t window_manager_ = -1;
  std::string display_name_;
  _XDisplay* display_ = nullptr;
};

// A program a test started: whether it still runs, how it ended and what it printed. The
// Linux program runs as itself, the Windows program under Wine.
// Whether the child `pid` still runs; once it has ended, its exit status goes to `status` (-1
// for an end by a signal) and stays there.
bool child_runs(pid_t pid, std::optional<int>& status);

class RunningProgram {
 public:
  virtual ~RunningProgram() = default;
  // The exit status once the program has ended within the timeout.
  virtual std::optional<int> wait_for_exit(std::chrono::milliseconds timeout) = 0;
  virtual bool running() = 0;
  virtual std::string log() const = 0;  // what it printed
};

// The real program, started in its own working directory on a session's display.
class ProgramRun : public RunningProgram {
 public:
  // What it prints goes to `log_name` beside the directory (the directory's name + ".log" when empty).
  ProgramRun(const std::string& executable, const std::filesystem::path& directory, const std::string& display,
             const std::string& log_name = "");
  ~ProgramRun() override;  // ends the program if it still runs
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout) override;
  bool running() override;
  void send_signal(int signal_number);
  std::string log() const override;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path log_path_;
};
