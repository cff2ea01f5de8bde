// QtDesktop: the program's desktop on Linux X11, built on Qt 6 Widgets plus Xlib/XFixes.
//
// Checklist of what it implements, in the order of system/Desktop.h:
//  - clock and waits: local time from Qt, a monotonic clock; sleep blocks the thread (no
//    events);
//  - timers and the event loop: QTimer, re-armed before each tick so that a tick may run
//    again nested inside another one (modal boxes, the capture's one round of pending
//    events); ticks coalesce naturally: after a blocking sleep at most one timeout is
//    pending; QApplication::exec, processEvents, quit once control is back in the loop; the
//    window is repainted after every dispatched event;
//  - pointer: in Qt's logical coordinates (the program applies its own scale calibration),
//    asked on the own X connection, from Qt itself only where Qt scales a screen;
//  - held keys: the global keyboard state (QueryKeymap, asked with the pointer), whichever
//    window has the focus: [Alt] and whether any other key is down;
//  - the claimed [Alt] press: not claimed (a key sent to the other application would need
//    the XTEST extension);
//  - screen reads from the root window in physical pixels, one pixel or one block per
//    request; CLR_INVALID off the screen; a screen that changes size (xrandr, a monitor
//    plugged in) is read at its new size at once;
//  - screen origin: (0, 0), the X screen being one picture however many monitors show it;
//  - capabilities: every poll answered (keys, screen reads); a pushed trigger: none yet;
//  - the screen's grab: the hidden window is really unmapped first, then the root window is
//    grabbed (through a shared-memory segment kept from grab to grab) into the bitmap;
//  - current cursor: from XFixes, alpha straightened;
//  - clipboard through QClipboard (other programs can paste while this one runs); its
//    pictures live in buffers of a pool that they return to when the clipboard lets them
//    go, and a picture read from it goes into the caller's bitmap: capture after capture
//    touches no fresh memory;
//  - boxes and dialogs: modal message boxes, the colour dialog and the .ico file dialog,
//    above the window while it is shown;
//  - icon files: .ico files through QImageReader, the largest picture;
//  - processes, restart and folder lock (QtProcess): the own executable and starting it
//    anew, directly, never through a shell; the working folder claimed with flock on a file
//    outside it;
//  - the window peer: QtWindow, told whether a window manager runs; the desktop keeps a
//    pointer to it, which the window's on_destroyed clears.
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <memory>
#include <vector>

#include "system/Desktop.h"
#include "platform/qt/QtImages.h"
#include "platform/qt/X11Display.h"

class QTimer;
class QWidget;
class QtWindow;

class QtDesktop : public Desktop {
 public:
  // Needs a QApplication on the xcb platform.
  QtDesktop();
  ~QtDesktop() override;

  // Repaints the window: the pictures change through canvases that send no notice.
  void after_event();
  QtWindow* window() const { return window_; }
  X11Display& x11() { return x11_; }

  LocalDateTime local_time() override;
  std::int64_t milliseconds() override;
  void sleep(int milliseconds) override;

  int start_timer(int interval_ms, std::function<void()> on_tick) override;
  void stop_timer(int id) override;
  void run_event_loop() override;
  void process_pending_events() override;
  void request_quit() override;
  bool quit_requested() const override { return quit_; }

  // The X server answers every poll: the keys, the screen.
  DesktopCapabilities capabilities() const override { return {}; }
  void on_pushed_trigger(std::function<void()> handler) override { pushed_trigger_ = std::move(handler); }

  TPoint cursor_position() override;
  HeldKeys held_keys() override { return x11_.held_keys(); }
  void claim_alt_press() override {}
  TColor screen_pixel(int x, int y) override { return x11_.pixel(x, y); }
  void screen_block(int x, int y, int width, int height, std::vector<TColor>& colors) override {
    x11_.block(x, y, width, height, colors);
  }
  // The X screen is one picture that begins at (0, 0), however many monitors show it.
  TPoint screen_origin() override { return {0, 0}; }
  ScreenGrab grab_screen(TBitmap& screen) override;
  std::optional<TIcon> current_cursor() override { return x11_.cursor_image(); }

  // X11 has no clipboard lock: opening always succeeds and closing has nothing to release.
  bool open_clipboard() override { return true; }
  void empty_clipboard() override;
  void close_clipboard() override {}
  bool clipboard_picture(TBitmap& picture) override;
  bool set_clipboard_picture(const TBitmap& picture) override;

  int show_message_box(const MessageBoxRequest& request) override;
  std::optional<TColor> choose_color(TColor initial) override;
  std::optional<std::string> choose_open_file(const std::string& filter_name,
                                              const std::string& pattern) override;
  TIcon load_icon_file(const std::string& path) override;

  std::string executable_path() override;
  void start_new_instance() override;
  bool lock_working_folder(int wait_ms) override;

  std::unique_ptr<WindowPeer> create_window_peer(TForm& form) override;

 private:
  // The window that modal boxes belong to, so that they stay above it; none while hidden.
  QWidget* dialog_parent() const;

  // Keeps the screen size that pixel reads check against up to date.
  void follow_screen_size();
  // The shared memory of the grab and the clipboard's two pictures, made ready once the window
  // is up.
  void prepare_first_capture();

  X11Display x11_;
  // The clipboard's pictures: the screen of a print-screen, then the composited result.
  PicturePool pictures_;
  QObject screen_watch_;  // the connections to the screens' signals and the preparation end with it
  QElapsedTimer clock_;
  std::vector<std::unique_ptr<QTimer>> timers_;
  bool quit_ = false;
  QtWindow* window_ = nullptr;
  std::function<void()> pushed_trigger_;
};
