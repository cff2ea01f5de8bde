// KWinSource: the screen, the pointer, the trigger and the clipboard of a KDE Plasma Wayland
// session (Plasma 5.27 and 6), where the program's window is an X11 window through XWayland and
// XWayland sees neither other windows' pixels, nor the pointer outside its windows, nor keys
// typed into native windows.
//
//  - capabilities: no polled keys (the trigger is pushed); screen reads, from KWin;
//  - the trigger: a lone [Alt], reported at its release: KWin 5.27's modifier-only shortcut
//    calls the program's Capture method (kwinrc entry for the run), Plasma 6's GlobalShortcuts
//    portal binds Alt_L;
//  - pointer: KWin's, from a KWin script that stays loaded and reports each change;
//  - screen reads: one small area around the pointer per tick, only while the pointer moves;
//  - the grab: ScreenShot2's CaptureWorkspace, native pixels, no cursor;
//  - the real cursor: two small areas around the pointer, with and without the cursor;
//  - the clipboard: the Wayland clipboard through the data-control protocol, so that native
//    applications paste the result; the X11 clipboard where the compositor offers no data
//    control.
#pragma once

#include <QDBusConnection>

#include <memory>
#include <string>

#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtImages.h"
#include "platform/qt/SessionSource.h"
#include "platform/qt/X11Display.h"
#include "platform/qt/kwin/KWinPointer.h"
#include "platform/qt/kwin/KWinScreenShot.h"
#include "platform/qt/kwin/PixelCache.h"

class AltTrigger;
class WaylandClipboard;

class KWinSource : public SessionSource {
 public:
  // Needs a QApplication; `x11` gives the workspace's size (XWayland's screen). The lone [Alt]
  // is set up only by the instance that owns the program's D-Bus name (`owns_name`): a second
  // one would take the first one's kwinrc entry away when it ends.
  KWinSource(X11Display& x11, bool owns_name, QDBusConnection bus = QDBusConnection::sessionBus());
  ~KWinSource() override;

  DesktopCapabilities capabilities() const override { return {false, true}; }
  void on_trigger(std::function<void()> trigger) override;
  void new_tick() override { pixels_.new_tick(); }

  TPoint pointer() override;
  HeldKeys held_keys() override { return {}; }
  TColor pixel(int x, int y) override { return pixels_.pixel(x, y); }
  void block(int x, int y, int width, int height, std::vector<TColor>& colors) override {
    pixels_.block(x, y, width, height, colors);
  }
  ScreenGrab grab_screen(TBitmap& screen) override;
  std::optional<TIcon> cursor_picture() override { return screenshot_.cursor_picture(pointer()); }

  bool clipboard_picture(TBitmap& picture) override;
  bool set_clipboard_picture(const TBitmap& picture, ClipboardPicture kind) override;

  std::string start_up_notice() const override { return notice_; }

 private:
  void add_to_notice(const std::string& text);

  X11Display& x11_;
  QDBusConnection bus_;
  KWinScreenShot screenshot_;
  KWinPointer pointer_;
  PixelCache pixels_;
  std::unique_ptr<WaylandClipboard> wayland_clipboard_;  // none: the X11 clipboard serves
  QtClipboard x11_clipboard_;
  PicturePool pictures_;  // the Wayland clipboard's pictures
  bool owns_name_;
  std::unique_ptr<AltTrigger> alt_trigger_;
  std::string notice_;
};
