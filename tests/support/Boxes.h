// The program's message boxes as the tests expect them, and a comparison that says how a box
// differs: the unit tests check the boxes the program asks its desktop for, the Windows tests
// show the same boxes on Windows.
#pragma once

#include <string>
#include <vector>

#include "system/Desktop.h"

inline const std::string kApplicationTitle = "Velmorix.exe";

// A message with the application's title and one OK button.
inline MessageBoxRequest plain_box(const std::string& text) {
  return {BoxKind::Plain, kApplicationTitle, text, {"OK"}, 0, 0};
}

// An error (an exception that left a handler) with the application's title and one OK button.
inline MessageBoxRequest error_box(const std::string& text) {
  return {BoxKind::Error, kApplicationTitle, text, {"OK"}, 0, 0};
}

// A warning titled 警告 with one button.
inline MessageBoxRequest warning_box(const std::string& text, const std::string& button) {
  return {BoxKind::Warning, "警告", text, {button}, 0, 0};
}

// The question before the program ends: [Enter] answers Yes, [Esc] No.
inline MessageBoxRequest close_question() {
  return {BoxKind::Information,
          "情報",
          "このアプリを終了しますか？（⇒はいor赤[×]押下）\n\n"
          "　キャプチャーを続けるなら（⇒いいえ押下⇒[Alt]ボタン押下）\n\n"
          "※ [Alt]ボタンは[Original/Alternate Cursor]ボタン上部のELランプが点滅時に押して下さい）\n\n",
          {"はい(&Y)", "いいえ(&N)"},
          0,
          1};
}

// "" when the boxes have the same kind, title, text, buttons, default and cancel button; else
// the first that differs, shown and expected.
inline std::string box_difference(const MessageBoxRequest& shown, const MessageBoxRequest& expected) {
  const auto joined = [](const std::vector<std::string>& buttons) {
    std::string text;
    for (const std::string& button : buttons) text += (text.empty() ? "" : " | ") + button;
    return text;
  };
  if (shown.kind != expected.kind)
    return "kind " + std::to_string(int(shown.kind)) + ", expected " + std::to_string(int(expected.kind));
  if (shown.title != expected.title) return "title \"" + shown.title + "\", expected \"" + expected.title + "\"";
  if (shown.text != expected.text) return "text \"" + shown.text + "\", expected \"" + expected.text + "\"";
  if (shown.buttons != expected.buttons)
    return "buttons " + joined(shown.buttons) + ", expected " + joined(expected.buttons);
  if (shown.default_button != expected.default_button)
    return "default button " + std::to_string(shown.default_button) + ", expected " +
           std::to_string(expected.default_button);
  if (shown.cancel_button != expected.cancel_button)
    return "cancel button " + std::to_string(shown.cancel_button) + ", expected " + std::to_string(expected.cancel_button);
  return "";
}
