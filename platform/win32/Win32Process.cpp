#include "platform/win32/Win32Process.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

// ---- the working folder ---------------------------------------------------------------

std::wstring working_folder_lock_name(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, error), error);
  if (error) canonical = folder;
  // Windows compares file names without regard to case; a backslash may only follow the
  // name's namespace.
  std::wstring path = canonical.wstring();
  CharLowerBuffW(path.data(), DWORD(path.size()));
  std::replace(path.begin(), path.end(), L'\\', L'/');
  while (path.size() > 3 && path.back() == L'/') path.pop_back();
  const std::wstring prefix = L"Local\\Velmorix working folder ";
  if (prefix.size() + path.size() <= MAX_PATH) return prefix + path;
  // A longer path is named by its FNV-1a hash.
  std::uint64_t hash = 14695981039346656037ull;
  for (wchar_t c : path) {
    hash ^= std::uint64_t(c);
    hash *= 1099511628211ull;
  }
  wchar_t digits[17];
  swprintf(digits, 17, L"%016llx", static_cast<unsigned long long>(hash));
  return prefix + digits;
}

WorkingFolderLock::~WorkingFolderLock() { release(); }

void WorkingFolderLock::release() {
  if (!mutex_) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
  mutex_ = nullptr;
}

bool WorkingFolderLock::lock_current_folder(int wait_ms) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return true;  // a folder that cannot be named cannot be claimed either
  release();
  HANDLE mutex = CreateMutexW(nullptr, FALSE, working_folder_lock_name(folder).c_str());
  if (!mutex) return true;
  // An abandoned mutex: the instance that held it ended without letting go (it crashed).
  const DWORD waited = WaitForSingleObject(mutex, DWORD(std::max(wait_ms, 0)));
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    mutex_ = mutex;
    return true;
  }
  CloseHandle(mutex);
  return false;
}

// ---- the restart ----------------------------------------------------------------------

bool start_program(const std::wstring& path) {
  // The command line names the program alone, quoted for the spaces of its path; Windows may
  // write into it.
  std::wstring command_line = L"\"" + path + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION started{};
  // No folder given: the new process works in this one's current folder.
  if (!CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started))
    return false;
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}
