// WaylandClipboard: the program's pictures on the Wayland clipboard of the session.
//
// In a Wayland session the program's window is an X11 client through XWayland, and KWin does
// not hand an X11 client's clipboard to native Wayland applications while one of them has the
// focus. So the program also sets its picture on the Wayland clipboard itself, on a connection
// of its own, through the wlroots data-control protocol (zwlr_data_control_manager_v1), which
// KWin 5.27 and 6 offer every client. The Qt application stays on the xcb platform: nothing
// here goes through Qt's Wayland platform plugin.
//
// Everything runs on the thread of the Qt event loop: the connection's events and the pastes
// are served from socket notifiers, never waiting on a receiver.
#pragma once

#include <QImage>

#include <memory>
#include <string>

#include "system/Desktop.h"

// The Wayland clipboard of the session, set through the data-control protocol, so that native
// Wayland applications paste what the program copied.
class WaylandClipboard {
 public:
  // A connection of its own to the compositor named by WAYLAND_DISPLAY (in XDG_RUNTIME_DIR);
  // null, with `why` told, when there is none or it offers no data-control manager or no seat.
  // Needs a Qt application (its event loop serves the clipboard).
  static std::unique_ptr<WaylandClipboard> connect(std::string& why);
  ~WaylandClipboard();
  WaylandClipboard(const WaylandClipboard&) = delete;
  WaylandClipboard& operator=(const WaylandClipboard&) = delete;

  // Offers `picture` (RGB32; another format is converted once here) as the selection from now
  // on: as "image/png", encoded once, at the first paste, then kept for the next ones, and as
  // "image/bmp", written straight from the picture's rows; a transient picture also carries
  // KDE's mark for clipboard managers (ClipboardManagerHint.h). Served from the Qt event loop
  // until another client takes the selection. The QImage is shared, not copied. Waits for the
  // compositor's answer (at most two seconds, when it hangs). False when the compositor did
  // not take it, is gone, or the picture is null.
  bool set_picture(const QImage& picture, ClipboardPicture kind);
  // The selection is emptied (set to nothing), as emptying a clipboard does, whoever set it.
  void clear();
  // The picture this program offers now, or a null image when another client has taken the
  // selection since, the clipboard was cleared, or the compositor is gone.
  QImage picture() const;

  // Waits until the compositor has answered every request sent so far and handles the events
  // it sent before the answer: what another client did to the selection before this call is
  // known afterwards. At most two seconds. False when the compositor is gone or did not answer.
  bool sync();

 private:
  struct Connection;
  explicit WaylandClipboard(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};
