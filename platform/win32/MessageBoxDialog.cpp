#include "platform/win32/MessageBoxDialog.h"

#include <algorithm>
#include <vector>

#include "forms/Form.h"

namespace {

constexpr int kMargin = 12;           // around the contents
constexpr int kIconGap = 12;          // between the icon and the text
constexpr int kButtonGap = 8;         // between two buttons
constexpr int kButtonHeight = 24;
constexpr int kButtonMinimumWidth = 80;
constexpr int kButtonPadding = 24;    // caption to button edges, both sides together
constexpr int kTextButtonGap = 16;    // between the text and the buttons
constexpr INT_PTR kAnswerBase = 2;    // DialogBox returns 0 and -1 when it fails

constexpr int kTextId = 90;
constexpr int kIconId = 91;

struct BoxState {
  const MessageBoxRequest* request;
  HFONT font;
  HWND main_window;
};

LPCWSTR icon_of(BoxKind kind) {
  switch (kind) {
    case BoxKind::Plain: return nullptr;
    case BoxKind::Warning: return IDI_WARNING;
    case BoxKind::Error: return IDI_ERROR;
    case BoxKind::Information: return IDI_INFORMATION;
    case BoxKind::Confirmation: return IDI_QUESTION;
  }
  return nullptr;
}

SIZE text_size(HDC dc, const std::wstring& text, UINT flags, int max_width) {
  RECT rect{0, 0, max_width, 0};
  DrawTextW(dc, text.c_str(), int(text.size()), &rect, flags | DT_CALCRECT);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// Places the icon, the text and the buttons, sizes the box to hold them and centres it on
// the monitor of the main window. A hidden main window (during a capture) owns no box, but
// its place still tells where the user works.
void lay_out(HWND box, const BoxState& state) {
  const MessageBoxRequest& request = *state.request;
  HWND text = GetDlgItem(box, kTextId);
  HWND icon = GetDlgItem(box, kIconId);

  // Without a main window: the owner's monitor, or the one where the box was made.
  HWND placed_by = state.main_window;
  if (!placed_by) placed_by = GetWindow(box, GW_OWNER);
  if (!placed_by) placed_by = box;
  HMONITOR monitor = MonitorFromWindow(placed_by, MONITOR_DEFAULTTONEAREST);
  MONITORINFO monitor_info{};
  monitor_info.cbSize = sizeof monitor_info;
  GetMonitorInfoW(monitor, &monitor_info);
  const RECT work = monitor_info.rcWork;
  const int max_text_width = std::max(200, int(work.right - work.left) * 3 / 4);

  HDC dc = GetDC(box);
  HGDIOBJ previous = SelectObject(dc, state.font);
  const SIZE text_extent = text_size(dc, wide_from_utf8_with_crlf(request.text),
                                     DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK, max_text_width);
  std::vector<int> button_widths;
  for (const std::string& caption : request.buttons) {
    const SIZE caption_extent = text_size(dc, wide_from_utf8(caption), DT_SINGLELINE, 10000);
    button_widths.push_back(std::max<int>(kButtonMinimumWidth, caption_extent.cx + kButtonPadding));
  }
  SelectObject(dc, previous);
  ReleaseDC(box, dc);

  const int icon_size = icon ? GetSystemMetrics(SM_CXICON) : 0;
  const int text_left = kMargin + (icon ? icon_size + kIconGap : 0);
  const int contents_height = std::max<int>(icon_size, text_extent.cy);
  int buttons_width = 0;
  for (int width : button_widths) buttons_width += width;
  buttons_width += kButtonGap * std::max(0, int(button_widths.size()) - 1);

  const int client_width = std::max<int>(text_left + text_extent.cx + kMargin, buttons_width + 2 * kMargin);
  const int buttons_top = kMargin + contents_height + kTextButtonGap;
  const int client_height = buttons_top + kButtonHeight + kMargin;

  if (icon) MoveWindow(icon, kMargin, kMargin, icon_size, icon_size, FALSE);
  // A text lower than the icon stands beside the icon's middle.
  const int text_top = kMargin + std::max<int>(0, (icon_size - text_extent.cy) / 2);
  MoveWindow(text, text_left, text_top, text_extent.cx, text_extent.cy, FALSE);
  int left = (client_width - buttons_width) / 2;
  for (std::size_t i = 0; i < button_widths.size(); ++i) {
    MoveWindow(GetDlgItem(box, kFirstBoxButtonId + int(i)), left, buttons_top, button_widths[i], kButtonHeight, FALSE);
    left += button_widths[i] + kButtonGap;
  }

  RECT frame{0, 0, client_width, client_height};
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrW(box, GWL_STYLE)), FALSE, DWORD(GetWindowLongPtrW(box, GWL_EXSTYLE)));
  const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
  const POINT at = centred_box_position(work, size);
  SetWindowPos(box, nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void create_contents(HWND box, const BoxState& state) {
  const MessageBoxRequest& request = *state.request;
  HINSTANCE instance = HINSTANCE(GetWindowLongPtrW(box, GWLP_HINSTANCE));
  SetWindowTextW(box, wide_from_utf8(request.title).c_str());

  if (LPCWSTR icon_name = icon_of(request.kind)) {
    HWND icon = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, 0, 0, 0, 0, box,
                                HMENU(INT_PTR(kIconId)), instance, nullptr);
    SendMessageW(icon, STM_SETICON, WPARAM(LoadIconW(nullptr, icon_name)), 0);
  }
  HWND text = CreateWindowExW(0, L"STATIC", wide_from_utf8_with_crlf(request.text).c_str(),
                              WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, box,
                              HMENU(INT_PTR(kTextId)), instance, nullptr);
  SendMessageW(text, WM_SETFONT, WPARAM(state.font), FALSE);

  for (std::size_t i = 0; i < request.buttons.size(); ++i) {
    const bool is_default = int(i) == request.default_button;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (i == 0) style |= WS_GROUP;
    HWND button = CreateWindowExW(0, L"BUTTON", wide_from_utf8(request.buttons[i]).c_str(), style, 0, 0, 0, 0, box,
                                  HMENU(INT_PTR(kFirstBoxButtonId + int(i))), instance, nullptr);
    SendMessageW(button, WM_SETFONT, WPARAM(state.font), FALSE);
  }
  lay_out(box, state);
}

INT_PTR CALLBACK box_procedure(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<BoxState*>(GetWindowLongPtrW(box, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<BoxState*>(lparam);
      SetWindowLongPtrW(box, DWLP_USER, LONG_PTR(state));
      create_contents(box, *state);
      const int default_id = kFirstBoxButtonId + state->request->default_button;
      if (HWND default_button = GetDlgItem(box, default_id)) {
        SendMessageW(box, DM_SETDEFID, WPARAM(default_id), 0);
        SetFocus(default_button);
      }
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      if (!state) return FALSE;
      if (const std::optional<int> answer = box_answer_for_command(*state->request, LOWORD(wparam))) {
        EndDialog(box, dialog_result_for_answer(*answer));
        return TRUE;
      }
      return FALSE;
    }
    case WM_SYSCOMMAND:
      // The close box and [Alt]+[F4]: neither button. The dialog manager would turn them
      // into [Esc].
      if ((wparam & 0xFFF0) == SC_CLOSE) {
        EndDialog(box, dialog_result_for_answer(kClosedByCloseBox));
        SetWindowLongPtrW(box, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(box, dialog_result_for_answer(kClosedByCloseBox));
      return TRUE;
  }
  return FALSE;
}

// A dialog template with no controls: they are made in WM_INITDIALOG, in pixels.
struct alignas(DWORD) EmptyTemplate {
  DLGTEMPLATE header;
  WORD menu = 0, window_class = 0, title = 0;
};

}  // namespace

std::optional<int> box_answer_for_command(const MessageBoxRequest& request, int command_id) {
  const int count = int(request.buttons.size());
  if (command_id >= kFirstBoxButtonId && command_id < kFirstBoxButtonId + count) return command_id - kFirstBoxButtonId;
  if (command_id == IDCANCEL && request.cancel_button >= 0 && request.cancel_button < count) return request.cancel_button;
  if (command_id == IDOK && request.default_button >= 0 && request.default_button < count) return request.default_button;
  return std::nullopt;
}

POINT centred_box_position(const RECT& work_area, SIZE box_size) {
  // A box that fits lies wholly inside; a larger one keeps its title bar and left edge there.
  auto centred = [](LONG low, LONG high, LONG size) { return std::max(low, low + (high - low - size) / 2); };
  return {centred(work_area.left, work_area.right, box_size.cx), centred(work_area.top, work_area.bottom, box_size.cy)};
}

INT_PTR dialog_result_for_answer(int answer) { return INT_PTR(answer) + 1 + kAnswerBase; }

int answer_for_dialog_result(INT_PTR result) {
  if (result < kAnswerBase) return kClosedByCloseBox;  // the dialog could not be shown
  return int(result - kAnswerBase - 1);
}

int run_message_box(HWND owner, HWND main_window, const MessageBoxRequest& request, HFONT font) {
  EmptyTemplate dialog{};
  dialog.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND;
  dialog.header.dwExtendedStyle = WS_EX_DLGMODALFRAME | (owner ? 0 : WS_EX_TOPMOST);
  BoxState state{&request, font, main_window};
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const INT_PTR result = DialogBoxIndirectParamW(instance, &dialog.header, owner, box_procedure, LPARAM(&state));
  return answer_for_dialog_result(result);
}
