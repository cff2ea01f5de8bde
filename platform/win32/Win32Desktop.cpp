#include "platform/win32/Win32Desktop.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/win32/DibPictures.h"
#include "platform/win32/DibSection.h"
#include "graphics/IconFile.h"
#include "platform/win32/MessageBoxDialog.h"
#include "platform/win32/Win32Window.h"

namespace {

const wchar_t* const kServiceClass = L"VelmorixServices";

// The cursor is drawn onto a black picture of this size, as large as any cursor Windows shows.
constexpr int kCursorPictureWidth = 50;
constexpr int kCursorPictureHeight = 100;

// The unassigned virtual key that claims an [Alt] press.
constexpr int kAltClaimKey = 0xE8;

// Clipboard history, remote desktops and clipboard managers open the clipboard right after
// every change: only a clipboard that stays closed for a while counts as held.
constexpr int kClipboardAttempts = 10;
constexpr int kClipboardRetryMs = 50;

bool open_clipboard_patiently(HWND owner) {
  for (int attempt = 1;; ++attempt) {
    if (OpenClipboard(owner)) return true;
    if (attempt == kClipboardAttempts) return false;
    Sleep(kClipboardRetryMs);
  }
}

// Stores a DWORD in a registered format on the open clipboard.
void put_clipboard_dword(const wchar_t* format_name, DWORD value) {
  const UINT format = RegisterClipboardFormatW(format_name);
  if (format == 0) return;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof value);
  if (!memory) return;
  if (void* target = GlobalLock(memory)) {
    *static_cast<DWORD*>(target) = value;
    GlobalUnlock(memory);
  }
  if (!SetClipboardData(format, memory)) GlobalFree(memory);  // the clipboard owns it only once stored
}

// Clipboard history (Win+V) and the cloud clipboard leave out what carries these formats
// (Windows 10 1809 and later; earlier Windows and other programs ignore them). The first
// keeps the entry from every clipboard monitor of Windows; the two others say the same to the
// history and the cloud one by one, for Windows versions that read only them.
void mark_transient_on_open_clipboard() {
  put_clipboard_dword(L"ExcludeClipboardContentFromMonitorProcessing", 0);
  put_clipboard_dword(L"CanIncludeInClipboardHistory", 0);
  put_clipboard_dword(L"CanUploadToCloudClipboard", 0);
}

// This program is not DPI-aware, so on a scaled display Windows answers its questions about
// the screen in scaled, logical units, while the screen's pictures have physical pixels. While
// a PhysicalPixels lives, this thread is per-monitor aware and gets physical answers. The
// switch exists from Windows 10 (1607) on; it is looked up, not linked.
class PhysicalPixels {
 public:
  PhysicalPixels() {
    using Switch = HANDLE(WINAPI*)(HANDLE);
    static const auto switch_context = reinterpret_cast<Switch>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    if (!switch_context) return;
    switch_ = switch_context;
    const auto kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(-4), kPerMonitorAware = reinterpret_cast<HANDLE>(-3);
    previous_ = switch_(kPerMonitorAwareV2);
    if (!previous_) previous_ = switch_(kPerMonitorAware);  // Windows 10 before 1703
  }
  ~PhysicalPixels() {
    if (previous_) switch_(previous_);
  }
  PhysicalPixels(const PhysicalPixels&) = delete;
  PhysicalPixels& operator=(const PhysicalPixels&) = delete;

  bool switched() const { return previous_ != nullptr; }

 private:
  HANDLE(WINAPI* switch_)(HANDLE) = nullptr;
  HANDLE previous_ = nullptr;
};

std::vector<std::uint8_t> read_file_bytes(const std::string& path) {
  std::ifstream file(std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())), std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

RECT physical_virtual_screen() {
  PhysicalPixels physical;
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  RECT screen{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  if (physical.switched()) return screen;
  // Without the switch, the main monitor's physical size against its logical one gives the scale.
  ScreenDc dc;
  const int logical_width = GetDeviceCaps(dc.get(), HORZRES), logical_height = GetDeviceCaps(dc.get(), VERTRES);
  if (logical_width <= 0 || logical_height <= 0) return screen;
  const auto scaled = [](LONG value, int physical, int logical) { return LONG(std::int64_t(value) * physical / logical); };
  const int physical_width = GetDeviceCaps(dc.get(), DESKTOPHORZRES), physical_height = GetDeviceCaps(dc.get(), DESKTOPVERTRES);
  return {scaled(screen.left, physical_width, logical_width), scaled(screen.top, physical_height, logical_height),
          scaled(screen.right, physical_width, logical_width), scaled(screen.bottom, physical_height, logical_height)};
}

HeldKeys held_keys_of(const std::function<bool(int virtual_key)>& is_down) {
  HeldKeys held;
  for (int key = 1; key < 0xFF; ++key) {
    switch (key) {
      case VK_LBUTTON: case VK_RBUTTON: case VK_MBUTTON: case VK_XBUTTON1: case VK_XBUTTON2:
      case kAltClaimKey:
      // The input-mode keys of Japanese keyboards: 英数 (with and without [Shift]), かな,
      // the IME's own keys, カタカナ/ひらがな, 半角/全角.
      case VK_CAPITAL: case VK_KANA: case 0x16: case 0x17: case 0x18: case VK_KANJI: case 0x1A:
      case 0xF0: case 0xF1: case 0xF2: case 0xF3: case 0xF4: case 0xF5:
        continue;
      default:
        break;
    }
    if (!is_down(key)) continue;
    if (key == VK_MENU || key == VK_LMENU || key == VK_RMENU)
      held.alt = true;
    else
      held.others = true;
  }
  return held;
}

Win32Desktop::Win32Desktop(HINSTANCE instance, std::function<RECT()> screen_bounds)
    : instance_(instance), screen_bounds_(std::move(screen_bounds)) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  WNDCLASSEXW service_class{};
  service_class.cbSize = sizeof service_class;
  service_class.lpfnWndProc = &Win32Desktop::service_procedure;
  service_class.hInstance = instance_;
  service_class.lpszClassName = kServiceClass;
  RegisterClassExW(&service_class);
  service_window_ = CreateWindowExW(0, kServiceClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_, this);
  if (!service_window_) throw std::runtime_error("cannot create the message window");
  SetWindowLongPtrW(service_window_, GWLP_USERDATA, LONG_PTR(this));
}

Win32Desktop::~Win32Desktop() {
  for (std::size_t id = 0; id < timers_.size(); ++id) KillTimer(service_window_, id + 1);
  if (service_window_) DestroyWindow(service_window_);
}

LRESULT CALLBACK Win32Desktop::service_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* desktop = reinterpret_cast<Win32Desktop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_TIMER && desktop) {
    const std::size_t index = std::size_t(wparam) - 1;
    if (index < desktop->timers_.size() && desktop->timers_[index]) {
      // A copy: the tick may stop this timer or start another one, which may move the slots.
      const std::function<void()> on_tick = desktop->timers_[index];
      try {
        on_tick();
      } catch (...) {
        // The tick's own dispatch shows the program's exceptions; nothing may cross Windows' frames.
      }
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LocalDateTime Win32Desktop::local_time() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Windows counts the week from Sunday = 0; the program from Sunday = 1.
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, now.wDayOfWeek + 1};
}


void Win32Desktop::sleep(int milliseconds) {
  if (milliseconds > 0) Sleep(DWORD(milliseconds));
}

int Win32Desktop::start_timer(int interval_ms, std::function<void()> on_tick) {
  timers_.push_back(std::move(on_tick));
  const UINT_PTR id = timers_.size();  // ids start at 1
  SetTimer(service_window_, id, UINT(std::max(interval_ms, 1)), nullptr);
  return int(id) - 1;
}

void Win32Desktop::stop_timer(int id) {
  if (id < 0 || std::size_t(id) >= timers_.size()) return;
  KillTimer(service_window_, UINT_PTR(id) + 1);
  timers_[std::size_t(id)] = nullptr;
}

void Win32Desktop::dispatch(MSG& message) {
  // The window's own keyboard navigation: [Tab] through the controls in their tab order.
  if (main_window_ && IsDialogMessageW(main_window_, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void Win32Desktop::run_event_loop() {
  if (quit_) return;  // the end was asked for before the loop began
  MSG message;
  // Until WM_QUIT: the end asked for anywhere, nested rounds included, arrives here.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) dispatch(message);
  quit_ = true;
}

void Win32Desktop::process_pending_events() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The end was asked for: it is the main loop's to see.
      PostQuitMessage(int(message.wParam));
      return;
    }
    dispatch(message);
  }
}

void Win32Desktop::request_quit() {
  if (!quit_) PostQuitMessage(0);
  quit_ = true;
}

TPoint Win32Desktop::cursor_position() {
  POINT point{};
  // It fails while another desktop is shown (the lock screen): the last position stands.
  if (GetCursorPos(&point)) last_cursor_ = {point.x, point.y};
  return last_cursor_;
}

HeldKeys Win32Desktop::held_keys() {
  return held_keys_of([](int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; });
}

void Win32Desktop::claim_alt_press() {
  // Another key pressed while [Alt] is down makes its release the end of a shortcut, not a
  // lone [Alt] that enters the menu of the application the user works in. This key means
  // nothing to any application.
  INPUT keys[2]{};
  for (INPUT& key : keys) {
    key.type = INPUT_KEYBOARD;
    key.ki.wVk = kAltClaimKey;
  }
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
}

TColor Win32Desktop::screen_pixel(int x, int y) {
  PhysicalPixels physical;
  ScreenDc screen;
  if (!screen.get()) return CLR_INVALID;
  return TColor(GetPixel(screen.get(), x, y));
}

void Win32Desktop::screen_block(int x, int y, int width, int height, std::vector<TColor>& colors) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  colors.assign(std::size_t(width) * std::size_t(height), CLR_INVALID);
  if (colors.empty()) return;
  const RECT on_screen = screen_bounds_();
  PhysicalPixels physical;
  ScreenDc screen;
  DibSection canvas(width, height);
  if (!screen.get() || !canvas.valid()) return;
  if (!BitBlt(canvas.dc(), 0, 0, width, height, screen.get(), x, y, SRCCOPY)) return;
  GdiFlush();
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) {
      const POINT point{x + column, y + row};
      if (!PtInRect(&on_screen, point)) continue;
      const std::size_t index = std::size_t(row) * std::size_t(width) + std::size_t(column);
      colors[index] = color_from_pixel(canvas.words()[index]);
    }
}

TPoint Win32Desktop::screen_origin() {
  const RECT screen = screen_bounds_();
  return {screen.left, screen.top};
}

// The picture the print-screen key gives, taken here rather than by pressing the key: a pressed
// key opens the snipping tool on Windows 11 (its default since 2023) or another screenshot
// tool that took the key, is dropped while an elevated window is in front, and with [Alt]
// still held copies only the active window.
ScreenGrab Win32Desktop::grab_screen(TBitmap& picture) {
  const RECT screen = screen_bounds_();
  const int width = screen.right - screen.left, height = screen.bottom - screen.top;
  if (width <= 0 || height <= 0) return {};
  PhysicalPixels physical;
  ScreenDc screen_dc;
  DibSection grabbed(width, height);
  if (!screen_dc.get() || !grabbed.valid()) return {};  // the capture reports that no picture came
  // CAPTUREBLT: layered windows (tips, menus with shadows, see-through windows) as they show.
  if (!BitBlt(grabbed.dc(), 0, 0, width, height, screen_dc.get(), screen.left, screen.top, SRCCOPY | CAPTUREBLT))
    return {};
  GdiFlush();
  picture.SetSize(width, height);
  picture.BitsPerPixel = 32;
  // The section's rows are laid out as the bitmap's; the screen leaves the top byte undefined.
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* from = grabbed.words() + std::size_t(y) * std::size_t(width);
    std::uint32_t* to = picture.ScanLine(y);
    for (int x = 0; x < width; ++x) to[x] = from[x] | 0xFF000000u;
  }
  return {true, {}};
}

std::optional<TIcon> Win32Desktop::current_cursor() {
  CURSORINFO cursor{};
  cursor.cbSize = sizeof cursor;  // 24 in a 64-bit program
  if (!GetCursorInfo(&cursor) || !(cursor.flags & CURSOR_SHOWING) || !cursor.hCursor) return std::nullopt;
  DibSection canvas(kCursorPictureWidth, kCursorPictureHeight);
  if (!canvas.valid()) return std::nullopt;
  // Drawn as DrawIcon draws it: at the system's icon size, onto black, its top-left corner
  // at (0, 0) (no hotspot), inverting parts inverted against the black.
  DrawIconEx(canvas.dc(), 0, 0, cursor.hCursor, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
  GdiFlush();
  TIcon picture(kCursorPictureWidth, kCursorPictureHeight);
  for (int y = 0; y < kCursorPictureHeight; ++y)
    for (int x = 0; x < kCursorPictureWidth; ++x)
      picture.SetArgb(x, y, 0xFF000000u | (canvas.words()[std::size_t(y) * kCursorPictureWidth + std::size_t(x)] & 0xFFFFFF));
  return picture;
}

// Opened with the desktop window as owner: a picture stored makes that window the clipboard's
// owner, so that another program that empties it while this thread sleeps in the capture tells
// the desktop window and does not wait for this blocked thread. Opening changes nothing on it.
bool Win32Desktop::open_clipboard() { return open_clipboard_patiently(GetDesktopWindow()); }

void Win32Desktop::close_clipboard() { CloseClipboard(); }

bool Win32Desktop::clipboard_picture(TBitmap& picture) {
  if (!open_clipboard_patiently(service_window_)) return false;
  bool read = false;
  if (HANDLE data = GetClipboardData(CF_DIB)) {
    if (const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(data))) {
      const std::size_t size = GlobalSize(data);
      read = read_dib(bytes, size, picture) || read_compressed_dib(bytes, size, picture);
      GlobalUnlock(data);
    }
  }
  if (!read)
    if (HANDLE handle = GetClipboardData(CF_BITMAP)) read = read_bitmap_handle(static_cast<HBITMAP>(handle), picture);
  CloseClipboard();
  if (read && stored_sequence_ != 0 && GetClipboardSequenceNumber() == stored_sequence_)
    picture.BitsPerPixel = stored_depth_;
  return read;
}

// Owned by the desktop window: this thread sleeps after storing the screen and after the
// composite, and another program that empties the clipboard then tells the desktop window
// instead of waiting for this blocked thread.
bool Win32Desktop::set_clipboard_picture(const TBitmap& picture, ClipboardPicture kind) {
  const std::vector<std::uint8_t> dib = dib_from_bitmap(picture);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, dib.size());
  if (!memory) return false;
  if (void* target = GlobalLock(memory)) {
    std::copy(dib.begin(), dib.end(), static_cast<std::uint8_t*>(target));
    GlobalUnlock(memory);
  }
  if (!open_clipboard()) {
    GlobalFree(memory);
    return false;
  }
  EmptyClipboard();
  const bool stored = SetClipboardData(CF_DIB, memory) != nullptr;
  if (!stored) GlobalFree(memory);  // the clipboard owns it only once stored
  if (stored && kind == ClipboardPicture::Transient) mark_transient_on_open_clipboard();
  CloseClipboard();
  stored_sequence_ = stored ? GetClipboardSequenceNumber() : 0;
  stored_depth_ = picture.BitsPerPixel;
  return stored;
}

HWND Win32Desktop::dialog_owner() const {
  return main_window_ && IsWindowVisible(main_window_) ? main_window_ : nullptr;
}

int Win32Desktop::show_message_box(const MessageBoxRequest& request) {
  // The boxes speak Japanese in the window's font, whatever the language of Windows, and
  // stand on the main window's monitor, also while the window is hidden.
  return run_message_box(dialog_owner(), main_window_, request, fonts_.font(TFont{}));
}

std::optional<TColor> Win32Desktop::choose_color(TColor initial) {
  CHOOSECOLORW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = dialog_owner();
  dialog.rgbResult = COLORREF(ColorToRGB(initial));
  dialog.lpCustColors = custom_colors_;
  // The program's colour dialog: opened with the custom colours shown (the button that would
  // show them disabled), a help button, solid colours, any colour.
  dialog.Flags = CC_RGBINIT | CC_FULLOPEN | CC_PREVENTFULLOPEN | CC_SHOWHELP | CC_SOLIDCOLOR | CC_ANYCOLOR;
  if (!ChooseColorW(&dialog)) return std::nullopt;
  return TColor(dialog.rgbResult & 0xFFFFFF);
}

std::optional<std::string> Win32Desktop::choose_open_file(const std::string& filter_name, const std::string& pattern) {
  // "name\0pattern\0\0", as the dialog reads its filter.
  std::wstring filter = wide_from_utf8(filter_name);
  filter += L'\0';
  filter += wide_from_utf8(pattern);
  filter += L'\0';
  std::wstring file(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = dialog_owner();
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = DWORD(file.size());
  // The program's file dialog: the read-only box hidden, a help button, resizable; the file
  // need not exist.
  dialog.Flags = OFN_EXPLORER | OFN_READONLY | OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLESIZING;
  // Browsing may move the current directory; the program's files live in the one it started
  // in, so that one is put back.
  std::wstring directory(MAX_PATH * 4, L'\0');
  const DWORD length = GetCurrentDirectoryW(DWORD(directory.size()), directory.data());
  directory.resize(length < directory.size() ? length : 0);
  const BOOL chosen = GetOpenFileNameW(&dialog);
  if (!directory.empty()) SetCurrentDirectoryW(directory.c_str());
  if (!chosen) return std::nullopt;
  return utf8_from_wide(file.c_str());
}

TIcon Win32Desktop::load_icon_file(const std::string& path) {
  const std::string failure = "アイコンを読み込めません: " + path;
  // An .ico file holds several pictures of one icon; the largest is the icon's own size.
  const std::vector<IconFileEntry> entries = icon_file_directory(read_file_bytes(path));
  const int largest = largest_icon_entry(entries);
  if (largest < 0) throw std::runtime_error(failure);
  const IconFileEntry& entry = entries[std::size_t(largest)];
  auto* handle = static_cast<HICON>(LoadImageW(nullptr, wide_from_utf8(path).c_str(), IMAGE_ICON, entry.width,
                                               entry.height, LR_LOADFROMFILE));
  if (!handle) throw std::runtime_error(failure);
  std::optional<TIcon> icon = icon_from_handle(handle);
  DestroyIcon(handle);
  if (!icon) throw std::runtime_error(failure);
  return std::move(*icon);
}

std::string Win32Desktop::executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return utf8_from_wide(path);
    }
    path.resize(path.size() * 2);
  }
}

void Win32Desktop::start_new_instance() { start_program(wide_from_utf8(executable_path())); }

bool Win32Desktop::lock_working_folder(int wait_ms) { return folder_lock_.lock_current_folder(wait_ms); }

std::unique_ptr<WindowPeer> Win32Desktop::create_window_peer(TForm& form) {
  auto window = std::make_unique<Win32Window>(instance_, fonts_, form, [this] { main_window_ = nullptr; });
  main_window_ = window->handle();
  return window;
}
