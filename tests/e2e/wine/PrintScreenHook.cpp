// Test fixture for the end-to-end tests under Wine, never shipped: it plays Windows' part of
// the print-screen key, which Wine leaves out. A low-level keyboard hook sees the injected
// VK_SNAPSHOT key-down and copies the whole virtual screen onto the clipboard as a bitmap
// (CF_BITMAP), as Windows does.
//
// Usage: velmorix_print_screen.exe LOG_FILE
// The log gets the line "ready" once the hook is in place and "taken" for each picture, each
// with the time (GetTickCount).
#include <windows.h>

#include <cstdio>

namespace {

constexpr UINT kTakePicture = WM_APP + 1;
HWND message_window = nullptr;
const wchar_t* log_path = nullptr;

void log(const char* line) {
  if (FILE* file = _wfopen(log_path, L"a")) {
    std::fprintf(file, "%s %lu\n", line, GetTickCount());
    std::fclose(file);
  }
}

LRESULT CALLBACK keyboard_hook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && (wparam == WM_KEYDOWN || wparam == WM_SYSKEYDOWN) &&
      reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam)->vkCode == VK_SNAPSHOT)
    PostMessageW(message_window, kTakePicture, 0, 0);  // taken once the hook has returned
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

void take_picture() {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP picture = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, picture);
  BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY);
  SelectObject(memory, previous);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (OpenClipboard(message_window)) {
    EmptyClipboard();
    if (!SetClipboardData(CF_BITMAP, picture)) DeleteObject(picture);
    CloseClipboard();
    log("taken");
  } else {
    DeleteObject(picture);
    log("clipboard busy");
  }
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kTakePicture) {
    take_picture();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmorix_print_screen.exe LOG_FILE\n");
    return 2;
  }
  log_path = argv[1];
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"VelmorixPrintScreen";
  RegisterClassW(&window_class);
  message_window = CreateWindowW(L"VelmorixPrintScreen", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_hook, GetModuleHandleW(nullptr), 0);
  if (!message_window || !hook) return 1;
  log("ready");
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  UnhookWindowsHookEx(hook);
  return 0;
}
