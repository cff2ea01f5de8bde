// The program's message boxes on Windows: the Japanese captions whatever the language of
// Windows, [Enter] for the default button, [Esc] for the cancel button, the close box for
// neither, and ticks that go on while a box is open.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "forms/Form.h"
#include "platform/win32/MessageBoxDialog.h"
#include "platform/win32/Win32Desktop.h"

namespace {

MessageBoxRequest yes_no_question() {
  MessageBoxRequest request;
  request.kind = BoxKind::Information;
  request.title = "情報";
  request.text = "このアプリを終了しますか？\n\n　キャプチャーを続けるなら";
  request.buttons = {"はい(&Y)", "いいえ(&N)"};
  request.default_button = 0;
  request.cancel_button = 1;
  return request;
}

MessageBoxRequest ok_box() {
  MessageBoxRequest request;
  request.title = "Velmorix.exe";
  request.text = "再度Altボタンを押して下さい";
  request.buttons = {"OK"};
  return request;
}

TEST(BoxButtons, CommandsMapToTheAnswers) {
  struct Case {
    const char* name;
    MessageBoxRequest request;
    int command;
    std::optional<int> answer;
  };
  const Case kCases[] = {
      {"Yes pressed", yes_no_question(), kFirstBoxButtonId, 0},
      {"No pressed", yes_no_question(), kFirstBoxButtonId + 1, 1},
      {"[Esc] gives No", yes_no_question(), IDCANCEL, 1},
      {"[Enter] with no button focused gives Yes", yes_no_question(), IDOK, 0},
      {"a button that is not there", yes_no_question(), kFirstBoxButtonId + 2, std::nullopt},
      {"another command", yes_no_question(), 5, std::nullopt},
      {"[Esc] on a box with only OK gives OK", ok_box(), IDCANCEL, 0},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    EXPECT_EQ(box_answer_for_command(each.request, each.command), each.answer);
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
  int show(const MessageBoxRequest& request, std::function<void(HWND box)> act) {
    title_ = wide_from_utf8(request.title);
    act_ = std::move(act);
    acted_ = false;
    current_ = this;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &OpenBox::look);
    const int answer = run_message_box(nullptr, request, desktop.font(TFont{}));
    KillTimer(nullptr, timer);
    current_ = nullptr;
    EXPECT_TRUE(acted_) << "the box did not open";
    return answer;
  }

  Win32Desktop desktop{GetModuleHandleW(nullptr)};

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
  const int answer = show(yes_no_question(), [&](HWND box) {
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
  EXPECT_EQ(text, L"このアプリを終了しますか？\r\n\r\n　キャプチャーを続けるなら");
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
    EXPECT_EQ(show(yes_no_question(), each.act), each.answer);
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

}  // namespace
