#include "platform/qt/portal/UserConfigFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Makes the folder (and its parents) when missing; the folder itself readable by the user only.
bool make_folder(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
    const std::string parent = folder.substr(0, slash);
    if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool write_all(int fd, const std::string& content) {
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += std::size_t(n);
  }
  return true;
}

}  // namespace

std::string user_config_folder() {
  std::string base = environment("XDG_CONFIG_HOME");
  if (base.empty() || base.front() != '/') {
    const std::string home = environment("HOME");
    if (home.empty() || home.front() != '/') return {};
    base = home + "/.config";
  }
  return base + "/velmorix";
}

bool save_user_config_file(const std::string& file_name, const std::string& content) {
  const std::string folder = user_config_folder();
  if (folder.empty() || !make_folder(folder)) return false;
  const std::string name = folder + "/" + file_name;
  // A new name each time, created new (O_EXCL): nothing planted there is opened.
  const std::string temporary = name + ".new" + std::to_string(std::random_device{}());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = ::fchmod(fd, 0600) == 0 && write_all(fd, content) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), name.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::optional<std::string> read_user_config_file(const std::string& file_name, std::size_t limit) {
  const std::string folder = user_config_folder();
  if (folder.empty()) return std::nullopt;
  const std::string name = folder + "/" + file_name;
  const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::optional<std::string> content;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && std::size_t(status.st_size) <= limit) {
    std::string bytes(std::size_t(status.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += std::size_t(n);
    }
    if (got == bytes.size()) content = std::move(bytes);
  }
  ::close(fd);
  return content;
}

void remove_user_config_file(const std::string& file_name) {
  const std::string folder = user_config_folder();
  if (!folder.empty()) ::unlink((folder + "/" + file_name).c_str());
}

UserConfigFolderRemoval remove_user_config_folder() {
  namespace fs = std::filesystem;
  UserConfigFolderRemoval removal;
  const std::string folder = user_config_folder();
  if (folder.empty()) return removal;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(folder, error);
  if (!fs::exists(status)) return removal;
  removal.existed = true;
  if (fs::is_symlink(status)) {
    removal.link_target = fs::read_symlink(folder, error).string();
  } else if (fs::is_directory(status)) {
    // Entry by entry, to know what it held; remove_all removes the links in it as links.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      entries.push_back(it->path());
    for (const fs::path& entry : entries) removal.names.push_back(entry.filename().string());
    std::sort(removal.names.begin(), removal.names.end());
    if (error) {
      removal.left = folder;
      return removal;
    }
    for (const fs::path& entry : entries) {
      fs::remove_all(entry, error);
      if (error) {
        removal.left = entry.string();
        return removal;
      }
    }
  }
  if (!fs::remove(folder, error) || error) removal.left = folder;
  return removal;
}
