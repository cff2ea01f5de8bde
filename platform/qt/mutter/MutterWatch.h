// The pointer and the screen's pixels between captures on GNOME: one screen cast of every monitor
// with the cursor as metadata, kept open while the program asks, at a low frame rate (mutter
// sends a frame only when the screen changed, and at most this many a second; a pointer that
// moves over an unchanged screen costs a buffer of a few bytes). The last frame of each monitor
// is kept in one picture; pixel reads answer from it.
//
// PipeWire's file descriptor is watched by the program's event loop: buffers are taken as they
// come, between the program's own events.
#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "platform/qt/mutter/MonitorLayout.h"
#include "platform/qt/mutter/MutterScreenCast.h"
#include "platform/qt/mutter/PipeWireFrames.h"
#include "system/Desktop.h"


class MutterWatch {
 public:
  // `frames_per_second`: the most frames mutter sends a second (mutter's least is 1).
  explicit MutterWatch(QDBusConnection bus = QDBusConnection::sessionBus(), int frames_per_second = 1,
                       int timeout_ms = 3000);
  ~MutterWatch();

  // The program asks: the screen cast starts when it is not running (not again within a few
  // seconds after it failed to start).
  void want();
  // Ends the screen cast; the next want() starts it again.
  void stop();
  bool running() const;

  // The pointer in the desktop's coordinates, as the last buffer told; none before the first or
  // while the pointer is hidden.
  std::optional<TPoint> pointer() const { return pointer_; }
  // The colour (0x00BBGGRR) at (x, y) of the last frames, physical pixels; CLR_INVALID outside
  // them and before the first frame.
  TColor pixel(int x, int y) const;
  // How many frames and buffers came so far (for the benchmark).
  long frames() const { return frames_; }
  long buffers() const { return buffers_; }
  // Why the screen cast last failed to start or stopped, in Japanese.
  const std::string& failure() const { return failure_; }

 private:
  void start();
  void take(std::size_t index, const StreamFrame& given);
  void dispatch();

  QDBusConnection bus_;
  int frames_per_second_, timeout_ms_;
  MutterScreenCast screen_cast_;
  std::vector<PlacedMonitor> monitors_;
  std::unique_ptr<PipeWireStreams> streams_;
  std::unique_ptr<QSocketNotifier> notifier_;
  TBitmap screen_;
  std::vector<bool> has_frame_;
  std::optional<TPoint> pointer_;
  long frames_ = 0, buffers_ = 0;
  std::string failure_;
  std::optional<QElapsedTimer> since_failure_;
};
