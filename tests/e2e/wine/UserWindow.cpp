// Test fixture for the end-to-end tests under Wine, never shipped: the application a user
// works in while Velmorix runs, and a few questions about the session's windows.
//
// Usage: velmorix_user_window.exe LOG_FILE
//        Shows a document window with a menu bar and takes the focus. Its log gets "ready"
//        once it has the focus, then "menu" whenever its menu is entered (a lone [Alt] does
//        that), "deactivated" whenever it loses the focus, and "print-screen" for every
//        PrintScreen key event anywhere in the session (a low-level keyboard hook).
// Usage: velmorix_user_window.exe --ask TITLE
//        Prints "foreground=<title of the window with the focus>" and, for the window titled
//        TITLE, "visible=0|1 topmost=0|1".
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

const wchar_t* log_path = nullptr;

void log(const char* line) {
  if (FILE* file = _wfopen(log_path, L"a")) {
    std::fprintf(file, "%s %lu\n", line, GetTickCount());
    std::fclose(file);
  }
}

LRESULT CALLBACK keyboard_hook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam)->vkCode == VK_SNAPSHOT) log("print-screen");
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ENTERMENULOOP:
      log("menu");
      break;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) log("deactivated");
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

std::string utf8(const wchar_t* text) {
  char bytes[512] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes - 1, nullptr, nullptr);
  return bytes;
}

int ask(const wchar_t* title) {
  wchar_t foreground[256] = {};
  if (HWND window = GetForegroundWindow()) GetWindowTextW(window, foreground, 256);
  std::printf("foreground=%s\n", utf8(foreground).c_str());
  HWND window = FindWindowW(nullptr, title);
  std::printf("visible=%d topmost=%d\n", window && IsWindowVisible(window) ? 1 : 0,
              window && (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) ? 1 : 0);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wcscmp(argv[1], L"--ask") == 0) return ask(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmorix_user_window.exe LOG_FILE | --ask TITLE\n");
    return 2;
  }
  log_path = argv[1];
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = L"VelmorixUserWindow";
  RegisterClassW(&window_class);
  HMENU menu = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, 1, L"&Open");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
  HWND window = CreateWindowW(L"VelmorixUserWindow", L"document", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 560, 360, 240,
                              nullptr, menu, GetModuleHandleW(nullptr), nullptr);
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_hook, GetModuleHandleW(nullptr), 0);
  if (!window || !hook) return 1;
  SetForegroundWindow(window);
  // Ready once it has the focus.
  MSG message;
  for (int round = 0; round < 200 && GetForegroundWindow() != window; ++round) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(25);
  }
  log(GetForegroundWindow() == window ? "ready" : "no focus");
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  UnhookWindowsHookEx(hook);
  return 0;
}
