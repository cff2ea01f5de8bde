// Win32Desktop: the program's desktop on Windows, on the Win32 API (user32, gdi32, comdlg32,
// shell32), built with mingw-w64 into one static Velmorix.exe.
//
// Checklist of what it implements, in the order of system/Desktop.h:
//  - clock and waits: local time (GetLocalTime), a monotonic clock (GetTickCount64); sleep
//    blocks the thread (Sleep): no tick and no click meanwhile;
//  - timers and the event loop: SetTimer on the backend's own message window; Windows
//    coalesces WM_TIMER by itself: after a blocking sleep at most one tick is pending, and
//    ticks run in every nested loop (boxes, dialogs, menus, moving the window, the capture's
//    one round); GetMessage with the window's keyboard navigation (tab order), a PeekMessage
//    round for the pending events, PostQuitMessage for the end;
//  - pointer: GetCursorPos, in the scaled coordinates Windows gives a program that is not
//    DPI-aware; the last position while another desktop (the lock screen) is shown;
//  - held keys: the global key state (GetAsyncKeyState), which sees them while another
//    application has the focus;
//  - the claimed [Alt] press: an unassigned key (0xE8) pressed and released, so that the
//    [Alt] release opens no menu;
//  - screen reads in physical pixels, inside a per-monitor-aware thread scope: one pixel
//    (GetPixel on the screen), a block with one BitBlt; CLR_INVALID off the screen;
//  - screen origin: the corner of the virtual screen, where the print-screen picture begins
//    when monitors stand left of or above the main one;
//  - capabilities: every poll answered (keys, screen reads); no pushed trigger;
//  - the screen's grab: the program's own grab of the whole virtual screen (one BitBlt with
//    CAPTUREBLT into a DIB section) into the bitmap; no key is sent;
//  - current cursor: GetCursorInfo, DrawIconEx onto a 50 × 100 black picture;
//  - clipboard: opened with a few retries (clipboard history and managers open it right
//    after each change); the picture read as CF_DIB (or CF_BITMAP through GDI) straight into
//    the TBitmap rows (DibPictures); a picture stored, owned by the desktop window, as a
//    24-bit CF_DIB that every program can paste, a transient one with the formats that keep
//    it out of clipboard history and the cloud clipboard;
//  - boxes and dialogs: the message boxes (MessageBoxDialog), ChooseColorW and
//    GetOpenFileNameW with the program's options, modal to the window while it is shown;
//  - icon files: .ico files through LoadImageW, the largest picture, with its alpha or its
//    mask (IconFile, DibPictures);
//  - processes, restart and folder lock (Win32Process): the own executable
//    (GetModuleFileNameW) and starting it anew (CreateProcessW: no parameters, the current
//    folder, no zone check of a downloaded file); one instance per working folder: a named
//    mutex made from the folder's canonical path, held until the process ends (Windows lets
//    go of it then, also after a crash);
//  - the window peer: Win32Window, given the module instance and the font cache; the desktop
//    keeps only the window's handle (keyboard navigation, the boxes' owner and monitor),
//    which the window's on_destroyed clears.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "system/Desktop.h"
#include "platform/win32/FontCache.h"
#include "platform/win32/Win32Process.h"
#include "platform/win32/WindowsApi.h"

// Where the virtual screen lies in physical pixels, whatever the display scaling.
RECT physical_virtual_screen();

// The keys held down, asked key by key: [Alt] (either one), and whether any other key of the
// keyboard is down. Mouse buttons are no keys; neither is the key that claims an [Alt] press,
// nor are the keys that switch the input mode on Japanese keyboards: some of them send no
// key-up, so that they read as held long after they were let go.
HeldKeys held_keys_of(const std::function<bool(int virtual_key)>& is_down);

class Win32Desktop : public Desktop {
 public:
  // screen_bounds: where the virtual screen lies in physical pixels; the system's answer
  // unless a test stands in for a scaled display.
  explicit Win32Desktop(HINSTANCE instance, std::function<RECT()> screen_bounds = physical_virtual_screen);
  ~Win32Desktop() override;
  Win32Desktop(const Win32Desktop&) = delete;
  Win32Desktop& operator=(const Win32Desktop&) = delete;

  LocalDateTime local_time() override;
  void sleep(int milliseconds) override;

  int start_timer(int interval_ms, std::function<void()> on_tick) override;
  void stop_timer(int id) override;
  void run_event_loop() override;
  void process_pending_events() override;
  void request_quit() override;
  bool quit_requested() const override { return quit_; }

  TPoint cursor_position() override;
  HeldKeys held_keys() override;
  void claim_alt_press() override;
  // Windows answers every poll: the keys, the screen.
  DesktopCapabilities capabilities() const override { return {}; }
  // No trigger is pushed on Windows: [Alt] is polled.
  void on_pushed_trigger(std::function<void()>) override {}
  TColor screen_pixel(int x, int y) override;
  void screen_block(int x, int y, int width, int height, std::vector<TColor>& colors) override;
  TPoint screen_origin() override;
  ScreenGrab grab_screen(TBitmap& picture) override;
  std::optional<TIcon> current_cursor() override;

  bool open_clipboard() override;
  void close_clipboard() override;
  bool clipboard_picture(TBitmap& picture) override;
  bool set_clipboard_picture(const TBitmap& picture, ClipboardPicture kind) override;

  int show_message_box(const MessageBoxRequest& request) override;
  std::optional<TColor> choose_color(TColor initial) override;
  std::optional<std::string> choose_open_file(const std::string& filter_name,
                                              const std::string& pattern) override;
  TIcon load_icon_file(const std::string& path) override;

  // The program's own executable, as the module path gives it.
  std::string executable_path();
  void start_new_instance() override;
  bool lock_working_folder(int wait_ms) override;

  std::unique_ptr<WindowPeer> create_window_peer(TForm& form) override;

 private:
  static LRESULT CALLBACK service_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // Translates and dispatches one message, with the main window's keyboard navigation.
  void dispatch(MSG& message);
  // The window that boxes and dialogs belong to: the main window while it is shown.
  HWND dialog_owner() const;

  HINSTANCE instance_;
  std::function<RECT()> screen_bounds_;
  HWND service_window_ = nullptr;  // timers and the clipboard's owner
  // The picture this program stored last, as the clipboard's sequence number knew it then, and
  // its colour depth: the clipboard keeps it as a 24-bit DIB that every program can paste, and
  // read back it has the depth it was stored with (a screen grab's 32 bits).
  DWORD stored_sequence_ = 0;
  int stored_depth_ = 32;
  std::vector<std::function<void()>> timers_;  // by id; a stopped timer keeps an empty slot
  bool quit_ = false;
  TPoint last_cursor_{};
  // All the desktop knows of the main window: its handle, until the native window is gone.
  HWND main_window_ = nullptr;
  FontCache fonts_;  // shared with the window, kept for the whole run
  COLORREF custom_colors_[16] = {};
  WorkingFolderLock folder_lock_;
};
