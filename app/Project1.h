// The program's entry point, the same on every system: the backend's main() makes its
// Desktop and calls it.
#pragma once

#include "system/Desktop.h"

int Project1(Desktop& desktop);

// What the entry point does before its event loop: the application titled "Velmorix.exe", the
// working folder claimed for this instance (or a box saying that another one runs there, and
// the application asked to end), the screenshots' leftover temporary files removed, and the
// main window created (the start-up sequence runs). Needs a TApplication on `desktop`.
void start_velmorix();
