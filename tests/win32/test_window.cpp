// The program's window as the Windows backend builds it: frame, title, place, topmost, the
// native controls at their bounds in tab order, radio buttons that leave the checking to the
// form, the painted look, and the outer size the program sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "app/Project1.h"
#include "cursors/AlternateCursors.h"
#include "forms/Painting.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Window.h"
#include "window/SharedState.h"
#include "window/Unit1.h"

namespace {

class ProgramWindow : public ::testing::Test {
 protected:
  ProgramWindow() {
    previous_ = std::filesystem::current_path();
    std::random_device random;
    directory_ = std::filesystem::temp_directory_path() / ("velmorix-window-" + std::to_string(random()));
    std::filesystem::create_directories(directory_);
    std::filesystem::current_path(directory_);
    reset_program_state();
    application_ = std::make_unique<TApplication>(desktop_);
    start_velmorix();
    window_ = dynamic_cast<Win32Window&>(Form1->peer()).handle();
    UpdateWindow(window_);
    pump();
  }
  ~ProgramWindow() override {
    application_.reset();
    Form1 = nullptr;
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  // Handles what is queued (paints, clicks) and gives the X server the time to show it.
  static void pump() {
    for (int round = 0; round < 5; ++round) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      GdiFlush();
      Sleep(40);
    }
  }

  // Runs the main loop; false when it had to be ended after 5 s because the program did not
  // end it (so that the test fails rather than hangs).
  bool main_loop_ends_by_itself() {
    bool rescued = false;
    desktop_.start_timer(5000, [&rescued] {
      rescued = true;
      PostQuitMessage(0);
    });
    desktop_.run_event_loop();
    return !rescued;
  }

  // The native child whose place and caption are the control's.
  HWND native_of(const TControl& control) {
    struct Search {
      HWND parent;
      RECT bounds;
      std::wstring caption;
      HWND found = nullptr;
    } search{window_, {control.Left, control.Top, control.Left + control.Width, control.Top + control.Height},
             wide_from_utf8(control.Caption())};
    for (wchar_t& c : search.caption)
      if (c == L'\n') c = L'\r';  // compared without the line feeds below
    EnumChildWindows(
        window_,
        [](HWND child, LPARAM parameter) {
          auto* search = reinterpret_cast<Search*>(parameter);
          RECT rect;
          GetWindowRect(child, &rect);
          MapWindowPoints(nullptr, search->parent, reinterpret_cast<POINT*>(&rect), 2);
          wchar_t text[256] = {};
          GetWindowTextW(child, text, 256);
          std::wstring caption = text;
          caption.erase(std::remove(caption.begin(), caption.end(), L'\n'), caption.end());
          if (EqualRect(&rect, &search->bounds) && caption == search->caption) search->found = child;
          return search->found ? FALSE : TRUE;
        },
        LPARAM(&search));
    return search.found;
  }

  TColor on_screen(int client_x, int client_y) {
    POINT point{client_x, client_y};
    ClientToScreen(window_, &point);
    return desktop_.screen_pixel(point.x, point.y);
  }

  Win32Desktop desktop_{GetModuleHandleW(nullptr)};
  std::unique_ptr<TApplication> application_;
  HWND window_ = nullptr;

 private:
  std::filesystem::path previous_, directory_;
};

// After a capture the window comes back without the focus, so that the user's paste goes to
// the application the user works in; shown the plain way, as at the start, it takes it.
TEST_F(ProgramWindow, ShownAgainWithoutActivationItLeavesTheFocusWhereItIs) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"VelmorixTestDocument";
  RegisterClassW(&window_class);
  HWND document = CreateWindowExW(0, L"VelmorixTestDocument", L"document", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 500,
                                  300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(document);
  SetForegroundWindow(document);
  pump();
  ASSERT_EQ(GetForegroundWindow(), document);

  Form1->SetVisible(false);
  pump();
  Form1->ShowWithoutActivation();
  pump();
  EXPECT_TRUE(IsWindowVisible(window_));
  EXPECT_EQ(GetForegroundWindow(), document);
  EXPECT_TRUE(GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT outer;
  GetWindowRect(window_, &outer);
  EXPECT_EQ(outer.left, 440);
  EXPECT_EQ(outer.top, 163);

  Form1->SetVisible(false);
  pump();
  Form1->SetVisible(true);
  pump();
  EXPECT_EQ(GetForegroundWindow(), window_);
  DestroyWindow(document);
}

TEST_F(ProgramWindow, HasACloseBoxOnlyItsTitleItsPlaceAndStaysOnTop) {
  const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_THICKFRAME) << "not sizeable";
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_TRUE(GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(IsWindowVisible(window_));

  wchar_t title[64] = {};
  GetWindowTextW(window_, title, 64);
  EXPECT_STREQ(title, L" Velmorix.exe");

  RECT client, outer;
  GetClientRect(window_, &client);
  GetWindowRect(window_, &outer);
  EXPECT_EQ(client.right, 753);
  EXPECT_EQ(client.bottom, 309);
  EXPECT_EQ(outer.left, 440);
  EXPECT_EQ(outer.top, 163);
  // The form's outer size is the window's.
  EXPECT_EQ(outer.right - outer.left, Form1->Width());
  EXPECT_EQ(outer.bottom - outer.top, Form1->Height());

  // The program's picture is the window's icon.
  EXPECT_TRUE(SendMessageW(window_, WM_GETICON, ICON_BIG, 0));
}

TEST_F(ProgramWindow, NativeControlsSitAtTheirBoundsAndTabInTheirOrder) {
  std::map<HWND, const TControl*> control_of;
  std::vector<const TControl*> focusable;
  for (const auto& control : Form1->Controls()) {
    if (is_painted(*control)) continue;
    SCOPED_TRACE(control->Name);
    HWND native = native_of(*control);
    ASSERT_TRUE(native) << "no native control at its bounds with its caption";
    control_of[native] = control.get();
    EXPECT_EQ(bool(IsWindowVisible(native)), control->Visible());
    EXPECT_EQ(bool(IsWindowEnabled(native)), control->Enabled());
    if (control->Visible() && control->Enabled() && control->TabOrder >= 0) focusable.push_back(control.get());
  }
  std::sort(focusable.begin(), focusable.end(), [](const TControl* a, const TControl* b) { return a->TabOrder < b->TabOrder; });

  std::vector<std::string> expected, tabbed;
  for (const TControl* control : focusable) expected.push_back(control->Name);
  HWND first = GetNextDlgTabItem(window_, nullptr, FALSE);
  for (HWND item = first; item && tabbed.size() <= expected.size();) {
    tabbed.push_back(control_of.count(item) ? control_of[item]->Name : "?");
    item = GetNextDlgTabItem(window_, item, FALSE);
    if (item == first) break;
  }
  EXPECT_EQ(tabbed, expected);

  // The one hint: "Close" over the close button.
  struct Tips {
    HWND owner;
    HWND found = nullptr;
  } tips{window_};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND candidate, LPARAM parameter) {
        auto* tips = reinterpret_cast<Tips*>(parameter);
        wchar_t name[64] = {};
        GetClassNameW(candidate, name, 64);
        if (std::wstring(name) == TOOLTIPS_CLASSW && GetWindow(candidate, GW_OWNER) == tips->owner) tips->found = candidate;
        return TRUE;
      },
      LPARAM(&tips));
  ASSERT_TRUE(tips.found) << "no tips";
  EXPECT_EQ(SendMessageW(tips.found, TTM_GETTOOLCOUNT, 0, 0), 1);
  wchar_t text[80] = {};
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.lpszText = text;
  ASSERT_TRUE(SendMessageW(tips.found, TTM_ENUMTOOLSW, 0, LPARAM(&tool)));
  EXPECT_EQ(HWND(tool.uId), native_of(*Form1->BitBtn3));
  EXPECT_STREQ(text, L"Close");
}

TEST_F(ProgramWindow, ARadioButtonIsCheckedByTheFormNotByItsClick) {
  HWND color_32 = native_of(*Form1->RadioButton13);
  ASSERT_TRUE(color_32);
  SendMessageW(color_32, BM_CLICK, 0, 0);
  pump();
  EXPECT_TRUE(Form1->RadioButton13->Checked());
  EXPECT_FALSE(Form1->RadioButton1->Checked()) << "one group: the scale button is unchecked";
  EXPECT_EQ(choice_color_32, 1);
  EXPECT_TRUE(std::filesystem::exists("radio13.bin"));

  // The checked one clicked again runs nothing: its file is not written anew.
  std::filesystem::remove("radio13.bin");
  SendMessageW(color_32, BM_CLICK, 0, 0);
  pump();
  EXPECT_TRUE(Form1->RadioButton13->Checked());
  EXPECT_FALSE(std::filesystem::exists("radio13.bin"));

  // A disabled one never answers.
  SendMessageW(native_of(*Form1->RadioButton9), BM_CLICK, 0, 0);
  pump();
  EXPECT_FALSE(Form1->RadioButton9->Checked());
  EXPECT_EQ(choice_color_32, 1);
}

TEST_F(ProgramWindow, ThePaintedLookIsTheFormsPaintList) {
  // The four-colour disc at (16, 75), split by a black cross.
  EXPECT_EQ(on_screen(16 + 8, 75 + 8), RGB(255, 255, 0));
  EXPECT_EQ(on_screen(16 + 24, 75 + 8), RGB(0, 255, 255));
  EXPECT_EQ(on_screen(16 + 8, 75 + 24), RGB(0, 255, 0));
  EXPECT_EQ(on_screen(16 + 24, 75 + 24), RGB(255, 0, 0));
  EXPECT_EQ(on_screen(16 + 16, 75 + 8), RGB(0, 0, 0));
  // Bevels: the raised left panel's white edge, the lowered right panel's grey one.
  EXPECT_EQ(on_screen(0, 100), RGB(255, 255, 255));
  EXPECT_EQ(on_screen(632, 100), RGB(160, 160, 160));
  // The color_32 arrow, white with its black key left out on the black window.
  int white = 0;
  for (int y = 83; y < 128; ++y)
    for (int x = 152; x < 184; ++x) white += on_screen(x, y) == RGB(255, 255, 255);
  EXPECT_GT(white, 100);
  EXPECT_EQ(on_screen(152 + 31, 83 + 42), RGB(0, 0, 0));
  // Olive text of "塗潰し" at (160, 209).
  int olive = 0;
  for (int y = 209; y < 223; ++y)
    for (int x = 160; x < 196; ++x) {
      const TColor colour = on_screen(x, y);
      olive += GetRValue(colour) > 60 && GetGValue(colour) > 60 && GetBValue(colour) < 40;
    }
  EXPECT_GT(olive, 20) << "no olive text";
}

TEST_F(ProgramWindow, TheOuterSizeIsWhatTheProgramSets) {
  Form1->SetWidth(763);
  Form1->SetHeight(343);
  RECT outer;
  GetWindowRect(window_, &outer);
  EXPECT_EQ(outer.right - outer.left, 763);
  EXPECT_EQ(outer.bottom - outer.top, 343);
  EXPECT_EQ(outer.left, 440) << "the place is kept";
  EXPECT_EQ(outer.top, 163);

  // The strip: as narrow as asked, as low as Windows lets a window with a title bar be.
  SendMessageW(native_of(*Form1->BitBtn2), BM_CLICK, 0, 0);
  pump();
  GetWindowRect(window_, &outer);
  EXPECT_EQ(outer.right - outer.left, 230);
  EXPECT_EQ(outer.bottom - outer.top, std::max(20, GetSystemMetrics(SM_CYMINTRACK)));
}

TEST_F(ProgramWindow, TheEndOfTheWindowsSessionEndsItWithoutAQuestionAndTouchesNoFile) {
  std::ofstream("mutex_sw_0574_0314.bin") << "x";
  EXPECT_EQ(SendMessageW(window_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE) << "the logout was refused";
  EXPECT_FALSE(Application->Terminated()) << "asked is not ended";

  SendMessageW(window_, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_TRUE(Application->SessionEnding());
  EXPECT_TRUE(main_loop_ends_by_itself()) << "the program did not end";
  EXPECT_TRUE(std::filesystem::exists("mutex_sw_0574_0314.bin"));
}

TEST_F(ProgramWindow, TheEndOfTheSessionClosesABoxThatIsOpen) {
  // The session ends while the first-check guidance box is open.
  SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    SendMessageW(FindWindowW(L"VelmorixWindow", nullptr), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  });
  SendMessageW(native_of(*Form1->BitBtn1), BM_CLICK, 0, 0);  // returns once the box has gone
  EXPECT_TRUE(Application->SessionEnding());
  EXPECT_EQ(dialog_open, 0);
  EXPECT_FALSE(FindWindowW(L"#32770", L"警告")) << "the box is still open";

  EXPECT_TRUE(main_loop_ends_by_itself()) << "the program did not end";
}

}  // namespace
