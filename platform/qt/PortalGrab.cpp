#include "platform/qt/PortalGrab.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/qt/QtImages.h"
#include "platform/qt/mutter/PipeWireFrames.h"
#include "platform/qt/mutter/StreamPixels.h"
#include "platform/qt/portal/PortalMessages.h"
#include "platform/qt/portal/ScreenCastPortal.h"
#include "platform/qt/portal/ScreenshotPortal.h"

namespace {

// How long the streams may take to give their first frames once the portal started them.
constexpr int kFrameTimeoutMs = 5000;

// The user said no, or said nothing: a second question right after it would only annoy.
bool user_turned_down(const std::string& why) {
  return why == portal::kScreenCastDeclinedMessage || why == portal::kScreenCastNoAnswerMessage;
}

// The streams' frames composed by their places in the desktop; false with `failure` when a
// stream gave no usable frame.
bool read_portal_streams(const ScreenCastPortal& cast, TBitmap& screen, std::optional<TPoint>& pointer,
                         std::optional<TIcon>& cursor, std::string& failure) {
  const QList<ScreenCastStream>& streams = cast.streams();
  int left = 0, top = 0, right = 0, bottom = 0;
  for (int i = 0; i < streams.size(); ++i) {
    const ScreenCastStream& stream = streams[i];
    const int stream_right = stream.position.x() + stream.size.width();
    const int stream_bottom = stream.position.y() + stream.size.height();
    left = i == 0 ? stream.position.x() : std::min(left, stream.position.x());
    top = i == 0 ? stream.position.y() : std::min(top, stream.position.y());
    right = i == 0 ? stream_right : std::max(right, stream_right);
    bottom = i == 0 ? stream_bottom : std::max(bottom, stream_bottom);
  }
  if (right <= left || bottom <= top) {
    failure = portal::kScreenCastFailedMessage;
    return false;
  }
  screen.SetSize(right - left, bottom - top);
  screen.BitsPerPixel = 32;
  // Monitors that leave gaps in the picture: the gaps are black.
  for (int y = 0; y < screen.Height(); ++y) std::fill_n(screen.ScanLine(y), screen.Width(), 0xFF000000u);

  std::vector<std::uint32_t> nodes;
  for (const ScreenCastStream& stream : streams) nodes.push_back(stream.node_id);
  // PipeWire takes over the descriptor it is given; the portal object keeps its own.
  const int fd = ::dup(cast.pipewire_fd().fileDescriptor());
  if (fd < 0) {
    failure = portal::kScreenCastFailedMessage;
    return false;
  }
  return read_stream_frames(
      PipeWireConnection{fd}, nodes, kFrameTimeoutMs,
      [&](std::size_t index, const FrameView& frame, const std::optional<StreamCursor>& stream_cursor) {
        const ScreenCastStream& stream = streams[int(index)];
        const int x = stream.position.x() - left, y = stream.position.y() - top;
        if (stream_cursor) {
          pointer = TPoint{x + stream_cursor->position.x, y + stream_cursor->position.y};
          if (stream_cursor->picture) cursor = stream_cursor->picture;
        }
        return copy_frame(frame, screen, x, y);
      },
      failure);
}

}  // namespace

ScreenGrab grab_through_portals(QDBusConnection bus, TBitmap& screen, std::optional<TPoint>& pointer,
                                std::optional<TIcon>& cursor, PortalTimeouts timeouts) {
  pointer.reset();
  cursor.reset();
  std::string cast_failure;
  {
    ScreenCastPortal cast(bus, timeouts);
    if (cast.open()) {
      if (read_portal_streams(cast, screen, pointer, cursor, cast_failure)) return {true, {}};
      pointer.reset();
      cursor.reset();
    } else {
      cast_failure = cast.why();
      if (user_turned_down(cast_failure)) return {false, cast_failure};
    }
  }
  const PortalScreenshot shot = take_portal_screenshot(bus, timeouts);
  if (shot.picture.isNull()) return {false, shot.why.empty() ? cast_failure : shot.why};
  copy_into(shot.picture, screen);
  return {true, {}};
}
