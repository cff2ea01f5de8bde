// The system's part of save_file (the new file it writes) and what read_regular_file_tail
// reads. Defined in SafeFile_posix.cpp or SafeFile_win32.cpp, tail_to_read in SafeFile.cpp;
// only the files' own sources use them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/SafeFile.h"

// What read_regular_file_tail reads of a file of `file_size` bytes: from `start` on, into a
// tail that is sized to hold it, still to be read.
struct TailToRead {
  std::size_t start;
  FileTail tail;
};
TailToRead tail_to_read(std::size_t file_size, std::size_t limit);

// A file that this process has just created: never an existing path, never through a link.
// It disappears again unless it replaces its target.
class NewFile {
 public:
  // Creates `name`. Something left under that name by an earlier run, or planted there (not a
  // folder), is removed first; if the name is still taken, the file is not open.
  explicit NewFile(const std::string& name);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  bool is_open() const { return handle_ != kNoHandle; }
  // Writes the whole block, in as few calls to the system as it allows.
  bool write(const void* data, std::size_t size);
  // Closes the file and renames it over `target` in one step, replacing a file that is there.
  // False when closing or renaming failed; the new file is removed then.
  bool replace(const std::string& target);

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  bool close();

  std::string name_;
  std::intptr_t handle_ = kNoHandle;  // a file descriptor or a Windows handle
};
