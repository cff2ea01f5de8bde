// A fresh folder under the temporary folder, the current working folder while it lives; the
// folder that was current before comes back after, and the fresh one is removed. Made and
// removed by its extended-length path, so that its files' paths may pass MAX_PATH.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/win32/WindowsApi.h"

class WorkingFolder {
 public:
  explicit WorkingFolder(const std::wstring& name)
      : previous_(std::filesystem::current_path()), path_(temporary_folder() + L"\\" + name) {
    std::error_code ignored;
    std::filesystem::remove_all(L"\\\\?\\" + path_, ignored);
    created_ = CreateDirectoryW((L"\\\\?\\" + path_).c_str(), nullptr) && SetCurrentDirectoryW(path_.c_str());
  }
  ~WorkingFolder() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(L"\\\\?\\" + path_, ignored);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

  // False when the folder could not be made or entered.
  bool created() const { return created_; }
  // Its full path, as GetCurrentDirectoryW gives it.
  const std::wstring& path() const { return path_; }

  // The temporary folder's full path, without a backslash at its end.
  static std::wstring temporary_folder() {
    wchar_t folder[MAX_PATH + 1] = {};
    std::wstring path(folder, GetTempPathW(MAX_PATH + 1, folder));
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
  }

 private:
  std::filesystem::path previous_;
  std::wstring path_;
  bool created_ = false;
};
