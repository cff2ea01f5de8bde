// Starting a program directly, as the restart starts the program's own file.
#pragma once

#include <string>

#include "platform/win32/WindowsApi.h"

// Starts the program at `path` (a full path) with no parameters, in the current working
// folder, its window shown normally. Started directly, not through the shell: a program the
// user downloaded starts without the shell's question whether to run a file from the
// Internet, which would stop a restart that nobody is watching. False when it did not start.
bool start_program(const std::wstring& path);
