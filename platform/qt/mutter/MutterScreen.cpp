#include "platform/qt/mutter/MutterScreen.h"

#include <algorithm>

#include "platform/qt/mutter/PipeWireFrames.h"

MutterScreen::MutterScreen(QDBusConnection bus, int timeout_ms)
    : bus_(bus), timeout_ms_(timeout_ms), screen_cast_(bus, timeout_ms) {}

MutterScreen::Outcome MutterScreen::grab(TBitmap& screen) {
  failure_.clear();
  const std::optional<DisplayFacts> facts = read_display_facts(bus_, timeout_ms_, failure_);
  if (!facts) return Outcome::Missing;
  monitors_ = place_monitors(*facts);
  const TPoint size = whole_size(monitors_);
  if (monitors_.empty() || size.x <= 0 || size.y <= 0) {
    failure_ = "mutter がモニターを一つも示しませんでした。モニターの接続を確かめて下さい。";
    return Outcome::Failed;
  }

  std::vector<std::string> connectors;
  for (const PlacedMonitor& monitor : monitors_) connectors.push_back(monitor.connector);
  std::vector<std::uint32_t> nodes;
  switch (screen_cast_.start(connectors, nodes)) {
    case MutterScreenCast::Outcome::Started:
      break;
    case MutterScreenCast::Outcome::Missing:
      failure_ = screen_cast_.failure();
      return Outcome::Missing;
    case MutterScreenCast::Outcome::Refused:
      failure_ = screen_cast_.failure();
      return Outcome::Refused;
    case MutterScreenCast::Outcome::Silent:
      failure_ = screen_cast_.failure();
      return Outcome::Failed;
  }

  screen.SetSize(size.x, size.y);
  screen.BitsPerPixel = 32;
  // Monitors that leave gaps in the picture: the gaps are black.
  long long covered = 0;
  for (const PlacedMonitor& monitor : monitors_)
    covered += (long long)monitor.physical.Width() * monitor.physical.Height();
  if (covered < (long long)size.x * size.y)
    for (int y = 0; y < size.y; ++y) std::fill_n(screen.ScanLine(y), size.x, 0xFF000000u);

  std::optional<TPoint> pointer;
  std::optional<TIcon> picture;
  TPoint hotspot;
  const bool read = read_stream_frames(
      PipeWireConnection{}, nodes, timeout_ms_,
      [&](std::size_t index, const FrameView& frame, const std::optional<StreamCursor>& cursor) {
        const PlacedMonitor& monitor = monitors_[index];
        if (cursor) {
          pointer = desktop_point(monitor, cursor->position);
          picture = cursor->picture;
          hotspot = cursor->hotspot;
        }
        return copy_frame(frame, screen, monitor.physical.Left, monitor.physical.Top);
      },
      failure_);
  screen_cast_.stop();
  if (!read) return Outcome::Failed;
  pointer_ = pointer;
  cursor_picture_ = picture;
  cursor_hotspot_ = hotspot;
  return Outcome::Grabbed;
}
