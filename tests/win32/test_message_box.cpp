// The program's message boxes on Windows: the Japanese captions whatever the language of
// Windows, [Enter] for the default button, [Esc] for the cancel button, the close box for
// neither, ticks that go on while a box is open, and the box's place on the main window's
// monitor.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "forms/Form.h"
#include "platform/win32/FontCache.h"
#include "platform/win32/MessageBoxDialog.h"
#include "platform/win32/Win32Desktop.h"
#include "support/Boxes.h"

namespace {

MessageBoxRequest ok_box() { return plain_box("再度Altボタンを押して下さい"); }

TEST(BoxButtons, CommandsMapToTheAnswers) {
  struct Case {
    const char* name;
    MessageBoxRequest request;
    int command;
    std::optional<int> answer;
  };
  const Case kCases[] = {
      {"Yes pressed", close_question(), kFirstBoxButtonId, 0},
      {"No pressed", close_question(), kFirstBoxButtonId + 1, 1},
      {"[Esc] gives No", close_question(), IDCANCEL, 1},
      {"[Enter] with no button focused gives Yes", close_question(), IDOK, 0},
      {"a button that is not there", close_question(), kFirstBoxButtonId + 2, std::nullopt},
      {"another command", close_question(), 5, std::nullopt},
      {"[Esc] on a box with only OK gives OK", ok_box(), IDCANCEL, 0},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    EXPECT_EQ(box_answer_for_command(each.request, each.command), each.answer);
  }
}

TEST(BoxPlace, CentredOnTheWorkAreaOfItsMonitorAndKeptInside) {
  struct Case {
    const char* name;
    RECT work_area;
    SIZE box;
    POINT expected;
  };
  const Case kCases[] = {
      {"the primary monitor, taskbar below", {0, 0, 1920, 1040}, {300, 150}, {810, 445}},
      {"taskbar on the left", {48, 0, 1920, 1080}, {300, 150}, {834, 465}},
      {"a monitor left of the primary one", {-1280, 0, 0, 984}, {300, 150}, {-790, 417}},
      {"a monitor above the primary one", {0, -1080, 1920, -40}, {300, 150}, {810, -635}},
      {"a monitor right of a 4K one", {3840, 200, 5120, 1224}, {301, 151}, {4329, 636}},
      {"exactly as large as the work area", {100, 50, 900, 650}, {800, 600}, {100, 50}},
      {"wider than the work area: its left edge", {-1280, 0, 0, 984}, {1500, 150}, {-1280, 417}},
      {"higher than the work area: its title bar inside", {0, -1080, 1920, -40}, {300, 1200}, {810, -1080}},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    const POINT at = centred_box_position(each.work_area, each.box);
    EXPECT_EQ(at.x, each.expected.x);
    EXPECT_EQ(at.y, each.expected.y);
  }
}

TEST(BoxButtons, AnswersSurviveTheDialogResultAndAFailedDialogIsNoAnswer) {
  for (int answer : {kClosedByCloseBox, 0, 1, 2}) {
    const INT_PTR result = dialog_result_for_answer(answer);
    EXPECT_GT(result, 0) << answer;  // DialogBox gives 0 and -1 when it fails
    EXPECT_EQ(answer_for_dialog_result(result), answer);
  }
  EXPECT_EQ(answer_for_dialog_result(0), kClosedByCloseBox);
  EXPECT_EQ(answer_for_dialog_result(-1), kClosedByCloseBox);
}

// ---- the real box -----------------------------------------------------------------------

std::wstring text_of(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// While a box is open: finds it by its title, lets `act` look at it and press something.
class OpenBox : public ::testing::Test {
 protected:
  int show(const MessageBoxRequest& request, std::function<void(HWND box)> act, HWND main_window = nullptr) {
    title_ = wide_from_utf8(request.title);
    act_ = std::move(act);
    acted_ = false;
    current_ = this;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &OpenBox::look);
    const int answer = run_message_box(nullptr, main_window, request, fonts.font(TFont{}));
    KillTimer(nullptr, timer);
    current_ = nullptr;
    EXPECT_TRUE(acted_) << "the box did not open";
    return answer;
  }

  Win32Desktop desktop{GetModuleHandleW(nullptr)};
  FontCache fonts;

 private:
  static void CALLBACK look(HWND, UINT, UINT_PTR, DWORD) {
    OpenBox* self = current_;
    if (!self || self->acted_) return;
    HWND box = FindWindowW(L"#32770", self->title_.c_str());
    if (!box || !IsWindowVisible(box)) return;
    self->acted_ = true;
    self->act_(box);
  }

  static inline OpenBox* current_ = nullptr;
  std::wstring title_;
  std::function<void(HWND)> act_;
  bool acted_ = false;
};

void press_key(HWND target, WPARAM key) {
  PostMessageW(target, WM_KEYDOWN, key, 1);
  PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

TEST_F(OpenBox, ShowsTheJapaneseCaptionsAndTheDefaultButtonHasTheFocus) {
  std::wstring yes, no, text;
  bool default_focused = false;
  const int answer = show(close_question(), [&](HWND box) {
    yes = text_of(GetDlgItem(box, kFirstBoxButtonId));
    no = text_of(GetDlgItem(box, kFirstBoxButtonId + 1));
    default_focused = GetFocus() == GetDlgItem(box, kFirstBoxButtonId);
    EnumChildWindows(
        box,
        [](HWND child, LPARAM found) {
          wchar_t name[16] = {};
          GetClassNameW(child, name, 16);
          if (std::wstring(name) == L"Static" && !text_of(child).empty()) *reinterpret_cast<std::wstring*>(found) = text_of(child);
          return TRUE;
        },
        LPARAM(&text));
    press_key(GetDlgItem(box, kFirstBoxButtonId), VK_RETURN);
  });
  EXPECT_EQ(yes, L"はい(&Y)");
  EXPECT_EQ(no, L"いいえ(&N)");
  EXPECT_EQ(text,
            L"このアプリを終了しますか？（⇒はいor赤[×]押下）\r\n\r\n"
            L"　キャプチャーを続けるなら（⇒いいえ押下⇒[Alt]ボタン押下）\r\n\r\n"
            L"※ [Alt]ボタンは[Original/Alternate Cursor]ボタン上部のELランプが点滅時に押して下さい）\r\n\r\n");
  EXPECT_TRUE(default_focused);
  EXPECT_EQ(answer, 0);
}

TEST_F(OpenBox, EnterEscapeAndTheCloseBoxGiveYesNoAndNeither) {
  struct Case {
    const char* name;
    std::function<void(HWND)> act;
    int answer;
  };
  const Case kCases[] = {
      {"[Enter]", [](HWND box) { press_key(GetDlgItem(box, kFirstBoxButtonId), VK_RETURN); }, 0},
      {"[Esc]", [](HWND box) { press_key(GetDlgItem(box, kFirstBoxButtonId), VK_ESCAPE); }, 1},
      {"the close box", [](HWND box) { PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0); }, kClosedByCloseBox},
      {"a click on No", [](HWND box) { PostMessageW(GetDlgItem(box, kFirstBoxButtonId + 1), BM_CLICK, 0, 0); }, 1},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    EXPECT_EQ(show(close_question(), each.act), each.answer);
  }
}

// The box's own loop runs the desktop's timers: the box is pressed only once a tick has come
// while it is open (or after 200 looks).
int ticks = 0;
int ticks_when_open = 0;
int looks = 0;
bool ticked_while_open = false;

void CALLBACK look_for_tick(HWND box, UINT, UINT_PTR timer, DWORD) {
  ticked_while_open = ticks > ticks_when_open;
  if (!ticked_while_open && ++looks < 200) return;
  KillTimer(box, timer);
  PostMessageW(GetDlgItem(box, kFirstBoxButtonId), BM_CLICK, 0, 0);
}

TEST_F(OpenBox, TicksGoOnWhileTheBoxIsOpen) {
  desktop.start_timer(20, [] { ++ticks; });
  const int answer = show(ok_box(), [](HWND box) {
    ticks_when_open = ticks;
    SetTimer(box, 1, 30, &look_for_tick);
  });
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(ticked_while_open);
}

TEST_F(OpenBox, ABoxForAHiddenMainWindowStandsCentredOnThatWindowsMonitor) {
  // The main window, hidden as during a capture: it owns no box, but its place is known.
  HWND main_window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 200, 150, 400, 300, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(main_window);
  ASSERT_FALSE(IsWindowVisible(main_window));
  RECT box_place{};
  show(ok_box(), [&](HWND box) {
    GetWindowRect(box, &box_place);
    press_key(GetDlgItem(box, kFirstBoxButtonId), VK_RETURN);
  }, main_window);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(main_window, MONITOR_DEFAULTTONEAREST), &monitor);
  DestroyWindow(main_window);
  const POINT expected = centred_box_position(
      monitor.rcWork, {box_place.right - box_place.left, box_place.bottom - box_place.top});
  EXPECT_EQ(box_place.left, expected.x);
  EXPECT_EQ(box_place.top, expected.y);
}

}  // namespace
