// X11Source: the screen, the pointer, the keys and the clipboard of an X11 session, from the
// X server: the backend's own Xlib connection (X11Display) and Qt's clipboard.
//
//  - capabilities: every poll answered; no trigger pushed;
//  - pointer: in Qt's logical coordinates, asked on the own X connection, from Qt itself only
//    where Qt scales a screen; held keys: the global keymap, asked with the pointer;
//  - the claimed [Alt] press: a key that means nothing pressed and let go through XTEST while
//    [Alt] is down, in an X11 session only (X11Display::tap_unbound_key);
//  - screen reads from the root window in physical pixels, one pixel or one block per
//    request; a screen that changes size (xrandr, a monitor plugged in) is read at its new
//    size at once;
//  - the grab: the hidden window really unmapped first, then the root window through a
//    shared-memory segment kept from grab to grab;
//  - the real cursor from XFixes;
//  - the clipboard through QClipboard; its pictures live in buffers of a pool that they return
//    to when the clipboard lets them go: capture after capture touches no fresh memory.
#pragma once

#include <QObject>

#include "platform/qt/QtClipboard.h"
#include "platform/qt/SessionSource.h"
#include "platform/qt/X11Display.h"

class X11Source : public SessionSource {
 public:
  // Whether the program may press a key for the application in front to claim the [Alt] it
  // answers: in an X11 session. Under XWayland (another Wayland desktop, or this source forced
  // in one) a key sent through XTEST reaches X11 clients only, or asks the desktop's
  // permission to control the computer.
  enum class AltClaim { ByUnboundKey, None };

  // Needs a QApplication on the xcb platform.
  X11Source(X11Display& x11, AltClaim alt_claim);

  DesktopCapabilities capabilities() const override { return {}; }
  void on_trigger(std::function<void()>) override {}

  TPoint pointer() override;
  HeldKeys held_keys() override { return x11_.held_keys(); }
  void claim_alt_press() override;
  TColor pixel(int x, int y) override { return x11_.pixel(x, y); }
  void block(int x, int y, int width, int height, std::vector<TColor>& colors) override {
    x11_.block(x, y, width, height, colors);
  }
  ScreenGrab grab_screen(TBitmap& screen) override;
  std::optional<TIcon> cursor_picture() override { return x11_.cursor_image(); }

  bool clipboard_picture(TBitmap& picture) override { return clipboard_.picture(picture); }
  bool set_clipboard_picture(const TBitmap& picture, ClipboardPicture kind) override {
    return clipboard_.set_picture(picture, kind);
  }

 private:
  // Keeps the screen size that pixel reads check against up to date.
  void follow_screen_size();
  // The shared memory of the grab and the clipboard's two pictures, made ready once the window
  // is up.
  void prepare_first_capture();

  X11Display& x11_;
  AltClaim alt_claim_;
  bool claim_failure_told_ = false;  // said once on standard error
  QtClipboard clipboard_;
  QObject screen_watch_;  // the connections to the screens' signals and the preparation end with it
};
