// KWinScreenShot: the screen from KWin's ScreenShot2 D-Bus interface (Plasma 5.27 and 6), for a
// program whose window is an X11 window on KWin's Wayland session. KWin writes each picture into
// a pipe that the program passes with the request and describes it in its reply.
//
// KWin lets only programs it knows take the screen: the caller's executable must be the first
// word of `Exec=` of an installed desktop entry that lists
// `X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2`.
#pragma once

#include <QDBusConnection>
#include <QImage>

#include <optional>
#include <string>

#include "graphics/Bitmap.h"
#include "system/Desktop.h"

class KWinScreenShot {
 public:
  // `timeout_ms`: how long a reply and its picture may take before the request counts as failed;
  // `area_timeout_ms` the same for the small areas that a tick waits for.
  explicit KWinScreenShot(QDBusConnection bus = QDBusConnection::sessionBus(), int timeout_ms = 5000,
                          int area_timeout_ms = 2000);

  // The whole workspace (every screen) in native pixels, without the cursor and without this
  // program's windows where KWin can leave them out, into `screen` as opaque 32-bit words (its
  // storage reused when the size is unchanged). When nothing was grabbed `screen` may hold
  // anything and `failure` says why; a picture that arrived incomplete is never grabbed.
  ScreenGrab grab_workspace(TBitmap& screen);

  // A small area in KWin's coordinates, in native pixels, with or without the cursor drawn in,
  // and with this program's windows as the user sees them (as the X11 screen reads them).
  // A null image when KWin gave none (last_failure() says why). The area must touch a screen:
  // KWin 5.27 never answers for one wholly off the screens.
  QImage grab_area(int x, int y, int width, int height, bool include_cursor);

  // The real cursor's picture, told from two pictures of the area around `at` (the pointer in
  // KWin's coordinates), with and without the cursor; its top-left corner is the top-left
  // corner of the cursor's bounding box. None when KWin gave no pictures or no cursor shows.
  std::optional<TIcon> cursor_picture(TPoint at);

  // The interface's version; none when the interface does not answer.
  std::optional<unsigned> version();

  // Why the last request gave nothing, in Japanese; empty after a success.
  const std::string& last_failure() const { return failure_; }

  // KWin's D-Bus names.
  static constexpr const char* kService = "org.kde.KWin.ScreenShot2";
  static constexpr const char* kPath = "/org/kde/KWin/ScreenShot2";
  static constexpr const char* kInterface = "org.kde.KWin.ScreenShot2";

 private:
  struct Picture;
  // Sends one capture request with a fresh pipe and reads the described picture from it.
  bool capture(const QString& method, const QVariantList& leading_arguments, const QVariantMap& options,
               int timeout_ms, Picture& picture);
  // KWin's options for a request; `leave_out_own` leaves out this program's windows where KWin
  // can (and where KWin leaves them out unasked, keeps them when false).
  QVariantMap options(bool include_cursor, bool leave_out_own);

  QDBusConnection bus_;
  int timeout_ms_, area_timeout_ms_;
  std::optional<unsigned> version_;
  std::string failure_;
  QByteArray workspace_bytes_;  // kept from one workspace picture to the next
};

// The Japanese text for the user for a D-Bus error KWin answered a capture request with (or the
// bus gave in its place).
std::string screenshot_failure_text(const QString& dbus_error_name);
