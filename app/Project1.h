// The program's entry point, the same on every system: the backend's main() makes its
// Desktop and calls it.
#pragma once

#include "system/Desktop.h"

int Project1(Desktop& desktop);

// Every variable of the program back to its initial value, as at the start of a run: the
// shared state and each file's own. Defined in Startup.cpp.
void reset_program_state();

// What the entry point does before its event loop: the application titled "Velmorix.exe", the
// working folder claimed for this instance (or a box saying that another one runs there, and
// the application asked to end), the screenshots' leftover temporary files removed, and the
// main window created (the start-up sequence runs). Needs a TApplication on `desktop`.
void start_velmorix();
