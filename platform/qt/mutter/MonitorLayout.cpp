#include "platform/qt/mutter/MonitorLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// What a layout mutter can make stays within these: a monitor's scale (mutter's run from 1 to 4),
// its place in the desktop, a mode's side, the whole picture's side. Beyond them the facts are
// not a layout, and their sums would not fit the numbers the picture is placed with.
constexpr double kSmallestScale = 0.25, kLargestScale = 16;
constexpr int kFarthestPlace = 1 << 20;
constexpr int kLargestSide = 1 << 16;

bool can_place(const LogicalMonitorFacts& monitor) {
  return std::isfinite(monitor.scale) && monitor.scale >= kSmallestScale && monitor.scale <= kLargestScale &&
         monitor.x >= -kFarthestPlace && monitor.x <= kFarthestPlace && monitor.y >= -kFarthestPlace &&
         monitor.y <= kFarthestPlace;
}

}  // namespace

std::vector<PlacedMonitor> place_monitors(const DisplayFacts& facts) {
  std::vector<PlacedMonitor> placed;
  for (const LogicalMonitorFacts& monitor : facts.monitors) {
    const auto output = std::find_if(monitor.outputs.begin(), monitor.outputs.end(), [](const auto& output) {
      return output.width > 0 && output.height > 0 && output.width <= kLargestSide && output.height <= kLargestSide;
    });
    if (output == monitor.outputs.end() || !can_place(monitor)) continue;
    // Rotated by 90 or 270 degrees, a mode's width runs down the screen.
    const bool turned = monitor.transform % 2 == 1;
    const int width = turned ? output->height : output->width;
    const int height = turned ? output->width : output->height;
    const double scale = facts.logical_layout ? monitor.scale : 1.0;
    PlacedMonitor place;
    place.connector = output->connector;
    place.coordinate_scale = scale;
    const int left = int(std::lround(monitor.x * scale)), top = int(std::lround(monitor.y * scale));
    place.physical = {left, top, left + width, top + height};
    // A monitor covers at least one point of the desktop, however small its mode.
    place.logical = {monitor.x, monitor.y, monitor.x + int(std::max(1L, std::lround(width / scale))),
                     monitor.y + int(std::max(1L, std::lround(height / scale)))};
    placed.push_back(place);
  }
  if (placed.empty()) return placed;
  // mutter's layout may start anywhere; the picture starts at its top-left corner.
  int left = INT_MAX, top = INT_MAX;
  for (const PlacedMonitor& monitor : placed) {
    left = std::min(left, monitor.physical.Left);
    top = std::min(top, monitor.physical.Top);
  }
  for (PlacedMonitor& monitor : placed)
    monitor.physical = {monitor.physical.Left - left, monitor.physical.Top - top, monitor.physical.Right - left,
                        monitor.physical.Bottom - top};
  // Monitors so far apart that no picture could hold them all: none can be recorded.
  const TPoint size = whole_size(placed);
  if (size.x > kLargestSide || size.y > kLargestSide) placed.clear();
  return placed;
}

TPoint whole_size(const std::vector<PlacedMonitor>& monitors) {
  TPoint size;
  for (const PlacedMonitor& monitor : monitors) {
    size.x = std::max(size.x, monitor.physical.Right);
    size.y = std::max(size.y, monitor.physical.Bottom);
  }
  return size;
}

TPoint desktop_point(const PlacedMonitor& monitor, TPoint in_stream) {
  return {monitor.logical.Left + int(std::floor(in_stream.x / monitor.coordinate_scale)),
          monitor.logical.Top + int(std::floor(in_stream.y / monitor.coordinate_scale))};
}
