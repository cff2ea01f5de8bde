#include "XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// The environment of this process with DISPLAY replaced and no Wayland display, so that
// every child talks to the private X server.
std::vector<std::string> child_environment(const std::string& display) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    if (text.rfind("DISPLAY=", 0) == 0 || text.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
    result.push_back(text);
  }
  result.push_back("DISPLAY=" + display);
  return result;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& text : strings) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

pid_t spawn(std::vector<std::string> argv, std::vector<std::string> environment, posix_spawn_file_actions_t* actions) {
  std::vector<char*> arguments = pointers(argv);
  std::vector<char*> variables = pointers(environment);
  pid_t pid = -1;
  if (posix_spawnp(&pid, arguments[0], actions, nullptr, arguments.data(), variables.data()) != 0) return -1;
  return pid;
}

void end_process(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 40; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

std::string property_text(Display* display, Window window, const char* name, Atom type) {
  const Atom property = XInternAtom(display, name, False);
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual, &format, &count, &after, &data) ==
          Success &&
      data && format == 8)
    text.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  return text;
}

}  // namespace

bool tool_available(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream directories(path ? path : "/usr/bin:/bin");
  std::string directory;
  while (std::getline(directories, directory, ':'))
    if (!directory.empty() && access((directory + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

int run_command(const std::vector<std::string>& argv, const std::string& display, std::string* output) {
  int pipe_fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output) {
    if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  }
  const pid_t pid = spawn(argv, child_environment(display), &actions);
  posix_spawn_file_actions_destroy(&actions);
  if (output) {
    close(pipe_fds[1]);
    output->clear();
    char buffer[65536];
    ssize_t got;
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) output->append(buffer, std::size_t(got));
    close(pipe_fds[0]);
  }
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

unsigned XSession::background_pixel(int x, int y) {
  const unsigned red = unsigned(x) * 255u / (kWidth - 1);
  const unsigned green = unsigned(y) * 255u / (kHeight - 1);
  const unsigned blue = (x / 64 + y / 64) % 2 ? 0x30u : 0xC0u;
  return red << 16 | green << 8 | blue;
}

namespace {

// Starts an X server that picks a free display number itself and writes it to a pipe once it
// accepts clients; its display name then. Throws when it does not start.
std::string start_server(std::vector<std::string> argv, const std::string& host_display, pid_t& pid) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(pipe_fds[1])});
  pid = spawn(argv, child_environment(host_display), &actions);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  std::string number;
  pollfd wait_for{pipe_fds[0], POLLIN, 0};
  char c;
  while (poll(&wait_for, 1, 10000) > 0 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipe_fds[0]);
  if (pid < 0 || number.empty()) throw std::runtime_error(argv[0] + " did not start");
  return ":" + number;
}

}  // namespace

XSession::XSession(Screen screen, WindowManager window_manager) {
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
  if (screen == Screen::Fixed) {
    display_name_ = start_server({"Xvfb", "-screen", "0", size, "-nolisten", "tcp", "-noreset"}, "", xvfb_);
  } else {
    // Xvfb cannot change its screen's size; Xephyr, shown in a private Xvfb, can (xrandr -s).
    const std::string host_size = std::to_string(kGrownWidth) + "x" + std::to_string(kGrownHeight) + "x24";
    const std::string host = start_server({"Xvfb", "-screen", "0", host_size, "-nolisten", "tcp", "-noreset"}, "", xvfb_);
    display_name_ = start_server({"Xephyr", "-screen", size, "-nolisten", "tcp", "-noreset"}, host, nested_);
  }

  display_ = XOpenDisplay(display_name_.c_str());
  if (!display_) throw std::runtime_error("cannot open " + display_name_);

  // The known root background.
  const Window root = DefaultRootWindow(display_);
  const int depth = DefaultDepth(display_, DefaultScreen(display_));
  const Pixmap pixmap = XCreatePixmap(display_, root, kWidth, kHeight, unsigned(depth));
  auto* data = static_cast<char*>(std::malloc(std::size_t(kWidth) * kHeight * 4));
  XImage* image = XCreateImage(display_, DefaultVisual(display_, DefaultScreen(display_)), unsigned(depth), ZPixmap, 0,
                               data, kWidth, kHeight, 32, 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) XPutPixel(image, x, y, background_pixel(x, y));
  const GC gc = XCreateGC(display_, pixmap, 0, nullptr);
  XPutImage(display_, pixmap, gc, image, 0, 0, 0, 0, kWidth, kHeight);
  XFreeGC(display_, gc);
  XDestroyImage(image);
  XSetWindowBackgroundPixmap(display_, root, pixmap);
  XClearWindow(display_, root);
  XFreePixmap(display_, pixmap);
  XSync(display_, False);

  if (window_manager == WindowManager::Openbox) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    window_manager_ = spawn({"openbox", "--sm-disable"}, child_environment(display_name_), &actions);
    posix_spawn_file_actions_destroy(&actions);
    // A window manager that runs announces itself on the root window.
    if (window_manager_ < 0 ||
        !wait_until([&] { return !cardinal_list(root, "_NET_SUPPORTING_WM_CHECK").empty(); }, std::chrono::seconds(10)))
      throw std::runtime_error("openbox did not start");
  }
}

XSession::~XSession() {
  if (display_) XCloseDisplay(display_);
  end_process(window_manager_);
  end_process(nested_);
  end_process(xvfb_);
}

void XSession::grow_screen() {
  const std::string size = std::to_string(kGrownWidth) + "x" + std::to_string(kGrownHeight);
  if (run_command({"xrandr", "-s", size}, display_name_) != 0) throw std::runtime_error("xrandr failed");
}

QRgb XSession::pixel(int x, int y) {
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  const QRgb value = QRgb(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
  XDestroyImage(image);
  return value;
}

std::pair<int, int> XSession::screen_size() {
  Window root;
  int x, y;
  unsigned width = 0, height = 0, border, depth;
  XGetGeometry(display_, DefaultRootWindow(display_), &root, &x, &y, &width, &height, &border, &depth);
  return {int(width), int(height)};
}

QImage XSession::screen() {
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
  QImage result(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < kWidth; ++x) row[x] = 0xFF000000u | std::uint32_t(XGetPixel(image, x, y));
  }
  XDestroyImage(image);
  return result;
}

std::optional<WindowInfo> find_viewable_window(Display* display, const std::string& title, int levels) {
  const Window root = DefaultRootWindow(display);
  const auto titled = [&](Window window) {
    return property_text(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False)) == title ||
           property_text(display, window, "WM_NAME", XA_STRING) == title;
  };
  std::function<std::optional<WindowInfo>(Window, int)> search = [&](Window parent_window,
                                                                      int levels_left) -> std::optional<WindowInfo> {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    std::optional<WindowInfo> found;
    if (!XQueryTree(display, parent_window, &root_return, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      if (titled(children[i])) {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
        found = WindowInfo{children[i], x, y, attributes.width, attributes.height, true};
      } else if (levels_left > 1) {
        found = search(children[i], levels_left - 1);
      }
    }
    if (children) XFree(children);
    return found;
  };
  return search(root, levels);
}

std::optional<WindowInfo> XSession::find_window(const std::string& title) {
  // A window manager puts each program's window into a frame of its own, one or two levels down.
  return find_viewable_window(display_, title, window_manager_ > 0 ? 3 : 1);
}

std::string XSession::window_title(unsigned long window) {
  return property_text(display_, window, "_NET_WM_NAME", XInternAtom(display_, "UTF8_STRING", False));
}

std::string XSession::window_name_property(unsigned long window) {
  return property_text(display_, window, "WM_NAME", XA_STRING);
}

std::vector<long> XSession::cardinal_list(unsigned long window, const std::string& property) {
  const Atom atom = XInternAtom(display_, property.c_str(), False);
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display_, window, atom, 0, 64, False, AnyPropertyType, &actual, &format, &count, &after,
                         &data) == Success &&
      data && format == 32) {
    const auto* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return values;
}

std::vector<std::string> XSession::atom_list(unsigned long window, const std::string& property) {
  std::vector<std::string> names;
  for (long value : cardinal_list(window, property)) {
    char* name = XGetAtomName(display_, Atom(value));
    if (name) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  return names;
}

unsigned long XSession::active_window() {
  const std::vector<long> active = cardinal_list(DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW");
  return active.empty() ? 0 : static_cast<unsigned long>(active[0]);
}

unsigned long XSession::input_focus() {
  Window focus = None;
  int revert_to = 0;
  XGetInputFocus(display_, &focus, &revert_to);
  return focus;
}

std::vector<unsigned long> XSession::stacking_order() {
  std::vector<unsigned long> windows;
  for (long window : cardinal_list(DefaultRootWindow(display_), "_NET_CLIENT_LIST_STACKING"))
    windows.push_back(static_cast<unsigned long>(window));
  return windows;
}

std::vector<long> XSession::frame_extents(unsigned long window) { return cardinal_list(window, "_NET_FRAME_EXTENTS"); }

void XSession::request_close(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
}

QImage XSession::cursor_image() {
  XFixesCursorImage* cursor = XFixesGetCursorImage(display_);
  if (!cursor) return {};
  QImage image(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < cursor->height; ++y)
    for (int x = 0; x < cursor->width; ++x)
      image.setPixel(x, y, QRgb(cursor->pixels[std::size_t(y) * cursor->width + std::size_t(x)]));
  XFree(cursor);
  return image;
}

void XSession::xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  if (run_command(argv, display_name_) != 0) throw std::runtime_error("xdotool failed");
}

void XSession::click_at(int x, int y) {
  xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
}

void XSession::move_pointer(int x, int y) { xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}); }

void XSession::show_rectangle(int x, int y, int width, int height, unsigned rgb) {
  const Window root = DefaultRootWindow(display_);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;  // placed as asked, whatever a window manager thinks
  attributes.background_pixel = rgb;    // the 24-bit true-colour visual of the session
  const Window window = XCreateWindow(display_, root, x, y, unsigned(width), unsigned(height), 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display_, window);
  XSync(display_, False);
}

unsigned long XSession::open_window(const std::string& title, int x, int y, int width, int height, unsigned rgb) {
  const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, unsigned(width),
                                            unsigned(height), 0, 0, rgb);
  XStoreName(display_, window, title.c_str());
  // Placed where asked, as a program that remembers its place asks.
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = width;
  hints.height = height;
  XSetWMNormalHints(display_, window, &hints);
  XWMHints input{};
  input.flags = InputHint;
  input.input = True;
  XSetWMHints(display_, window, &input);
  XMapWindow(display_, window);
  XSync(display_, False);
  wait_until([&] { return find_window(title).has_value(); }, std::chrono::seconds(10));
  return window;
}

ProgramRun::ProgramRun(const std::string& executable, const std::filesystem::path& directory, const std::string& display,
                       const std::string& log_name)
    : log_path_(directory.parent_path() / (log_name.empty() ? directory.filename().string() + ".log" : log_name)) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<std::string> environment = child_environment(display);
  // Sanitizer builds of the program must not fail for leaks inside system libraries.
  environment.push_back("LSAN_OPTIONS=suppressions=" VELMORIX_LSAN_SUPPRESSIONS ":print_suppressions=0");
  // Every signal as a program started from a desktop gets it, whatever this test inherited.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> argv{executable};
  std::vector<char*> arguments = pointers(argv);
  std::vector<char*> variables = pointers(environment);
  if (posix_spawnp(&pid_, arguments[0], &actions, &attributes, arguments.data(), variables.data()) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (pid_ < 0) throw std::runtime_error("cannot start " + executable);
}

void ProgramRun::send_signal(int signal_number) {
  if (!status_) kill(pid_, signal_number);
}

ProgramRun::~ProgramRun() {
  if (!status_) end_process(pid_);
}

bool child_runs(pid_t pid, std::optional<int>& status) {
  if (status) return false;
  int waited = 0;
  if (waitpid(pid, &waited, WNOHANG) != pid) return true;
  status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
  return false;
}

bool ProgramRun::running() { return child_runs(pid_, status_); }

std::optional<int> ProgramRun::wait_for_exit(std::chrono::milliseconds timeout) {
  wait_until([this] { return !running(); }, timeout);
  return status_;
}

std::string ProgramRun::log() const {
  std::ifstream file(log_path_);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}
