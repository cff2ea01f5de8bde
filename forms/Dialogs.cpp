/*
 * Builds message box requests and has the desktop show them. MessageDlg keeps a list of results
 * parallel to the captions it offers, so the index the desktop answers with picks the modal
 * result. Both functions call AbortWhenSessionEnded after the box returns and before control goes
 * back to the caller.
 */
#include "forms/Dialogs.h"

#include <algorithm>
#include <vector>

#include "forms/Application.h"

void ShowMessage(const std::string& text) {
  MessageBoxRequest box;
  box.kind = BoxKind::Plain;
  box.title = Application->Title;
  box.text = text;
  box.buttons = {"OK"};
  Application->desktop().show_message_box(box);
  Application->AbortWhenSessionEnded();
}

namespace {

struct ButtonInfo {
  TMsgDlgBtn button;
  const char* caption;
  TModalResult result;
};
// MessageDlg walks this table and not the caller's list, so the row order sets the button order
// and a button passed twice appears once.
constexpr ButtonInfo kButtons[] = {
    {mbYes, "はい(&Y)", mrYes},
    {mbNo, "いいえ(&N)", mrNo},
    {mbOK, "OK", mrOk},
    {mbCancel, "キャンセル", mrCancel},
};

struct KindInfo {
  BoxKind kind;
  const char* title;
};
KindInfo kind_info(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return {BoxKind::Warning, "警告"};
    case mtError: return {BoxKind::Error, "エラー"};
    case mtInformation: return {BoxKind::Information, "情報"};
    case mtConfirmation: return {BoxKind::Confirmation, "確認"};
  }
  return {BoxKind::Plain, ""};
}

}  // namespace

int MessageDlg(const std::string& text, TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons,
               int /*help_context*/) {
  MessageBoxRequest box;
  box.kind = kind_info(type).kind;
  box.title = kind_info(type).title;
  box.text = text;
  std::vector<TModalResult> results;
  for (const ButtonInfo& info : kButtons)
    if (std::find(buttons.begin(), buttons.end(), info.button) != buttons.end()) {
      box.buttons.push_back(info.caption);
      results.push_back(info.result);
    }
  box.default_button = 0;
  box.cancel_button = 0;
  // The last match wins: Yes, No and Cancel give index 2, Cancel. With neither No nor Cancel it
  // stays 0.
  for (std::size_t i = 0; i < results.size(); ++i)
    if (results[i] == mrNo || results[i] == mrCancel) box.cancel_button = int(i);

  const int answer = Application->desktop().show_message_box(box);
  Application->AbortWhenSessionEnded();
  // An index outside the list, as for any answer when no buttons were given, becomes mrCancel.
  if (answer < 0 || answer >= int(results.size())) return mrCancel;
  return results[std::size_t(answer)];
}
