/*
 * Windows side of the safe file calls. Names arrive as UTF-8, become full paths in the
 * extended-length form and go to the wide system calls. Reading and overwriting open the name
 * first and then ask the open handle what it is, so the answer holds for the very file that is
 * used. A NewFile is created, written, closed and renamed in that order; its handle_ tells whether
 * there is still a file to close and delete.
 */
#include "files/SafeFile.h"

#include <windows.h>

#include <algorithm>

#include "files/ExtendedPath_win32.h"
#include "files/NewFile.h"

namespace {

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  // The byte count is passed in, so the returned length has no terminating null in it and fits the
  // string exactly.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring result(std::size_t(std::max(length, 0)), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), result.data(), length);
  return result;
}

// Another program holds a file of the rename open: a viewer showing the last screenshot, a
// virus scanner or a synced folder's client reading the old or the new file. Windows refuses
// the rename then (access denied while the old file is open, a sharing or lock violation
// while the new one is); such a hold mostly ends within moments.
bool is_held_by_another_program(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

constexpr int kReplaceAttempts = 10;
constexpr DWORD kReplacePause = 100;  // milliseconds between two attempts

bool rename_replacing(const std::wstring& from, const std::wstring& to) {
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    // The tenth failure returns without a pause, so the waiting adds up to at most nine pauses,
    // 900 ms. Any error other than a hold gives up at once.
    if (attempt == kReplaceAttempts || !is_held_by_another_program(GetLastError())) return false;
    Sleep(kReplacePause);
  }
}

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// A file on a disk, not a pipe, a console or another device.
bool is_disk_file(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information) &&
         !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool write_all(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    // WriteFile takes a 32-bit count, so a larger block goes out in pieces of at most 1 GiB.
    const DWORD piece = DWORD(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    // A successful call that wrote nothing counts as failure; otherwise the loop would repeat
    // without end.
    if (!WriteFile(handle, data, piece, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace

std::wstring extended_length_path(const std::wstring& full_path) {
  // These two prefixes must be tested before the shared folder below, because they begin with two
  // backslashes as well.
  const bool has_prefix = full_path.rfind(L"\\\\?\\", 0) == 0 || full_path.rfind(L"\\\\.\\", 0) == 0;
  if (has_prefix) return full_path;
  if (full_path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full_path.substr(2);
  const bool on_a_drive = full_path.size() >= 3 && full_path[1] == L':' && full_path[2] == L'\\';
  return on_a_drive ? L"\\\\?\\" + full_path : full_path;
}

std::wstring extended_length_path_of(const std::string& name) {
  const std::wstring given = wide(name);
  // Without a buffer the call returns the size needed, terminating null included; on success the
  // second call returns the length without it. A second result of `needed` or more means that the
  // path has grown in between, and the given name is used.
  const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return given;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(given.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return given;
  full.resize(length);
  return extended_length_path(full);
}

std::optional<FileTail> read_regular_file_tail(const std::string& name, std::size_t limit) {
  // Sharing reads, writes and deletion lets the file be opened while another program is writing
  // it, and does not block that program's later opens.
  const HANDLE file = CreateFileW(extended_length_path_of(name).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size{};
  if (!is_disk_file(file) || !GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return std::nullopt;
  }
  TailToRead to_read = tail_to_read(std::size_t(std::max<LONGLONG>(size.QuadPart, 0)), limit);
  const std::size_t start = to_read.start;
  FileTail& tail = to_read.tail;
  LARGE_INTEGER offset{};
  offset.QuadPart = LONGLONG(start);
  // With a file of 10 bytes and a limit of 4 the reading begins at offset 6. A failed seek skips
  // the loop and ends in an empty result.
  bool failed = !SetFilePointerEx(file, offset, nullptr, FILE_BEGIN);
  std::size_t got = 0;
  while (!failed && got < tail.bytes.size()) {
    DWORD count = 0;
    const DWORD wanted = DWORD(std::min<std::size_t>(tail.bytes.size() - got, 1u << 30));
    if (!ReadFile(file, tail.bytes.data() + got, wanted, &count, nullptr)) failed = true;
    // No bytes means the end of the file, reached early when it has shrunk since its size was
    // taken; the tail is then cut to what was read.
    if (count == 0) break;
    got += count;
  }
  CloseHandle(file);
  if (failed) return std::nullopt;
  tail.bytes.resize(got);
  return std::move(tail);
}

bool write_regular_file(const std::string& name, const std::string& content) {
  // OPEN_ALWAYS creates a missing file but leaves an existing one's content alone, so nothing is
  // lost before the disk check has passed. SetEndOfFile then cuts at the position of a fresh
  // handle, which is 0.
  const HANDLE file = CreateFileW(extended_length_path_of(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Only a file on a disk is emptied and written.
  bool written = is_disk_file(file) && SetEndOfFile(file) && write_all(file, content.data(), content.size());
  // CloseHandle stands first so that it runs after a failed write too.
  written = CloseHandle(file) && written;
  return written;
}

bool file_exists(const std::string& name) {
  const DWORD attributes = GetFileAttributesW(extended_length_path_of(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool remove_file_entry(const std::string& name) {
  // DeleteFileW removes a link itself, never its target, and never removes a folder.
  return DeleteFileW(extended_length_path_of(name).c_str()) != 0;
}

NewFile::NewFile(const std::string& name) : name_(name) {
  // CREATE_NEW never opens what exists, a link included.
  const std::wstring path = extended_length_path_of(name);
  auto create = [&] {
    // Share mode 0 keeps other opens out until the handle is closed.
    return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE file = create();
  // One retry: if the name is taken again after the removal, the object stays not open.
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS && remove_file_entry(name)) file = create();
  handle_ = file == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<std::intptr_t>(file);
}

NewFile::~NewFile() {
  if (!is_open()) return;
  // The handle shares nothing, deletion included, so it must be closed before the file can be
  // deleted.
  close();
  DeleteFileW(extended_length_path_of(name_).c_str());
}

bool NewFile::write(const void* data, std::size_t size) {
  return is_open() && write_all(as_handle(handle_), static_cast<const char*>(data), size);
}

bool NewFile::close() {
  const HANDLE file = as_handle(handle_);
  // Cleared before closing, whatever the result: after replace the destructor then finds nothing
  // open and does not delete by the name again.
  handle_ = kNoHandle;
  return CloseHandle(file) != 0;
}

bool NewFile::replace(const std::string& target) {
  if (!is_open()) return false;
  const std::wstring path = extended_length_path_of(name_);
  // The new file has to be closed before the rename, since its own handle would block it.
  if (close() && rename_replacing(path, extended_length_path_of(target))) return true;
  DeleteFileW(path.c_str());
  return false;
}
