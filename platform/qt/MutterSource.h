// MutterSource: the screen, the pointer and the clipboard of a GNOME Wayland session (mutter,
// GNOME 43 to 50), where the program's window is an X11 window through XWayland and XWayland
// sees neither other windows' pixels nor the pointer outside its windows.
//
//  - capabilities: no polled keys (GNOME tells no application about a lone [Alt]; the trigger
//    is `velmorix --capture`, bound to a key in GNOME's settings); screen reads, from mutter;
//  - the grab: mutter's ScreenCast, every monitor recorded with the cursor as metadata, one
//    frame each through PipeWire, composed in physical pixels; when mutter's interface is
//    missing or refuses, a fallback grab (the portals) where one is plugged in;
//  - the pointer: the grabbed frames' pointer for the tick of the capture; between captures,
//    and the screen reads, from the last grab and from a screen cast made while the X server
//    sees the pointer move (over X windows, the program's own among them: where the calibration
//    points) and kept while it moves (MutterWatch). Over native windows alone the swatch shows
//    what the last capture or look saw: a screen cast at rest would cost mutter too much;
//  - the real cursor: the picture the grabbed frames described;
//  - the clipboard: the X11 clipboard, which mutter offers at once to the focused native
//    application (mutter has no data-control protocol);
//  - the window stays mapped while hidden for a capture: mutter marks an X11 window mapped
//    again as asking for attention, and GNOME Shell then says the program "is ready".
#pragma once

#include <QDBusConnection>

#include <functional>
#include <optional>
#include <string>

#include "platform/qt/QtClipboard.h"
#include "platform/qt/SessionSource.h"
#include "platform/qt/X11Display.h"
#include "platform/qt/mutter/MutterScreen.h"
#include "platform/qt/mutter/MutterWatch.h"

// Takes the whole screen another way (the ScreenCast or Screenshot portal): the screen into the
// bitmap, and the pointer and the cursor's picture where that way tells them (left empty where
// it does not).
using FallbackGrab =
    std::function<ScreenGrab(TBitmap& screen, std::optional<TPoint>& pointer, std::optional<TIcon>& cursor)>;

class MutterSource : public SessionSource {
 public:
  // Needs a QApplication; `x11` is XWayland's server.
  explicit MutterSource(X11Display& x11, QDBusConnection bus = QDBusConnection::sessionBus());

  // What grabs the screen when mutter's own interface is missing or refuses (not when it is
  // slow or PipeWire fails: another way would meet the same).
  void set_fallback(FallbackGrab fallback) { fallback_ = std::move(fallback); }

  DesktopCapabilities capabilities() const override { return {false, true}; }
  void on_trigger(std::function<void()>) override {}
  void new_tick() override;

  TPoint pointer() override;
  HeldKeys held_keys() override { return {}; }
  TColor pixel(int x, int y) override;
  void block(int x, int y, int width, int height, std::vector<TColor>& colors) override;
  ScreenGrab grab_screen(TBitmap& screen) override;
  std::optional<TIcon> cursor_picture() override { return grabbed_cursor_; }

  bool clipboard_picture(TBitmap& picture) override { return clipboard_.picture(picture); }
  bool set_clipboard_picture(const TBitmap& picture, ClipboardPicture kind) override {
    return clipboard_.set_picture(picture, kind);
  }

  bool window_stays_mapped() const override { return true; }
  std::string start_up_notice() const override;

  // The stream between captures: started when it is not running, a frame pulled when one is due
  // (each tick does this).
  void ask_for_frames();

 private:
  X11Display& x11_;
  std::optional<TPoint> x11_pointer_;  // XWayland's, at the last tick
  MutterScreen screen_;
  MutterWatch watch_;
  QtClipboard clipboard_;
  FallbackGrab fallback_;
  // The last grab's pointer, answered until the tick after the capture's own (nested) tick.
  std::optional<TPoint> grabbed_pointer_;
  int ticks_since_grab_ = 0;
  std::optional<TIcon> grabbed_cursor_;
  TPoint last_pointer_;
  std::string notice_;  // why mutter's screen cast cannot serve; empty when it can
};
