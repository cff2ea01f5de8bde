// Files of the working directory, opened so that nothing planted under their names (a FIFO,
// a device, a folder, a link) can make the program hang, follow a link it did not expect, or
// write into another file. One header; the system's part is SafeFile_posix.cpp or
// SafeFile_win32.cpp beside it, chosen by the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The end of a regular file: its last `limit` bytes, or all of it when it is shorter.
struct FileTail {
  std::string bytes;
  bool whole_file = true;  // false when the file holds more before `bytes`
};

// Reads the end of a regular file (a link to one is followed) without ever waiting for a
// writer. None when the name is anything else (a FIFO, a device, a folder) or cannot be read.
std::optional<FileTail> read_regular_file_tail(const std::string& name, std::size_t limit);

// Writes `content` as the whole file: a regular file is created when missing and emptied
// otherwise (a link to one is followed). False, with nothing written, when the name is
// anything else or cannot be opened; it never waits for a reader.
bool write_regular_file(const std::string& name, const std::string& content);

// True when something other than a folder is there under the name (a link to a folder counts
// as a folder).
bool file_exists(const std::string& name);

// Removes the name itself: a file, a link (never what it points to), a FIFO; never a folder.
// False when there was nothing to remove or it could not be removed.
bool remove_file_entry(const std::string& name);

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
