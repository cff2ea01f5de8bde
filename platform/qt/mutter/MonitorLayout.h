// The monitors of a GNOME session and where each lies, as mutter's DisplayConfig interface tells
// them (DisplayConfig.h asks it): which connectors to record, and where each monitor's frame goes
// in the one picture of the whole screen, in physical pixels. Plain functions on the facts, so
// that every layout mutter may answer can be tried without it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "system/Desktop.h"

// What mutter tells of one logical monitor: its place (logical pixels in mutter's logical layout
// mode, physical ones in its physical mode), its scale and rotation, and the connectors that
// show it (several when mirrored), with the current mode's size of each.
struct LogicalMonitorFacts {
  int x = 0, y = 0;
  double scale = 1.0;
  unsigned transform = 0;  // 0 .. 7: normal, 90, 180, 270, then the same flipped
  struct Output {
    std::string connector;
    int width = 0, height = 0;  // the current mode; 0 when the monitor has none
  };
  std::vector<Output> outputs;
};

struct DisplayFacts {
  bool logical_layout = true;  // mutter's layout mode 1 (logical), else 2 (physical)
  std::vector<LogicalMonitorFacts> monitors;
};

// One monitor to record, placed.
struct PlacedMonitor {
  std::string connector;
  TRect physical;  // in the whole picture, physical pixels
  TRect logical;   // in the desktop's coordinates (the pointer's)
  // Stream pixels per desktop coordinate: the monitor's scale in the logical layout, else 1.
  double coordinate_scale = 1.0;
};

// The monitors to record: one connector per logical monitor (a mirror shows the same), placed so
// that the whole picture starts at (0, 0). Logical positions are multiplied by their monitor's
// scale, which lays out monitors of one scale exactly.
std::vector<PlacedMonitor> place_monitors(const DisplayFacts& facts);

// The size of the picture that holds all of them.
TPoint whole_size(const std::vector<PlacedMonitor>& monitors);

// A point in a monitor's stream (its pixels) in the desktop's coordinates.
TPoint desktop_point(const PlacedMonitor& monitor, TPoint in_stream);
