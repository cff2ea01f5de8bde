// SessionSource: where the screen, the pointer, the trigger and the clipboard come from in a
// Linux session. The X server answers all of it in an X11 session; in a Wayland session the
// window stays an X11 window through XWayland, but these come from the desktop's own services
// (KWin's on KDE Plasma). One source is chosen at start-up (SessionChoice.h); the rest of the
// backend (Qt's services, the window) is the same for all.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "system/Desktop.h"

class SessionSource {
 public:
  virtual ~SessionSource() = default;

  virtual DesktopCapabilities capabilities() const = 0;
  // The source calls this for each trigger the desktop pushes (a lone [Alt] let go).
  virtual void on_trigger(std::function<void()> trigger) = 0;
  // A tick begins: what the source keeps for one tick (pixels around the pointer) is stale.
  virtual void new_tick() {}

  // The pointer in the coordinates the program works in (the desktop's logical ones; the
  // program corrects them by its calibration), and the keys held down.
  virtual TPoint pointer() = 0;
  virtual HeldKeys held_keys() = 0;
  // Makes the [Alt] press that the program answers no lone [Alt] for the application in front
  // (Desktop::claim_alt_press); nothing where the source cannot.
  virtual void claim_alt_press() {}
  // Screen reads in physical pixels; CLR_INVALID off the screen.
  virtual TColor pixel(int x, int y) = 0;
  virtual void block(int x, int y, int width, int height, std::vector<TColor>& colors) = 0;
  virtual ScreenGrab grab_screen(TBitmap& screen) = 0;
  // The real cursor's picture, its top-left corner at (0, 0); none when it cannot be had.
  virtual std::optional<TIcon> cursor_picture() = 0;

  // The clipboard that the user's applications paste from (Desktop::set_clipboard_picture).
  virtual bool clipboard_picture(TBitmap& picture) = 0;
  virtual bool set_clipboard_picture(const TBitmap& picture, ClipboardPicture kind) = 0;

  // Whether the window, hidden for a capture, must stay mapped (made transparent instead): where
  // the window manager marks a window mapped again as asking for the user's attention.
  virtual bool window_stays_mapped() const { return false; }

  // What the source could not get at start-up and what the user can do about it, said once;
  // empty when it has everything.
  virtual std::string start_up_notice() const { return {}; }
};
