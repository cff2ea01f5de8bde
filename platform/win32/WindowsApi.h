// The Win32 API for the backend's own files: <windows.h> and the few other system headers,
// without the macros whose names the program's headers use for the same values (the colour
// helpers, CLR_INVALID, the system commands, DeleteFile, the font character sets). Include it
// in place of <windows.h>.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <uxtheme.h>
#include <vssym32.h>

#undef RGB
#undef GetRValue
#undef GetGValue
#undef GetBValue
#undef CLR_INVALID
#undef DeleteFile
#undef ANSI_CHARSET
#undef SHIFTJIS_CHARSET
#undef WM_SYSCOMMAND
#undef SC_CLOSE
#undef SC_MINIMIZE
#undef SC_MOVE
#undef SC_SIZE
#undef SC_KEYMENU

#include <string>

// The program speaks UTF-8; the wide Win32 calls take UTF-16.
inline std::wstring wide_from_utf8(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(std::size_t(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
  return wide;
}

inline std::string utf8_from_wide(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(std::size_t(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), length, nullptr, nullptr);
  return text;
}

// The program's text for the controls and DrawText, which break lines at "\r\n": each "\n"
// becomes "\r\n".
inline std::wstring wide_from_utf8_with_crlf(const std::string& text) {
  std::wstring wide = wide_from_utf8(text), result;
  for (wchar_t c : wide) {
    if (c == L'\n') result += L'\r';
    result += c;
  }
  return result;
}
