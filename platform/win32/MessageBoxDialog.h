// MessageBoxDialog: the program's message boxes on Windows, built as an in-memory dialog so
// that they show the program's own Japanese title and button captions ("はい(&Y)", "いいえ(&N)",
// "OK") whatever the language of Windows, which MessageBoxW would not.
//
// Checklist of what it implements:
//  - the kind's system icon (warning, error, information, question; none for a plain box),
//    the title, the text with its line breaks, the buttons left to right, centred;
//  - [Enter] presses the default button, [Esc] the cancel button, the access keys of the
//    captions work; the close box (and [Alt]+[F4]) gives kClosedByCloseBox;
//  - modal: a nested message loop in which timers keep ticking; the box stays above the
//    topmost main window.
#pragma once

#include "system/Desktop.h"
#include "platform/win32/WindowsApi.h"

// The command id of each box button: the first button has this id, the next one more.
constexpr int kFirstBoxButtonId = 100;

// The answer (a button index or kClosedByCloseBox) that a command of the box gives:
// a button's own id, IDOK for [Enter] with no button focused, IDCANCEL for [Esc]. Nothing
// for any other command.
std::optional<int> box_answer_for_command(const MessageBoxRequest& request, int command_id);

// What EndDialog carries for an answer, and back: DialogBox itself returns 0 and -1 when it
// fails, so the answers are carried above those.
INT_PTR dialog_result_for_answer(int answer);
int answer_for_dialog_result(INT_PTR result);

// Where a box of `box_size` stands centred on a monitor's work area (the monitor without the
// taskbar): its top-left corner, kept inside the work area, at its left or top edge where the
// box is wider or higher than the work area.
POINT centred_box_position(const RECT& work_area, SIZE box_size);

// Shows the box, owned by `owner` (none: a box of its own above every window), and returns
// the answer. The box is centred on the monitor of `main_window`, shown or hidden (none: of
// the owner, or the primary monitor). `font` is the font of the text and the buttons.
int run_message_box(HWND owner, HWND main_window, const MessageBoxRequest& request, HFONT font);
