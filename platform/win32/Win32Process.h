// The Windows program's process: one instance per working folder, and starting a program
// anew (the restart).
#pragma once

#include <filesystem>
#include <string>

#include "platform/win32/WindowsApi.h"

// The name of the mutex that stands for a working folder: the same for every spelling of
// the folder (case, "." and "..", links resolved), at most MAX_PATH characters.
std::wstring working_folder_lock_name(const std::filesystem::path& folder);

// The claim on a working folder: a named mutex made from the folder's canonical path, held
// until this object or the process ends (Windows lets go of it then, also after a crash).
class WorkingFolderLock {
 public:
  WorkingFolderLock() = default;
  ~WorkingFolderLock();
  WorkingFolderLock(const WorkingFolderLock&) = delete;
  WorkingFolderLock& operator=(const WorkingFolderLock&) = delete;

  // Claims the current working folder, letting go of the one held before, and waits up to
  // wait_ms while another instance holds it. True when claimed, and also when the folder or
  // the mutex cannot be had (the program then runs unguarded rather than not at all).
  bool lock_current_folder(int wait_ms);

 private:
  void release();

  HANDLE mutex_ = nullptr;  // the working folder's mutex while this process holds it
};

// Starts the program at `path` (a full path) with no parameters, in the current working
// folder, its window shown normally. Started directly, not through the shell: a program the
// user downloaded starts without the shell's question whether to run a file from the
// Internet, which would stop a restart that nobody is watching. False when it did not start.
bool start_program(const std::wstring& path);
