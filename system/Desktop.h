// Desktop: the one interface between the program and the operating system.
//
// The program and its framework ask the system for exactly these services and nothing
// else. There is one implementation per system (platform/qt for Linux X11, platform/win32
// for Windows) and the simulated desktop of platform/sim that the tests run on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"

// The keys of the keyboard held down now, whichever application has the focus.
struct HeldKeys {
  bool alt = false;     // either [Alt] key
  bool others = false;  // any other key of the keyboard; mouse buttons are no keys
};

// Local date and time, split as the program shows it.
struct LocalDateTime {
  int year, month, day, hour, minute, second, millisecond;
  int day_of_week;  // 1 = Sunday .. 7 = Saturday
};

// What a desktop can do that not every desktop can. The program asks before it relies on one;
// a desktop never pretends with an answer that means nothing.
struct DesktopCapabilities {
  // held_keys() tells at each tick which keys are down. Where it cannot (a Wayland desktop does
  // not show other applications' keys), the desktop pushes a trigger instead.
  bool polled_keys = true;
  // screen_pixel() and screen_block() read the screen: the swatch and the preview show the
  // colours under the pointer.
  bool screen_reads = true;
};

// The outcome of a grab of the whole screen.
struct ScreenGrab {
  bool grabbed = false;
  // When nothing was grabbed: what failed and what the user can do, as the user reads it; empty
  // when the desktop has nothing to add to the program's own message.
  std::string failure;
};

// What a picture that the program puts on the clipboard is to the user.
enum class ClipboardPicture {
  // A step of the capture (the screen before the pointer is drawn), replaced within seconds:
  // kept out of the clipboard history, the cloud clipboard and clipboard managers where the
  // system lets a program ask for it.
  Transient,
  // The finished picture that the user pastes: kept as any copy is.
  Finished,
};

enum class BoxKind { Plain, Warning, Error, Information, Confirmation };

// One modal message box as the framework asks for it.
struct MessageBoxRequest {
  BoxKind kind = BoxKind::Plain;
  std::string title;
  std::string text;
  std::vector<std::string> buttons;  // left to right
  int default_button = 0;            // [Enter]
  int cancel_button = 0;             // [Esc]
};
// Answer of a box: the index of the pressed button, or kClosedByCloseBox.
constexpr int kClosedByCloseBox = -1;

enum class BorderStyle { Sizeable, None };

class TForm;
class TControl;
struct TFont;

// The native window behind the one form. The form tells it what changed.
class WindowPeer {
 public:
  virtual ~WindowPeer() = default;
  virtual void set_title(const std::string& title) = 0;
  virtual void set_topmost() = 0;
  virtual void set_visible(bool visible) = 0;
  // Shows the window again without taking the focus from the application the user works in,
  // with its frame where it was and above the other windows.
  virtual void show_without_activation() = 0;
  // Outer size, frame and title bar included; the position is kept.
  virtual void set_outer_size(int width, int height) = 0;
  virtual void set_border_style(BorderStyle style) = 0;
  // Width and height that the frame and the title bar add to the client area.
  virtual TPoint frame_extent() const = 0;
  // Every control exists now: build what the window shows.
  virtual void controls_created() = 0;
  // A native control's own property (caption, visible, checked, enabled, colour, font)
  // changed: the backend brings its widget in line.
  virtual void control_changed(TControl& control) = 0;
  // The look of the client area changed inside this rectangle: the backend asks the form for
  // the paint list of what it has to repaint (TForm::Paint) and replays it.
  virtual void invalidate(const TRect& area) = 0;
  // Width and height of one line of text in the font the backend draws this font with.
  virtual TPoint text_extent(const TFont& font, const std::string& line) = 0;
  // Default handling of a system command the program passed on (minimise, move, ...).
  virtual void default_system_command(unsigned command) = 0;
  // Closes and destroys the native window.
  virtual void close() = 0;
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  // Clock and waits.
  virtual LocalDateTime local_time() = 0;
  virtual void sleep(int milliseconds) = 0;  // blocks: no tick and no click meanwhile

  // The event loop. A timer's ticks are coalesced: while the thread is blocked at most one
  // becomes pending. Modal boxes and dialogs run a nested loop in which ticks keep running.
  // Returns an id for stop_timer; a stopped timer never ticks again.
  virtual int start_timer(int interval_ms, std::function<void()> on_tick) = 0;
  virtual void stop_timer(int id) = 0;
  virtual void run_event_loop() = 0;           // until quit is requested
  virtual void process_pending_events() = 0;   // runs what is queued, then returns
  virtual void request_quit() = 0;             // the loops end once control is back in them
  virtual bool quit_requested() const = 0;

  virtual DesktopCapabilities capabilities() const = 0;

  // A trigger that the desktop pushes instead of answering a poll: a lone [Alt] let go, a key
  // that the user bound to a capture in the desktop's settings, `velmorix --capture`. The
  // backend calls `handler` from its event loop, once for each.
  virtual void on_pushed_trigger(std::function<void()> handler) = 0;

  // Pointer, keyboard and screen. The pointer comes in the coordinates the system reports to
  // the program (scaled on a scaled display: the program corrects it by its calibration); the
  // screen is read in physical pixels.
  virtual TPoint cursor_position() = 0;
  virtual HeldKeys held_keys() = 0;  // globally, also while another application has the focus
  // The [Alt] press that the program answers is its own: the application the user works in
  // must not take its release for a lone [Alt] and enter its menu. Called while [Alt] is down.
  virtual void claim_alt_press() = 0;
  virtual TColor screen_pixel(int x, int y) = 0;  // CLR_INVALID outside the screen
  // Reads a width × height block with its top-left corner at (x, y) in one request;
  // points outside the screen read CLR_INVALID. Row after row into `colors`.
  virtual void screen_block(int x, int y, int width, int height, std::vector<TColor>& colors) = 0;
  // Where the top-left corner of the print-screen picture lies, in the physical pixels of the
  // screen reads: (0, 0) on one monitor, negative when a monitor stands left of or above the
  // main one (the picture then holds the whole virtual screen).
  virtual TPoint screen_origin() = 0;
  // A picture of the whole screen in physical pixels, its top-left corner at screen_origin(),
  // into `screen`, which takes its size (its storage is reused when the size is unchanged) at
  // a depth of 32 bits; nothing else of `screen` changes. The backend takes the picture itself:
  // no key is pressed (a pressed key may open another screenshot tool, or, with [Alt] held,
  // copy only the active window). When nothing was grabbed, `screen` may hold anything.
  virtual ScreenGrab grab_screen(TBitmap& screen) = 0;
  // The current cursor's picture, drawn with its top-left corner at (0, 0); none when hidden.
  virtual std::optional<TIcon> current_cursor() = 0;

  // The clipboard. Opening and closing it changes nothing on it: only a stored picture
  // replaces what another program put there.
  virtual bool open_clipboard() = 0;  // false when another program holds it
  virtual void close_clipboard() = 0;
  // Reads the clipboard's picture into `picture`, which takes its width, height, colour depth
  // (BitsPerPixel) and pixels; nothing else of `picture` changes (its Transparent flag is the
  // caller's). When the size is unchanged the pixels are written into the storage `picture`
  // already has, so that capture after capture touches no new memory. Returns false, with
  // `picture` left exactly as it was, when the clipboard holds no picture or an empty one.
  virtual bool clipboard_picture(TBitmap& picture) = 0;
  // Opens, empties, stores the picture marked as `kind` says, closes; false when the clipboard
  // did not take it.
  virtual bool set_clipboard_picture(const TBitmap& picture, ClipboardPicture kind) = 0;

  // Modal boxes and dialogs (they run a nested event loop).
  virtual int show_message_box(const MessageBoxRequest& request) = 0;
  virtual std::optional<TColor> choose_color(TColor initial) = 0;
  virtual std::optional<std::string> choose_open_file(const std::string& filter_name,
                                                      const std::string& pattern) = 0;

  // Icons from .ico files; throws std::runtime_error with a message the user can read.
  virtual TIcon load_icon_file(const std::string& path) = 0;

  // Processes: starting the program's own executable anew.
  virtual void start_new_instance() = 0;
  // One running instance per working folder: claims the current working folder for this
  // process, waiting up to wait_ms while another instance holds it (after a restart the old
  // instance still finishes its capture). The system lets go when the process ends, also when
  // it crashes, and nothing is left in the folder. False when the other instance held it all
  // the time; true also when the system offers no way to claim it.
  virtual bool lock_working_folder(int wait_ms) = 0;

  // The one native window.
  virtual std::unique_ptr<WindowPeer> create_window_peer(TForm& form) = 0;
};
