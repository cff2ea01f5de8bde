#include "WaylandSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& text : strings) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Every signal as a program started from a desktop gets it, whatever this test inherited.
void default_signals(posix_spawnattr_t& attributes) {
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

std::string read_all(int fd) {
  std::string text;
  char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(got));
  return text;
}

// X errors (a window gone between two requests) are no reason to end the test.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

SessionProcess::SessionProcess(const std::vector<std::string>& argv, const fs::path& directory, const fs::path& log,
                               Input input, Output output)
    : log_(log) {
  int to_child[2] = {-1, -1}, from_child[2] = {-1, -1};
  if (input == Input::Pipe && pipe2(to_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (output == Output::Pipe && pipe2(from_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (output == Output::Pipe)
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  else
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  if (input == Input::Pipe)
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attributes;
  default_signals(attributes);
  std::vector<std::string> arguments = argv;
  std::vector<char*> argument_pointers = pointers(arguments);
  if (posix_spawnp(&pid_, argument_pointers[0], &actions, &attributes, argument_pointers.data(), environ) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (input == Input::Pipe) {
    close(to_child[0]);
    input_ = to_child[1];
  }
  if (output == Output::Pipe) {
    close(from_child[1]);
    output_ = from_child[0];
  }
  if (pid_ < 0) throw std::runtime_error("cannot start " + argv.front());
}

SessionProcess::~SessionProcess() {
  if (input_ >= 0) close(input_);
  if (running()) {
    kill(pid_, SIGTERM);
    if (!wait_for_exit(5s)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (output_ >= 0) close(output_);
}

bool SessionProcess::running() { return child_runs(pid_, status_); }

std::optional<int> SessionProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  wait_until([this] { return !running(); }, timeout);
  return status_;
}

void SessionProcess::send_signal(int signal_number) {
  if (running()) kill(pid_, signal_number);
}

std::string SessionProcess::log() const { return file_bytes(log_); }

bool SessionProcess::write_line(const std::string& line) {
  if (input_ < 0) return false;
  const std::string text = line + "\n";
  return write(input_, text.data(), text.size()) == ssize_t(text.size());
}

std::optional<std::string> SessionProcess::read_line(std::chrono::milliseconds timeout) {
  if (output_ < 0) return std::nullopt;
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const std::size_t newline = unread_.find('\n');
    if (newline != std::string::npos) {
      std::string line = unread_.substr(0, newline);
      unread_.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left <= 0ms) return std::nullopt;
    pollfd waiting{output_, POLLIN, 0};
    if (poll(&waiting, 1, int(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(output_, buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;  // it ended
    unread_.append(buffer, std::size_t(got));
  }
}

std::string test_tool(const std::string& name) {
  const char* folder = std::getenv("VELMORIX_TEST_TOOLS");
  return folder && *folder ? (fs::path(folder) / name).string() : std::string();
}

int run_in_session(const std::vector<std::string>& argv, std::string* output, std::string* errors) {
  int out_pipe[2], error_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(error_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, error_pipe[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  default_signals(attributes);
  std::vector<std::string> arguments = argv;
  std::vector<char*> argument_pointers = pointers(arguments);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argument_pointers[0], &actions, &attributes, argument_pointers.data(), environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(error_pipe[1]);
  // Errors are read on a thread of their own, so that neither pipe can fill up and block.
  std::string error_text;
  std::thread error_reader([&] { error_text = read_all(error_pipe[0]); });
  const std::string output_text = read_all(out_pipe[0]);
  error_reader.join();
  close(out_pipe[0]);
  close(error_pipe[0]);
  if (output) *output = output_text;
  if (errors) *errors = error_text;
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TestWindow::TestWindow(const std::string& executable, unsigned rgb, const fs::path& folder,
                       std::optional<unsigned> cursor_rgb)
    : rgb_(rgb),
      folder_(folder),
      log_(folder / "test-window.out"),
      process_(
          [&] {
            const auto hex = [](unsigned value) {
              char text[8];
              std::snprintf(text, sizeof text, "%06x", value & 0xFFFFFFu);
              return std::string(text);
            };
            std::vector<std::string> argv{executable, "--maximized", "--color", hex(rgb)};
            if (cursor_rgb) argv.insert(argv.end(), {"--cursor", hex(*cursor_rgb)});
            return argv;
          }(),
          folder, folder / "test-window.out", SessionProcess::Input::Pipe) {}

bool TestWindow::wait_until_shown() {
  return wait_until(
      [&] {
        for (const std::string& line : lines())
          if (line.rfind("ready ", 0) == 0) return true;
        return false;
      },
      20s);
}

std::vector<std::string> TestWindow::lines() const {
  std::vector<std::string> result;
  std::istringstream text(file_bytes(log_));
  std::string line;
  // Only whole lines: the last one may still be being written.
  while (std::getline(text, line))
    if (!text.eof()) result.push_back(line);
  return result;
}

bool TestWindow::has_focus() const {
  bool focused = false;
  for (const std::string& line : lines()) {
    if (line == "focus in") focused = true;
    if (line == "focus out") focused = false;
  }
  return focused;
}

int TestWindow::focus_losses_since(std::size_t from) const {
  const std::vector<std::string> all = lines();
  int losses = 0;
  for (std::size_t i = from; i < all.size(); ++i) losses += all[i] == "focus out";
  return losses;
}

QImage TestWindow::paste_picture(const std::string& mime) {
  const fs::path file = folder_ / ("pasted-" + std::to_string(++pastes_));
  const std::size_t before = lines().size();
  process_.write_line("paste " + mime + " " + file.string());
  bool answered = wait_until(
      [&] {
        const std::vector<std::string> all = lines();
        for (std::size_t i = before; i < all.size(); ++i)
          if (all[i].rfind("pasted ", 0) == 0 || all[i].rfind("paste-failed", 0) == 0) return true;
        return false;
      },
      15s);
  if (!answered || !fs::exists(file)) return QImage();
  QImage picture(QString::fromStdString(file.string()));
  return picture.convertToFormat(QImage::Format_RGB32);
}

FakeInput::FakeInput(const std::string& executable, const fs::path& folder)
    : process_({executable}, folder, folder / "fake-input.log", SessionProcess::Input::Pipe,
               SessionProcess::Output::Pipe) {}

bool FakeInput::send(const std::string& command) {
  if (!process_.write_line(command)) return false;
  const std::optional<std::string> answer = process_.read_line(15s);
  return answer && *answer == "ok";
}

void FakeInput::click(int x, int y) {
  move(x, y);
  send("button left click");
}

X11Windows::X11Windows() {
  XSetErrorHandler(ignore_x_error);
  display_ = XOpenDisplay(nullptr);
}

X11Windows::~X11Windows() {
  if (display_) XCloseDisplay(display_);
}

WindowInfo X11Windows::find(const std::string& title) {
  if (!display_) return {};
  // The window manager puts each program's window into a frame of its own, one or two levels down.
  return find_viewable_window(display_, title, 3).value_or(WindowInfo{});
}

WindowInfo X11Windows::with_frame(const WindowInfo& window) {
  if (!display_ || !window.id) return window;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  WindowInfo outer = window;
  if (XGetWindowProperty(display_, window.id, XInternAtom(display_, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                         XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success &&
      data && format == 32 && count == 4) {
    const auto* extents = reinterpret_cast<const unsigned long*>(data);  // left, right, top, bottom
    outer.x -= int(extents[0]);
    outer.y -= int(extents[2]);
    outer.width += int(extents[0] + extents[1]);
    outer.height += int(extents[2] + extents[3]);
  }
  XFree(data);
  return outer;
}

std::optional<unsigned long> X11Windows::opacity(unsigned long window) {
  if (!display_ || !window) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> value;
  if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_WINDOW_OPACITY", False), 0, 1, False,
                         XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success &&
      data && format == 32 && count == 1)
    value = *reinterpret_cast<const unsigned long*>(data) & 0xFFFFFFFFul;
  XFree(data);
  return value;
}

std::vector<std::string> X11Windows::net_wm_state(unsigned long window) {
  std::vector<std::string> names;
  if (!display_) return names;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                         &type, &format, &count, &remaining, &data) != Success)
    return names;
  if (data && type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(display_, atoms[i]);
      if (name) names.emplace_back(name);
      XFree(name);
    }
  }
  XFree(data);
  return names;
}

namespace {

// One request of the X Input extension, sent as its bytes (this test has no XInput headers); its
// reply, none on an error.
std::optional<std::string> xinput_request(xcb_connection_t* connection, std::uint8_t minor_opcode,
                                          const std::vector<std::uint16_t>& fields) {
  static xcb_extension_t xinput = {"XInputExtension", 0};
  // The first four bytes (major opcode, minor opcode, length) are filled in by xcb.
  std::vector<std::uint16_t> words(2 + fields.size(), 0);
  std::copy(fields.begin(), fields.end(), words.begin() + 2);
  if (words.size() % 2) words.push_back(0);
  iovec parts[4];
  parts[2].iov_base = words.data();
  parts[2].iov_len = words.size() * 2;
  parts[3].iov_base = nullptr;
  parts[3].iov_len = 0;
  xcb_protocol_request_t request = {2, &xinput, minor_opcode, 0};
  const unsigned sequence = xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &request);
  xcb_generic_error_t* error = nullptr;
  void* reply = xcb_wait_for_reply(connection, sequence, &error);
  std::free(error);
  if (!reply) return std::nullopt;
  const auto* bytes = static_cast<const char*>(reply);
  std::uint32_t length = 0;
  std::memcpy(&length, bytes + 4, 4);
  std::string text(bytes, 32 + std::size_t(length) * 4);
  std::free(reply);
  return text;
}

template <class T>
T field(const std::string& bytes, std::size_t at) {
  T value{};
  if (at + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

}  // namespace

std::optional<std::vector<std::string>> x11_input_devices() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  std::optional<std::vector<std::string>> names;
  // XIQueryVersion 2.0 (XInput 2 requests need it first), then XIQueryDevice of all devices.
  constexpr std::uint8_t kQueryVersion = 47, kQueryDevice = 48;
  if (!xcb_connection_has_error(connection) && xinput_request(connection, kQueryVersion, {2, 0})) {
    if (const std::optional<std::string> reply = xinput_request(connection, kQueryDevice, {0})) {
      names.emplace();
      const int count = field<std::uint16_t>(*reply, 8);
      std::size_t at = 32;
      for (int device = 0; device < count && at + 12 <= reply->size(); ++device) {
        const int classes = field<std::uint16_t>(*reply, at + 6);
        const std::size_t name_length = field<std::uint16_t>(*reply, at + 8);
        names->push_back(reply->substr(at + 12, name_length));
        at += 12 + (name_length + 3) / 4 * 4;
        for (int i = 0; i < classes && at + 4 <= reply->size(); ++i) at += std::size_t(field<std::uint16_t>(*reply, at + 2)) * 4;
      }
    }
  }
  xcb_disconnect(connection);
  return names;
}

QImage screen_area(const std::string& screenshot2_call, const fs::path& folder, int x, int y, int width, int height,
                   std::string* why) {
  const fs::path file = folder / "screen-area.png";
  fs::remove(file);
  std::string output, errors;
  const int status = run_in_session({screenshot2_call, "area", std::to_string(x), std::to_string(y),
                                     std::to_string(width), std::to_string(height), "--png", file.string()},
                                    &output, &errors);
  if (status != 0) {
    if (why) *why = "velmorix-screenshot2-call ended with " + std::to_string(status) + ": " + output + errors;
    return QImage();
  }
  return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
}

std::string file_bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}
