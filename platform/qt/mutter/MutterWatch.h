// The pointer and the screen's pixels between captures on GNOME: a screen cast of every monitor
// with the cursor as metadata. A running screen cast costs mutter at every change of the screen
// (the lamp's blinking), and each frame a drawing of the whole monitor (tens of milliseconds
// where it draws in software); making one costs mutter more (about a second of a core in the
// headless session with the program's window up). So a screen cast runs only while the pointer
// moves: one is made when the X server saw the pointer move over an X window (the program's own
// among them) and, if asked for, every so often at rest; it goes on while its frames show the
// pointer moving and ends once the pointer rests. Each capture's grab brings the picture and the
// pointer up to date too. While it runs, frames are pulled: the program holds every buffer of
// the stream, and mutter, having none to fill, draws nothing; a buffer is given back at a tick
// after the pointer moved (mutter fills it at its next change, at most once a second). The last
// frame of each monitor is kept in one picture; pixel reads answer from it, also while no
// screen cast runs.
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
#include "platform/qt/mutter/DisplayConfig.h"
#include "platform/qt/mutter/MutterScreenCast.h"
#include "platform/qt/mutter/PipeWireFrames.h"
#include "system/Desktop.h"


class MutterWatch {
 public:
  // `sample_at_rest_every_ms`: how often a screen cast is made for one frame while the pointer
  // rests (what changed under a resting pointer, or a pointer that moved over native windows
  // only, shows this late); 0: never, only when the pointer was seen moving and at the first
  // ask. `frames_per_second`: the most frames mutter sends a second while the pointer moves
  // (mutter's least is 1).
  explicit MutterWatch(QDBusConnection bus = QDBusConnection::sessionBus(), int sample_at_rest_every_ms = 0,
                       int frames_per_second = 1, int timeout_ms = 3000);
  ~MutterWatch();

  // The program asks, once a tick: the screen cast starts when it is not running (not again
  // within a few seconds after it failed to start), or a new frame is asked for when it is due.
  // `moved`: the pointer is known to have moved (the X server saw it).
  void want(bool moved = false);
  // Ends the screen cast; the next want() starts it again.
  void stop();
  bool running() const;  // a screen cast is open

  // A grab's picture and pointer stand for the last frames (newer than the stream's while it
  // does not run).
  void note_grab(const TBitmap& screen, const std::vector<PlacedMonitor>& monitors, std::optional<TPoint> pointer);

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
  int sample_at_rest_every_ms_, frames_per_second_, timeout_ms_;
  MutterScreenCast screen_cast_;
  std::vector<PlacedMonitor> monitors_;
  std::unique_ptr<PipeWireStreams> streams_;
  std::unique_ptr<QSocketNotifier> notifier_;
  TBitmap screen_;
  std::vector<bool> has_frame_;
  std::optional<TPoint> pointer_;
  bool pointer_moved_ = false;   // between the last two buffers
  bool moving_ = false;          // the pointer moved within the last while
  QElapsedTimer since_motion_;   // since the pointer was last seen moving
  QElapsedTimer since_sample_;   // since the last screen cast started
  long frames_at_start_ = 0;
  long frames_ = 0, buffers_ = 0;
  std::string failure_;
  std::optional<QElapsedTimer> since_failure_;
};
