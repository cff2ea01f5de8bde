#include "platform/qt/mutter/MonitorLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

std::vector<PlacedMonitor> place_monitors(const DisplayFacts& facts) {
  std::vector<PlacedMonitor> placed;
  for (const LogicalMonitorFacts& monitor : facts.monitors) {
    const auto output = std::find_if(monitor.outputs.begin(), monitor.outputs.end(),
                                     [](const auto& output) { return output.width > 0 && output.height > 0; });
    if (output == monitor.outputs.end() || monitor.scale <= 0) continue;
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
    place.logical = {monitor.x, monitor.y, monitor.x + int(std::lround(width / scale)),
                     monitor.y + int(std::lround(height / scale))};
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
