// The Windows desktop's own services: coalesced timer ticks, the end of the loop, screen
// reads in physical pixels, the program's own grab of the screen, the clipboard picture both ways,
// a clipboard held by another program for good or for a moment, the held keys and the
// claimed [Alt] press.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/DibPictures.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Process.h"
#include "support/TestPictures.h"

namespace {

class WindowsDesktop : public ::testing::Test {
 protected:
  Win32Desktop desktop{GetModuleHandleW(nullptr)};
};

TEST_F(WindowsDesktop, TicksMissedDuringASleepComeOnceAndAStoppedTimerNeverTicks) {
  int ticks = 0;
  const int timer = desktop.start_timer(300, [&ticks] { ++ticks; });
  desktop.sleep(1000);  // three intervals and more, with the thread blocked
  desktop.process_pending_events();
  EXPECT_EQ(ticks, 1);

  desktop.stop_timer(timer);
  desktop.sleep(700);
  desktop.process_pending_events();
  EXPECT_EQ(ticks, 1);
}

TEST_F(WindowsDesktop, TheEndAskedForInsideAPendingRoundStillEndsTheMainLoop) {
  bool asked = false, rescued = false;
  desktop.start_timer(10, [&] {
    if (asked) return;
    asked = true;
    desktop.request_quit();
    // The round that runs inside the tick must leave the end to the main loop.
    desktop.process_pending_events();
  });
  // Should the end be lost, this ends the loop instead, so that the test fails rather than hangs.
  desktop.start_timer(5000, [&] {
    rescued = true;
    PostQuitMessage(0);
  });
  desktop.run_event_loop();
  EXPECT_TRUE(asked);
  EXPECT_FALSE(rescued) << "the end never reached the main loop";
  EXPECT_TRUE(desktop.quit_requested());
}

// A window of four known colours, 40 × 30, above everything, at (100, 120) unless placed
// elsewhere. A layered one when asked, as tips, shadows and see-through windows are: a screen
// picture taken without CAPTUREBLT leaves those out.
class ColouredWindow {
 public:
  static constexpr int kLeft = 100, kTop = 120, kWidth = 40, kHeight = 30;
  static TColor expected(int x, int y) {  // client coordinates
    if (y < kHeight / 2) return x < kWidth / 2 ? RGB(250, 20, 30) : RGB(10, 240, 50);
    return x < kWidth / 2 ? RGB(30, 40, 230) : RGB(200, 190, 10);
  }

  explicit ColouredWindow(POINT at = {kLeft, kTop}, bool layered = false) : at_(at) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &ColouredWindow::procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"VelmorixTestColours";
    RegisterClassW(&window_class);
    window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | (layered ? WS_EX_LAYERED : 0), L"VelmorixTestColours",
                              L"", WS_POPUP, at.x, at.y, kWidth, kHeight, nullptr, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
    if (layered) SetLayeredWindowAttributes(window_, 0, 255, LWA_ALPHA);
    ShowWindow(window_, SW_SHOWNA);
    UpdateWindow(window_);
    GdiFlush();
    // Until the X server shows it.
    for (int round = 0; round < 100 && !shown(); ++round) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      Sleep(20);
    }
  }
  ~ColouredWindow() { DestroyWindow(window_); }

 private:
  bool shown() {
    HDC screen = GetDC(nullptr);
    const COLORREF corner = GetPixel(screen, at_.x + kWidth - 1, at_.y + kHeight - 1);
    ReleaseDC(nullptr, screen);
    return corner == expected(kWidth - 1, kHeight - 1);
  }
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_PAINT) return DefWindowProcW(window, message, wparam, lparam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) SetPixel(dc, x, y, COLORREF(expected(x, y)));
    EndPaint(window, &paint);
    return 0;
  }
  POINT at_;
  HWND window_;
};

TEST_F(WindowsDesktop, APixelAndABlockReadTheSameColoursAtScreenCoordinates) {
  ColouredWindow window;
  for (int y = 0; y < ColouredWindow::kHeight; y += 7)
    for (int x = 0; x < ColouredWindow::kWidth; x += 9)
      EXPECT_EQ(desktop.screen_pixel(ColouredWindow::kLeft + x, ColouredWindow::kTop + y), ColouredWindow::expected(x, y))
          << "at " << x << ", " << y;

  // One block across the window's corner, row after row.
  std::vector<TColor> block;
  const int left = ColouredWindow::kLeft + 15, top = ColouredWindow::kTop + 10;
  desktop.screen_block(left, top, 15, 22, block);
  ASSERT_EQ(block.size(), 15u * 22u);
  for (int row = 0; row < 22; ++row)
    for (int column = 0; column < 15; ++column) {
      const int x = left + column - ColouredWindow::kLeft, y = top + row - ColouredWindow::kTop;
      const TColor expected = x < ColouredWindow::kWidth && y < ColouredWindow::kHeight
                                  ? ColouredWindow::expected(x, y)
                                  : desktop.screen_pixel(left + column, top + row);
      EXPECT_EQ(block[std::size_t(row) * 15 + std::size_t(column)], expected) << "at " << column << ", " << row;
    }
}

TEST_F(WindowsDesktop, PointsOffTheScreenReadAsInvalid) {
  const TPoint corner = desktop.screen_origin();
  const int right = corner.x + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  EXPECT_EQ(desktop.screen_pixel(corner.x - 1, corner.y), CLR_INVALID);
  EXPECT_EQ(desktop.screen_pixel(right, corner.y + 5), CLR_INVALID);

  std::vector<TColor> block;
  desktop.screen_block(corner.x - 2, corner.y - 1, 5, 3, block);
  ASSERT_EQ(block.size(), 15u);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 5; ++column) {
      const bool off = column < 2 || row < 1;
      const TColor colour = block[std::size_t(row) * 5 + std::size_t(column)];
      if (off)
        EXPECT_EQ(colour, CLR_INVALID) << column << ", " << row;
      else
        EXPECT_EQ(colour, desktop.screen_pixel(corner.x - 2 + column, corner.y - 1 + row)) << column << ", " << row;
    }
}

TEST_F(WindowsDesktop, ThePictureStoredOnTheClipboardReadsBackTheSame) {
  const TBitmap picture = test_pattern(37, 21);
  ASSERT_TRUE(desktop.set_clipboard_picture(picture, ClipboardPicture::Finished));
  TBitmap back;
  back.Transparent = true;
  ASSERT_TRUE(desktop.clipboard_picture(back));
  EXPECT_EQ(picture_difference(back, picture), "");
  // Kept as a 24-bit DIB that every program pastes; read back with the depth it was stored
  // with, as a screen grab's picture becomes a 32-bit screenshot file.
  EXPECT_EQ(back.BitsPerPixel, 32);
  EXPECT_TRUE(back.Transparent) << "the flag is the caller's";

  // Read again at the same size: into the rows it has, no new memory.
  const std::uint32_t* rows = back.ScanLine(0);
  ASSERT_TRUE(desktop.clipboard_picture(back));
  EXPECT_EQ(back.ScanLine(0), rows);
  EXPECT_EQ(picture_difference(back, picture), "");

  // What other programs find: a device-independent bitmap.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  CloseClipboard();

  TBitmap shallow = test_pattern(8, 8);
  shallow.BitsPerPixel = 24;
  ASSERT_TRUE(desktop.set_clipboard_picture(shallow, ClipboardPicture::Finished));
  ASSERT_TRUE(desktop.clipboard_picture(back));
  EXPECT_EQ(back.BitsPerPixel, 24);

  // Another program's 24-bit DIB on the clipboard since: its own depth.
  ASSERT_TRUE(desktop.set_clipboard_picture(picture, ClipboardPicture::Finished));
  const std::vector<std::uint8_t> dib = dib_from_bitmap(test_pattern(5, 4));
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, dib.size());
  ASSERT_NE(memory, nullptr);
  std::copy(dib.begin(), dib.end(), static_cast<std::uint8_t*>(GlobalLock(memory)));
  GlobalUnlock(memory);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  ASSERT_NE(SetClipboardData(CF_DIB, memory), nullptr);
  CloseClipboard();
  ASSERT_TRUE(desktop.clipboard_picture(back));
  EXPECT_EQ(back.Width(), 5);
  EXPECT_EQ(back.BitsPerPixel, 24);
}

// A capture stores the screen's picture and, seconds later, the finished one. Only the first
// carries the formats that keep it out of clipboard history (Win+V) and the cloud clipboard:
// the history then shows one entry per capture. Both are the picture as stored.
TEST_F(WindowsDesktop, OnlyATransientPictureIsKeptOutOfClipboardHistoryAndTheCloud) {
  struct Mark {
    const wchar_t* format;
    bool dword_zero;  // its data: a DWORD of 0 (else any data)
  };
  const Mark kMarks[] = {{L"ExcludeClipboardContentFromMonitorProcessing", false},
                         {L"CanIncludeInClipboardHistory", true},
                         {L"CanUploadToCloudClipboard", true}};
  struct Case {
    const char* name;
    ClipboardPicture kind;
    bool marked;
  };
  const Case kCases[] = {{"the screen", ClipboardPicture::Transient, true},
                         {"the finished picture", ClipboardPicture::Finished, false}};
  const TBitmap picture = test_pattern(12, 9);
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    ASSERT_TRUE(desktop.set_clipboard_picture(picture, each.kind));
    ASSERT_TRUE(OpenClipboard(nullptr));
    for (const Mark& mark : kMarks) {
      SCOPED_TRACE(std::string(mark.format, mark.format + std::wcslen(mark.format)));
      const UINT format = RegisterClipboardFormatW(mark.format);
      ASSERT_NE(format, 0u);
      EXPECT_EQ(IsClipboardFormatAvailable(format) != FALSE, each.marked);
      if (each.marked && mark.dword_zero) {
        HANDLE data = GetClipboardData(format);
        ASSERT_NE(data, nullptr);
        ASSERT_GE(GlobalSize(data), sizeof(DWORD));
        const auto* value = static_cast<const DWORD*>(GlobalLock(data));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, 0u);
        GlobalUnlock(data);
      }
    }
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    CloseClipboard();
    TBitmap back;
    ASSERT_TRUE(desktop.clipboard_picture(back));
    EXPECT_EQ(picture_difference(back, picture), "");
  }
}

// The check at the start of a capture opens and closes the clipboard: what another program put
// there stays.
TEST_F(WindowsDesktop, OpeningAndClosingTheClipboardKeepsAnotherProgramsText) {
  const char kText[] = "the user's text";
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof kText);
  ASSERT_NE(memory, nullptr);
  std::memcpy(GlobalLock(memory), kText, sizeof kText);
  GlobalUnlock(memory);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  ASSERT_NE(SetClipboardData(CF_TEXT, memory), nullptr);
  CloseClipboard();

  ASSERT_TRUE(desktop.open_clipboard());
  desktop.close_clipboard();

  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_TEXT);
  const char* text = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
  EXPECT_STREQ(text, kText);
  if (text) GlobalUnlock(data);
  CloseClipboard();
}

TEST_F(WindowsDesktop, ABitmapHandleOnTheClipboardIsReadLikeAPrintScreenPicture) {
  // What Windows leaves on print-screen: a CF_BITMAP of the screen.
  const TBitmap picture = test_pattern(40, 25);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 40;
  info.bmiHeader.biHeight = -25;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(handle);
  for (int y = 0; y < 25; ++y)
    std::copy(picture.ScanLine(y), picture.ScanLine(y) + 40, static_cast<std::uint32_t*>(bits) + y * 40);
  ASSERT_TRUE(desktop.open_clipboard());
  EmptyClipboard();
  ASSERT_TRUE(SetClipboardData(CF_BITMAP, handle));
  desktop.close_clipboard();

  TBitmap read(3, 3);  // another size before
  ASSERT_TRUE(desktop.clipboard_picture(read));
  EXPECT_EQ(picture_difference(read, picture), "");

  // An empty clipboard leaves the picture exactly as it was.
  ASSERT_TRUE(desktop.open_clipboard());
  EmptyClipboard();
  desktop.close_clipboard();
  TBitmap kept = read;
  EXPECT_FALSE(desktop.clipboard_picture(kept));
  EXPECT_EQ(picture_difference(kept, read), "");
}

// Another program holds the clipboard open, from its start until it is told to let go or its
// time is up.
class Holder {
 public:
  explicit Holder(DWORD hold_ms = 10000) : hold_ms_(hold_ms) {
    thread_ = CreateThread(nullptr, 0, &Holder::run, this, 0, nullptr);
    WaitForSingleObject(holding_, 10000);
  }
  ~Holder() {
    let_go();
    CloseHandle(thread_);
    CloseHandle(holding_);
    CloseHandle(release_);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  // Lets go now, if it still holds; whether it had the clipboard at all.
  bool let_go() {
    SetEvent(release_);
    WaitForSingleObject(thread_, 10000);
    DWORD opened = 0;
    GetExitCodeThread(thread_, &opened);
    return opened == 1;
  }

 private:
  static DWORD WINAPI run(void* parameter) {
    auto* self = static_cast<Holder*>(parameter);
    const BOOL opened = OpenClipboard(nullptr);
    SetEvent(self->holding_);
    WaitForSingleObject(self->release_, self->hold_ms_);
    if (opened) CloseClipboard();
    return opened ? 1 : 0;
  }
  DWORD hold_ms_;
  HANDLE holding_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread_ = nullptr;
};

TEST_F(WindowsDesktop, AClipboardHeldByAnotherProgramCannotBeOpenedReadOrFilled) {
  {
    Holder holder;
    EXPECT_FALSE(desktop.open_clipboard());
    TBitmap none;
    EXPECT_FALSE(desktop.clipboard_picture(none));
    EXPECT_FALSE(desktop.set_clipboard_picture(test_pattern(4, 4), ClipboardPicture::Finished));
    EXPECT_TRUE(holder.let_go()) << "the other thread could not open the clipboard";
  }
  ASSERT_TRUE(desktop.open_clipboard());
  desktop.close_clipboard();
}

// Clipboard history and clipboard managers open the clipboard for a moment after each change:
// a clipboard that is held that briefly is waited for, by every way in.
TEST_F(WindowsDesktop, AClipboardHeldForAMomentIsWaitedFor) {
  struct Case {
    const char* name;
    std::function<bool()> use;
  };
  const Case kCases[] = {
      {"open it", [&] {
         const bool opened = desktop.open_clipboard();
         if (opened) desktop.close_clipboard();
         return opened;
       }},
      {"store a picture", [&] { return desktop.set_clipboard_picture(test_pattern(6, 5), ClipboardPicture::Finished); }},
      {"read the picture", [&] {
         TBitmap read;
         return desktop.clipboard_picture(read) && picture_difference(read, test_pattern(6, 5)).empty();
       }},
      {"store the screen", [&] {
         TBitmap screen, read;
         return desktop.grab_screen(screen).grabbed && desktop.set_clipboard_picture(screen, ClipboardPicture::Finished) &&
                desktop.clipboard_picture(read) && read.Width() == GetSystemMetrics(SM_CXVIRTUALSCREEN);
       }},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    Holder holder(150);
    EXPECT_TRUE(each.use());
    EXPECT_TRUE(holder.let_go()) << "the other thread could not open the clipboard";
  }
}

// The program's own grab: the whole virtual screen as it shows, windows of other programs and
// layered windows included, without a key, into a bitmap that had another size before.
TEST_F(WindowsDesktop, TheGrabTakesTheWholeScreenItself) {
  ColouredWindow window;
  constexpr POINT kLayeredAt{300, 200};
  ColouredWindow layered(kLayeredAt, true);
  TBitmap screen = test_pattern(3, 3);
  ASSERT_TRUE(desktop.grab_screen(screen).grabbed);
  EXPECT_EQ(screen.BitsPerPixel, 32);
  const RECT bounds = physical_virtual_screen();
  EXPECT_EQ(screen.Width(), GetSystemMetrics(SM_CXVIRTUALSCREEN));  // Wine does not scale
  EXPECT_EQ(screen.Width(), bounds.right - bounds.left);
  EXPECT_EQ(screen.Height(), bounds.bottom - bounds.top);
  const TPoint corner = desktop.screen_origin();
  for (int y = 0; y < ColouredWindow::kHeight; y += 5)
    for (int x = 0; x < ColouredWindow::kWidth; x += 7)
      EXPECT_EQ(screen.Pixel(ColouredWindow::kLeft + x - corner.x, ColouredWindow::kTop + y - corner.y),
                ColouredWindow::expected(x, y))
          << "at " << x << ", " << y;
  EXPECT_EQ(screen.Pixel(kLayeredAt.x + 3 - corner.x, kLayeredAt.y + 3 - corner.y), ColouredWindow::expected(3, 3))
      << "the layered window is missing";
}

// The program is not DPI-aware: on a display scaled to 150 % Windows tells it a virtual screen
// two thirds of the physical one. The screen is read in physical pixels all the same: a
// stand-in for the system's answer says where the physical screen lies.
TEST_F(WindowsDesktop, OnAScaledDisplayTheScreenIsReadAndTakenInPhysicalPixels) {
  const int logical_width = GetSystemMetrics(SM_CXVIRTUALSCREEN), logical_height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  const RECT physical{0, 0, logical_width * 3 / 2, logical_height * 3 / 2};
  Win32Desktop scaled(GetModuleHandleW(nullptr), [physical] { return physical; });

  std::vector<TColor> block;
  scaled.screen_block(logical_width + 10, 40, 2, 1, block);
  ASSERT_EQ(block.size(), 2u);
  EXPECT_NE(block[0], CLR_INVALID) << "beyond the logical width, inside the physical screen";
  scaled.screen_block(physical.right - 1, 40, 2, 1, block);
  EXPECT_NE(block[0], CLR_INVALID);
  EXPECT_EQ(block[1], CLR_INVALID) << "beyond the physical screen";

  TBitmap screen;
  ASSERT_TRUE(scaled.grab_screen(screen).grabbed);
  EXPECT_EQ(screen.Width(), physical.right - physical.left);
  EXPECT_EQ(screen.Height(), physical.bottom - physical.top);
}

// The picture begins at the corner of the physical screen, which the pointer is placed from.
// (Wine reads nothing of a block that reaches beyond its screen, so this corner lies inside.)
TEST_F(WindowsDesktop, TheScreenPictureBeginsAtTheScreensPhysicalCorner) {
  ColouredWindow window;
  const RECT physical{100, 50, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  Win32Desktop shifted(GetModuleHandleW(nullptr), [physical] { return physical; });
  EXPECT_EQ(shifted.screen_origin(), (TPoint{100, 50}));
  TBitmap screen;
  ASSERT_TRUE(shifted.grab_screen(screen).grabbed);
  EXPECT_EQ(screen.Pixel(ColouredWindow::kLeft - 100, ColouredWindow::kTop - 50), ColouredWindow::expected(0, 0));
  EXPECT_EQ(screen.Pixel(ColouredWindow::kLeft - 100 + ColouredWindow::kWidth - 1,
                         ColouredWindow::kTop - 50 + ColouredWindow::kHeight - 1),
            ColouredWindow::expected(ColouredWindow::kWidth - 1, ColouredWindow::kHeight - 1));
}

TEST(HeldKeys, AltCountsAloneOnlyWithoutAnyOtherKeyOfTheKeyboard) {
  struct Case {
    const char* name;
    std::vector<int> down;
    bool alt, others;
  };
  const Case kCases[] = {
      {"nothing", {}, false, false},
      {"left Alt", {VK_MENU, VK_LMENU}, true, false},
      {"right Alt", {VK_MENU, VK_RMENU}, true, false},
      {"Alt and the mouse buttons", {VK_MENU, VK_LMENU, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1}, true, false},
      {"Alt and the key that claims it", {VK_MENU, VK_LMENU, 0xE8}, true, false},
      {"Alt and 半角/全角 that sent no key-up", {VK_MENU, VK_LMENU, 0xF3}, true, false},
      {"Alt and 英数 that sent no key-up", {VK_MENU, VK_LMENU, 0xF0}, true, false},
      {"Alt+Tab", {VK_MENU, VK_LMENU, VK_TAB}, true, true},
      {"Alt+Shift", {VK_MENU, VK_LMENU, VK_SHIFT, VK_LSHIFT}, true, true},
      {"Alt+` (IME on a US keyboard)", {VK_MENU, VK_LMENU, VK_OEM_3}, true, true},
      {"Alt+F4", {VK_MENU, VK_LMENU, VK_F4}, true, true},
      {"AltGr (Ctrl+Alt)", {VK_MENU, VK_RMENU, VK_CONTROL, VK_LCONTROL}, true, true},
      {"Alt+Win", {VK_MENU, VK_LMENU, VK_LWIN}, true, true},
      {"Alt and the last key code", {VK_MENU, VK_LMENU, 0xFE}, true, true},
      {"Tab alone", {VK_TAB}, false, true},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    const HeldKeys held = held_keys_of([&](int key) {
      return std::find(each.down.begin(), each.down.end(), key) != each.down.end();
    });
    EXPECT_EQ(held.alt, each.alt);
    EXPECT_EQ(held.others, each.others);
  }
}

// Sees every key event of the session, the program's own injected ones included, on a thread
// of its own that runs its message loop (a low-level hook is called there).
class KeyWatch {
 public:
  KeyWatch() {
    watching_ = this;
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &KeyWatch::run, this, 0, &thread_id_);
    WaitForSingleObject(ready_, 10000);
  }
  ~KeyWatch() {
    PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, 10000);
    CloseHandle(thread_);
    CloseHandle(ready_);
    watching_ = nullptr;
  }
  // Key and up (true) or down, in order.
  std::vector<std::pair<DWORD, bool>> events() {
    Sleep(200);  // the hook has seen what was sent
    return events_;
  }

 private:
  static DWORD WINAPI run(void* parameter) {
    auto* self = static_cast<KeyWatch*>(parameter);
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, &KeyWatch::hook, GetModuleHandleW(nullptr), 0);
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists
    SetEvent(self->ready_);
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    UnhookWindowsHookEx(hook);
    return 0;
  }
  static LRESULT CALLBACK hook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION && watching_) {
      const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
      watching_->events_.emplace_back(key->vkCode, wparam == WM_KEYUP || wparam == WM_SYSKEYUP);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }
  static inline KeyWatch* watching_ = nullptr;
  HANDLE ready_ = nullptr, thread_ = nullptr;
  DWORD thread_id_ = 0;
  std::vector<std::pair<DWORD, bool>> events_;
};

void send_key(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

TEST_F(WindowsDesktop, AnAltPressIsClaimedWithOneUnassignedKeyAndNothingElse) {
  KeyWatch watch;
  desktop.claim_alt_press();
  const std::vector<std::pair<DWORD, bool>> expected{{0xE8, false}, {0xE8, true}};
  EXPECT_EQ(watch.events(), expected);
}

TEST_F(WindowsDesktop, TheHeldKeysAreTheKeyboardsWhoeverHasTheFocus) {
  send_key(VK_LMENU, false);
  Sleep(100);
  HeldKeys held = desktop.held_keys();
  EXPECT_TRUE(held.alt);
  EXPECT_FALSE(held.others);
  send_key(VK_TAB, false);
  Sleep(100);
  held = desktop.held_keys();
  EXPECT_TRUE(held.alt);
  EXPECT_TRUE(held.others);
  send_key(VK_TAB, true);
  send_key(VK_LMENU, true);
  Sleep(100);
  held = desktop.held_keys();
  EXPECT_FALSE(held.alt);
  EXPECT_FALSE(held.others);
}

TEST(WorkingFolderLock, EverySpellingOfAFolderNamesOneLockAndAnyLengthFits) {
  const std::wstring name = working_folder_lock_name(L"C:\\Users\\Aki\\Captures");
  EXPECT_EQ(working_folder_lock_name(L"c:\\users\\aki\\captures\\"), name);
  EXPECT_EQ(working_folder_lock_name(L"C:\\Users\\Aki\\Other\\..\\Captures\\.\\"), name);
  EXPECT_NE(working_folder_lock_name(L"C:\\Users\\Aki\\Captures2"), name);
  EXPECT_EQ(name.find(L'\\', 6), std::wstring::npos) << "a backslash beyond the namespace";

  const std::wstring deep = L"C:\\" + std::wstring(300, L'a') + L"\\" + std::wstring(300, L'b');
  const std::wstring long_name = working_folder_lock_name(deep);
  EXPECT_LE(long_name.size(), std::size_t(MAX_PATH));
  EXPECT_NE(long_name, working_folder_lock_name(L"C:\\" + std::wstring(300, L'a') + L"\\" + std::wstring(300, L'c')));
}

// Another instance in a folder: a thread of its own (a mutex belongs to the thread that took
// it) that claims the current folder and holds it until it is told to end.
struct OtherInstance {
  HANDLE holding = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool claimed = false;
  HANDLE thread = nullptr;

  OtherInstance() {
    thread = CreateThread(nullptr, 0, &OtherInstance::run, this, 0, nullptr);
    WaitForSingleObject(holding, 10000);
  }
  // Ends without letting go, as a process that is killed.
  ~OtherInstance() {
    SetEvent(end);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    CloseHandle(holding);
    CloseHandle(end);
  }
  static DWORD WINAPI run(void* parameter) {
    auto* self = static_cast<OtherInstance*>(parameter);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, working_folder_lock_name(std::filesystem::current_path()).c_str());
    self->claimed = WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0;
    SetEvent(self->holding);
    WaitForSingleObject(self->end, 10000);
    return 0;
  }
};

TEST_F(WindowsDesktop, AFolderHeldByAnotherInstanceIsRefusedUntilThatOneEnds) {
  const std::filesystem::path previous = std::filesystem::current_path();
  const std::filesystem::path base = std::filesystem::temp_directory_path() / "velmorix-lock-test";
  std::filesystem::create_directories(base / "Held");
  std::filesystem::create_directories(base / "free");

  std::filesystem::current_path(base / "Held");
  {
    OtherInstance other;
    ASSERT_TRUE(other.claimed);
    EXPECT_FALSE(desktop.lock_working_folder(300));
    std::filesystem::current_path(base / "held");  // the same folder, spelled otherwise
    EXPECT_FALSE(desktop.lock_working_folder(0));
    std::filesystem::current_path(base / "free");
    EXPECT_TRUE(desktop.lock_working_folder(0));
    std::filesystem::current_path(base / "Held");
  }
  // The other one ended without letting go: Windows gives the folder to the next.
  EXPECT_TRUE(desktop.lock_working_folder(5000));

  std::filesystem::current_path(previous);
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
}

TEST_F(WindowsDesktop, TheOwnExecutableIsAFullPath) {
  const std::string path = desktop.executable_path();
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), ":\\");
  EXPECT_EQ(path.substr(path.size() - 4), ".exe");
  EXPECT_NE(GetFileAttributesW(wide_from_utf8(path).c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
