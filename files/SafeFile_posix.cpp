#include "files/SafeFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "files/NewFile.h"

namespace {

// O_NONBLOCK: opening a FIFO never waits for its other end. O_NOCTTY: a terminal planted
// under the name never becomes the program's controlling terminal.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

bool is_regular(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// The descriptor was opened without blocking; regular files ignore that flag anyway, but a
// short write must not be taken for the end.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= std::size_t(written);
  }
  return true;
}

}  // namespace

std::optional<FileTail> read_regular_file_tail(const std::string& name, std::size_t limit) {
  const int fd = ::open(name.c_str(), O_RDONLY | kOpenFlags);
  if (fd < 0) return std::nullopt;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  TailToRead to_read = tail_to_read(std::size_t(std::max<off_t>(status.st_size, 0)), limit);
  const std::size_t start = to_read.start;
  FileTail& tail = to_read.tail;
  std::size_t got = 0;
  bool failed = false;
  // At most `limit` bytes, also when the file grows meanwhile.
  while (got < tail.bytes.size()) {
    const ssize_t count = ::pread(fd, tail.bytes.data() + got, tail.bytes.size() - got, off_t(start + got));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) failed = true;
    if (count <= 0) break;
    got += std::size_t(count);
  }
  ::close(fd);
  if (failed) return std::nullopt;
  tail.bytes.resize(got);  // the file shrank meanwhile
  return std::move(tail);
}

bool write_regular_file(const std::string& name, const std::string& content) {
  // Not truncated on opening: only a regular file is emptied.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | kOpenFlags, 0666);
  if (fd < 0) return false;
  bool written = is_regular(fd) && ::ftruncate(fd, 0) == 0 && write_all(fd, content.data(), content.size());
  written = ::close(fd) == 0 && written;
  return written;
}

bool file_exists(const std::string& name) {
  struct stat status;
  return ::stat(name.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool remove_file_entry(const std::string& name) {
  struct stat status;
  if (::lstat(name.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return false;
  return ::unlink(name.c_str()) == 0;
}

NewFile::NewFile(const std::string& name) : name_(name) {
  // O_EXCL with O_CREAT never opens what exists, a link included; O_NOFOLLOW says so twice.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags;
  int fd = ::open(name.c_str(), flags, 0666);
  if (fd < 0 && errno == EEXIST && remove_file_entry(name)) fd = ::open(name.c_str(), flags, 0666);
  handle_ = fd < 0 ? kNoHandle : fd;
}

NewFile::~NewFile() {
  if (!is_open()) return;
  close();
  ::unlink(name_.c_str());
}

bool NewFile::write(const void* data, std::size_t size) {
  return is_open() && write_all(int(handle_), static_cast<const char*>(data), size);
}

bool NewFile::close() {
  const int fd = int(handle_);
  handle_ = kNoHandle;
  return ::close(fd) == 0;
}

bool NewFile::replace(const std::string& target) {
  if (!is_open()) return false;
  // rename() replaces the target's directory entry: a link there is replaced, not followed.
  if (close() && ::rename(name_.c_str(), target.c_str()) == 0) return true;
  ::unlink(name_.c_str());
  return false;
}
