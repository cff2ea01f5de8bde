// What the program's end-to-end tests need inside a headless Wayland session (kwin-session.sh
// or gnome/mutter-session.sh runs the test binary as the session's command): programs started
// with the session's environment (Wayland, XWayland, the session's D-Bus), the native test
// window and its report lines, an input tool kept connected (the compositor then has a pointer
// device), the X11 windows as XWayland has them, and the screen as KWin's ScreenShot2 gives it.
#pragma once

#include <sys/types.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "XSession.h"  // WindowInfo, wait_until

struct _XDisplay;

// A program started with this process's environment (the session's), in `directory`, its
// output (standard output and error) going to `log`. A pipe from the test can be its standard
// input, and its standard output can be a pipe to the test (then only its errors go to `log`).
class SessionProcess {
 public:
  enum class Input { None, Pipe };
  enum class Output { Log, Pipe };
  SessionProcess(const std::vector<std::string>& argv, const std::filesystem::path& directory,
                 const std::filesystem::path& log, Input input = Input::None, Output output = Output::Log);
  ~SessionProcess();  // ends it (SIGTERM, then SIGKILL) if it still runs
  SessionProcess(const SessionProcess&) = delete;
  SessionProcess& operator=(const SessionProcess&) = delete;

  bool running();
  // The exit status once it has ended within the timeout; -1 for an end by a signal.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
  void send_signal(int signal_number);
  std::string log() const;

  // One line to its standard input (Input::Pipe); the next line of its standard output
  // (Output::Pipe), none when none came within the timeout.
  bool write_line(const std::string& line);
  std::optional<std::string> read_line(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path log_;
  int input_ = -1, output_ = -1;
  std::string unread_;
};

// Runs a program with the session's environment and waits for it; what it printed (standard
// output, then standard error) goes to `output`. The exit status; -1 when it did not end
// normally.
int run_in_session(const std::vector<std::string>& argv, std::string* output = nullptr,
                   std::string* errors = nullptr);

// The path of a test tool (velmorix-test-window, ...) in VELMORIX_TEST_TOOLS, the folder into
// which the run scripts copy the tools for the session's user (who may not enter the build
// tree); empty when that variable is not set.
std::string test_tool(const std::string& name);

// velmorix-test-window: a native Wayland window of one colour, maximised (the whole screen: the
// session has no panel and no window frames), with a square cursor of `cursor_rgb` (its hotspot
// at its top-left corner) where one is given. Its report lines (focus, keys, pointer, pastes).
class TestWindow {
 public:
  static constexpr int kCursorSize = 16;
  TestWindow(const std::string& executable, unsigned rgb, const std::filesystem::path& folder,
             std::optional<unsigned> cursor_rgb = std::nullopt);
  unsigned colour() const { return rgb_; }
  bool wait_until_shown();
  std::vector<std::string> lines() const;
  // Whether the last focus line is "focus in"; how many "focus out" lines came after line `from`.
  bool has_focus() const;
  int focus_losses_since(std::size_t from) const;
  // The selection pasted as `mime` the way the window pastes on [Ctrl]+[V]; a null picture if
  // nothing came.
  QImage paste_picture(const std::string& mime);
  SessionProcess& process() { return process_; }

 private:
  unsigned rgb_;
  std::filesystem::path folder_, log_;
  SessionProcess process_;
  int pastes_ = 0;
};

// An input tool reading its commands from a pipe, connected for as long as it lives:
// velmorix-fake-input (KWin) or velmorix-remote-input (mutter), which speak the same commands.
class FakeInput {
 public:
  FakeInput(const std::string& executable, const std::filesystem::path& folder);
  // Sends one command and waits for the tool's "ok"; false on an error.
  bool send(const std::string& command);
  void move(int x, int y) { send("move " + std::to_string(x) + " " + std::to_string(y)); }
  void click(int x, int y);
  void key(int code, bool down) { send("key " + std::to_string(code) + (down ? " down" : " up")); }
  SessionProcess& process() { return process_; }

 private:
  SessionProcess process_;
};

// The X11 windows as XWayland has them.
class X11Windows {
 public:
  X11Windows();  // DISPLAY
  ~X11Windows();
  X11Windows(const X11Windows&) = delete;
  X11Windows& operator=(const X11Windows&) = delete;
  bool connected() const { return display_ != nullptr; }
  // The first mapped, viewable window of that title (inside KWin's frame), its client area's
  // place and size; a default WindowInfo (not viewable) when there is none.
  WindowInfo find(const std::string& title);
  // The window with its frame: its client area grown by the window manager's _NET_FRAME_EXTENTS
  // (unchanged without them).
  WindowInfo with_frame(const WindowInfo& window);
  // The window's _NET_WM_WINDOW_OPACITY (0 transparent .. 0xFFFFFFFF opaque); none when unset.
  std::optional<unsigned long> opacity(unsigned long window);
  // The names of the window's _NET_WM_STATE atoms (a client window's, as the window manager
  // keeps them); none when it cannot be read.
  std::vector<std::string> net_wm_state(unsigned long window);

 private:
  _XDisplay* display_ = nullptr;
};

// The names of the input devices XWayland offers its X11 clients (XInput 2's list of all
// devices); none when it cannot be asked.
std::optional<std::vector<std::string>> x11_input_devices();

// A part of the screen as KWin's ScreenShot2 gives it (velmorix-screenshot2-call); a null
// picture when the call failed (`why` says how).
QImage screen_area(const std::string& screenshot2_call, const std::filesystem::path& folder, int x, int y, int width,
                   int height, std::string* why = nullptr);

// A file's bytes; empty when it cannot be read.
std::string file_bytes(const std::filesystem::path& path);
