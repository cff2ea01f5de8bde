// What the X server holds for this process: the resources and the pixmap bytes of every X
// connection the process has open, through the X-Resource extension (libXRes).
#pragma once

struct XResourceCounts {
  long long resources = 0;     // windows, pixmaps, graphics contexts, cursors, ...
  long long pixmap_bytes = 0;  // the server's memory in those connections' pixmaps
};

// Asked on a connection of its own to $DISPLAY, opened for the whole run (and counted, always the
// same). Ends the process with a message where the server has no X-Resource extension.
XResourceCounts own_x_resources();
