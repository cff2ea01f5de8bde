// mutter's monitors as its DisplayConfig reply gives them: the layout mode, and for each logical
// monitor its place (i, i), scale (d), rotation (u) and connectors with their current mode's size
// (i, i), any values D-Bus can carry. The monitors placed lie in the one picture, which starts at
// (0, 0) and holds them all, each with the size of its mode; a point of a monitor's stream lies
// in the desktop where the monitor's logical place says.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "platform/qt/mutter/MonitorLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  DisplayFacts facts;
  facts.logical_layout = input.flag();
  for (int i = input.number<std::uint8_t>() % 7; i > 0; --i) {
    LogicalMonitorFacts monitor;
    monitor.x = input.number<std::int32_t>();
    monitor.y = input.number<std::int32_t>();
    monitor.scale = input.number<double>();
    monitor.transform = input.number<std::uint32_t>();
    for (int j = input.number<std::uint8_t>() % 4; j > 0; --j) {
      LogicalMonitorFacts::Output output;
      output.connector = input.text();
      output.width = input.number<std::int32_t>();
      output.height = input.number<std::int32_t>();
      monitor.outputs.push_back(output);
    }
    facts.monitors.push_back(monitor);
  }

  const std::vector<PlacedMonitor> placed = place_monitors(facts);
  FUZZ_CHECK(placed.size() <= facts.monitors.size());
  if (placed.empty()) return 0;
  const TPoint whole = whole_size(placed);
  int left = INT_MAX, top = INT_MAX;
  for (const PlacedMonitor& monitor : placed) {
    const TRect& at = monitor.physical;
    FUZZ_CHECK(at.Left >= 0 && at.Top >= 0 && at.Right > at.Left && at.Bottom > at.Top);
    FUZZ_CHECK(at.Right <= whole.x && at.Bottom <= whole.y);
    FUZZ_CHECK(monitor.logical.Right > monitor.logical.Left && monitor.logical.Bottom > monitor.logical.Top);
    FUZZ_CHECK(monitor.coordinate_scale > 0);
    left = std::min(left, at.Left);
    top = std::min(top, at.Top);
    // The stream's corners in the desktop: the top-left one where the monitor lies.
    FUZZ_CHECK(desktop_point(monitor, {0, 0}) == (TPoint{monitor.logical.Left, monitor.logical.Top}));
    const TPoint corner = desktop_point(monitor, {at.Right - at.Left - 1, at.Bottom - at.Top - 1});
    FUZZ_CHECK(corner.x >= monitor.logical.Left && corner.y >= monitor.logical.Top);
  }
  FUZZ_CHECK(left == 0 && top == 0);
  return 0;
}
