// QtDesktop: the program's desktop on Linux, built on Qt 6 Widgets; the window is an X11
// window (through XWayland in a Wayland session), and the screen, the pointer, the trigger and
// the clipboard come from the session's source (SessionSource.h): the X server, or KWin.
//
// Checklist of what it implements, in the order of system/Desktop.h:
//  - clock and waits: local time from Qt, a monotonic clock; sleep blocks the thread (no
//    events);
//  - timers and the event loop: QTimer, re-armed before each tick so that a tick may run
//    again nested inside another one (modal boxes, the capture's one round of pending
//    events); ticks coalesce naturally: after a blocking sleep at most one timeout is
//    pending; QApplication::exec, processEvents, quit once control is back in the loop; the
//    window is repainted after every dispatched event;
//  - capabilities: the source's;
//  - pushed triggers: the source's (a lone [Alt] on KDE Plasma Wayland) and `velmorix
//    --capture`, over the program's D-Bus name, in every session;
//  - pointer, held keys, screen reads, the grab, the current cursor: the source's;
//  - the claimed [Alt] press: the source's (a key of no meaning through XTEST in an X11
//    session; on Wayland the trigger comes at the release, or is a key of its own);
//  - screen origin: (0, 0), the screen being one picture however many monitors show it;
//  - clipboard: the source's; opening always succeeds and closing has nothing to release;
//  - boxes and dialogs: modal message boxes, the colour dialog and the .ico file dialog,
//    above the window while it is shown;
//  - icon files: .ico files through QImageReader, the largest picture;
//  - processes, restart and folder lock (QtProcess): the own executable and starting it
//    anew, directly, never through a shell; the working folder claimed with flock on a file
//    outside it;
//  - the window peer: QtWindow, told whether a window manager runs; the desktop keeps a
//    pointer to it, which the window's on_destroyed clears.
#pragma once

#include <QObject>

#include <memory>
#include <vector>

#include "platform/qt/SessionSource.h"
#include "platform/qt/X11Display.h"
#include "system/Desktop.h"

class QTimer;
class QWidget;
class QtWindow;

class QtDesktop : public Desktop {
 public:
  // Needs a QApplication on the xcb platform; `x11` is the connection the window's checks use,
  // `source` where the screen, the pointer, the trigger and the clipboard come from.
  QtDesktop(X11Display& x11, std::unique_ptr<SessionSource> source);
  ~QtDesktop() override;

  // Repaints the window: the pictures change through canvases that send no notice.
  void after_event();
  QtWindow* window() const { return window_; }
  // A trigger pushed from outside the source (`velmorix --capture`).
  void push_trigger();

  LocalDateTime local_time() override;
  void sleep(int milliseconds) override;

  int start_timer(int interval_ms, std::function<void()> on_tick) override;
  void stop_timer(int id) override;
  void run_event_loop() override;
  void process_pending_events() override;
  void request_quit() override;
  bool quit_requested() const override { return quit_; }

  DesktopCapabilities capabilities() const override { return source_->capabilities(); }
  void on_pushed_trigger(std::function<void()> handler) override { pushed_trigger_ = std::move(handler); }

  TPoint cursor_position() override { return source_->pointer(); }
  HeldKeys held_keys() override { return source_->held_keys(); }
  void claim_alt_press() override { source_->claim_alt_press(); }
  TColor screen_pixel(int x, int y) override { return source_->pixel(x, y); }
  void screen_block(int x, int y, int width, int height, std::vector<TColor>& colors) override {
    source_->block(x, y, width, height, colors);
  }
  // The screen is one picture that begins at (0, 0), however many monitors show it.
  TPoint screen_origin() override { return {0, 0}; }
  ScreenGrab grab_screen(TBitmap& screen) override { return source_->grab_screen(screen); }
  std::optional<TIcon> current_cursor() override { return source_->cursor_picture(); }

  // No clipboard lock here: opening always succeeds and closing has nothing to release.
  bool open_clipboard() override { return true; }
  void close_clipboard() override {}
  bool clipboard_picture(TBitmap& picture) override { return source_->clipboard_picture(picture); }
  bool set_clipboard_picture(const TBitmap& picture, ClipboardPicture kind) override {
    return source_->set_clipboard_picture(picture, kind);
  }

  int show_message_box(const MessageBoxRequest& request) override;
  std::optional<TColor> choose_color(TColor initial) override;
  std::optional<std::string> choose_open_file(const std::string& filter_name,
                                              const std::string& pattern) override;
  TIcon load_icon_file(const std::string& path) override;

  void start_new_instance() override;
  bool lock_working_folder(int wait_ms) override;

  std::unique_ptr<WindowPeer> create_window_peer(TForm& form) override;

 private:
  // The window that modal boxes belong to, so that they stay above it; none while hidden.
  QWidget* dialog_parent() const;

  X11Display& x11_;
  std::unique_ptr<SessionSource> source_;
  std::vector<std::unique_ptr<QTimer>> timers_;
  bool quit_ = false;
  QtWindow* window_ = nullptr;
  std::function<void()> pushed_trigger_;
};
