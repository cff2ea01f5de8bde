// The whole screen of a GNOME Wayland session from mutter: its monitors and their places
// (DisplayConfig), one screen-cast session recording every monitor with the cursor as metadata,
// one frame of each through PipeWire, composed into one picture in physical pixels. The same
// frames tell where the pointer was and what the cursor looked like.
#pragma once

#include <QDBusConnection>

#include <optional>
#include <string>

#include "graphics/Bitmap.h"
#include "platform/qt/mutter/DisplayConfig.h"
#include "platform/qt/mutter/MutterScreenCast.h"
#include "system/Desktop.h"

class MutterScreen {
 public:
  // `timeout_ms`: how long each step (a call, the nodes, the frames) may take.
  explicit MutterScreen(QDBusConnection bus = QDBusConnection::sessionBus(), int timeout_ms = 3000);

  enum class Outcome {
    Grabbed,
    Missing,  // mutter's interface is not there (or not one this program knows): another way may serve
    Refused,  // mutter said no: another way may serve
    Failed,   // it is there but gave nothing this time
  };

  // The whole screen into `screen` (its storage reused when the size is unchanged). When nothing
  // was grabbed, failure() says why and what to do; `screen` may hold anything.
  Outcome grab(TBitmap& screen);
  const std::string& failure() const { return failure_; }

  // What the last grab's frames told of the pointer: its position in the desktop's coordinates
  // and the cursor's picture (its top-left corner at the picture's (0, 0); empty when the
  // cursor was hidden). None before the first grab, or when the pointer was on no monitor.
  std::optional<TPoint> pointer() const { return pointer_; }
  std::optional<TIcon> cursor_picture() const { return cursor_picture_; }
  // Where the cursor's hotspot lies in that picture.
  TPoint cursor_hotspot() const { return cursor_hotspot_; }

  // The monitors as the last grab found them.
  const std::vector<PlacedMonitor>& monitors() const { return monitors_; }

 private:
  QDBusConnection bus_;
  int timeout_ms_;
  MutterScreenCast screen_cast_;
  std::vector<PlacedMonitor> monitors_;
  std::string failure_;
  std::optional<TPoint> pointer_;
  std::optional<TIcon> cursor_picture_;
  TPoint cursor_hotspot_;
};
