// Test helper of the Windows backend's tests, never shipped: tells how it was started. It
// writes "started.txt" into its current folder, UTF-8, one line each: the current folder, the
// number of parameters it was given, and the show command of its window (-1 when none was
// given). The file appears whole, by a rename, and the program ends.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string result(std::size_t(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), length, nullptr, nullptr);
  return result;
}

}  // namespace

int wmain(int argc, wchar_t**) {
  std::wstring folder(32768, L'\0');
  folder.resize(GetCurrentDirectoryW(DWORD(folder.size()), folder.data()));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  const int show = startup.dwFlags & STARTF_USESHOWWINDOW ? int(startup.wShowWindow) : -1;

  FILE* report = _wfopen(L"started.part", L"wb");
  if (!report) return 1;
  std::fprintf(report, "%s\n%d\n%d\n", utf8(folder).c_str(), argc - 1, show);
  if (std::fclose(report) != 0) return 1;
  return MoveFileExW(L"started.part", L"started.txt", MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
