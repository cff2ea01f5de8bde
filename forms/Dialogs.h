// Message boxes with the framework's Japanese captions and buttons.
#pragma once

#include <initializer_list>
#include <string>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// One OK button, the application title as caption.
void ShowMessage(const std::string& text);

// A box of the given kind ("警告", "エラー", "情報", "確認") with the given buttons in the order
// Yes, No, OK, Cancel. [Enter] gives the first button; [Esc] gives No or Cancel when present.
// Its close box gives mrCancel, which a Yes/No question sees as neither answer.
int MessageDlg(const std::string& text, TMsgDlgType kind, std::initializer_list<TMsgDlgBtn> buttons,
               int help_context);
