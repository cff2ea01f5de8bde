// The program's entry point, the same on every system: the backend's main() makes its
// Desktop and calls it.
#pragma once

#include "platform/Desktop.h"

int Project1(Desktop& desktop);
