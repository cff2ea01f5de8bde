// Files of the working directory, opened so that nothing planted under their names (a FIFO,
// a device, a folder, a link) can make the program hang, follow a link it did not expect, or
// write into another file. One header; beside it, the portable part is SafeFile.cpp and the
// system's part SafeFile_posix.cpp or SafeFile_win32.cpp, chosen by the build.
#pragma once

#include <cstddef>
#include <functional>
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

// Saving a whole file as one step: the content is written to a new file beside it, under
// temporary_file_of(name), which then replaces the file in one rename (on Windows, after waiting
// a moment for another program that holds either of them). The temporary file is always created
// new: whatever lies under its name (a leftover, a link, a FIFO) is removed, never opened. A save
// that fails leaves what was under the name as it was, and no temporary file.

// Takes the next block of a file's content; false when it could not be written.
using WriteBlock = std::function<bool(const void* data, std::size_t size)>;

// Saves under `name` what `write_content` hands to the block writer it is given, in blocks of
// any size, so that a big file never has to be whole in memory. `write_content` returns false
// when a block could not be written; nothing is saved then. False when the file was not saved.
bool save_file(const std::string& name, const std::function<bool(const WriteBlock& write_block)>& write_content);

// The temporary name beside `name` under which save_file writes it.
std::string temporary_file_of(const std::string& name);
