// Choosing the alternate cursor: one radio button per picture, a flag per choice in memory,
// and a choice file per picture that brings the choice back after a restart.
#include "cursors/CursorChoice.h"

#include <string>

#include "window/SharedState.h"
#include "window/Unit1.h"
#include "forms/SysUtils.h"
#include "settings/SettingsFile.h"

namespace {

// The picture choices that have a file, in the order in which files are deleted and
// restored; the last existing one wins at start-up.
struct Choice {
  int number;  // the radio button's number, also in the file's name and content
  std::int32_t* flag;
  TRadioButton* TForm1::*button;
};
const Choice kChoices[] = {
    {7, &choice_color_15, &TForm1::RadioButton7},   {10, &choice_color_20, &TForm1::RadioButton10},
    {13, &choice_color_32, &TForm1::RadioButton13}, {16, &choice_color_48, &TForm1::RadioButton16},
    {8, &choice_tra_15, &TForm1::RadioButton8},     {11, &choice_tra_20, &TForm1::RadioButton11},
    {14, &choice_tra_32, &TForm1::RadioButton14},   {17, &choice_tra_48, &TForm1::RadioButton17},
    {20, &choice_memo, &TForm1::RadioButton20},
};

std::string choice_file(int n) { return "radio" + std::to_string(n) + ".bin"; }

void select_picture_choice(int n) {
  clear_cursor_choice_flags();
  for (const Choice& choice : kChoices)
    if (choice.number == n) *choice.flag = 1;
  write_choice_file(n);
  delete_choice_files(n);
  Form1->Image4->SetVisible(false);
}

// The complementary pictures cannot be chosen; their radio buttons stay disabled.
void refuse_complementary_choice(TRadioButton* button) {
  button->SetChecked(false);
  clear_cursor_choice_flags();
  Form1->Image4->SetVisible(false);
}

}  // namespace

void write_choice_file(int n) { write_setting_number(choice_file(n), n); }

void delete_choice_files(int n) {
  for (const Choice& choice : kChoices)
    if (choice.number != n && FileExists(choice_file(choice.number))) DeleteFile(choice_file(choice.number));
}

void restore_cursor_choice() {
  bool saved[std::size(kChoices)];
  for (std::size_t i = 0; i < std::size(kChoices); ++i) saved[i] = FileExists(choice_file(kChoices[i].number));
  for (std::size_t i = 0; i < std::size(kChoices); ++i) (Form1->*kChoices[i].button)->SetChecked(saved[i]);
}

void TForm1::RadioButton7Click(TObject*) { select_picture_choice(7); }
void TForm1::RadioButton10Click(TObject*) { select_picture_choice(10); }
void TForm1::RadioButton13Click(TObject*) { select_picture_choice(13); }
void TForm1::RadioButton16Click(TObject*) { select_picture_choice(16); }
void TForm1::RadioButton8Click(TObject*) { select_picture_choice(8); }
void TForm1::RadioButton11Click(TObject*) { select_picture_choice(11); }
void TForm1::RadioButton14Click(TObject*) { select_picture_choice(14); }
void TForm1::RadioButton17Click(TObject*) { select_picture_choice(17); }
void TForm1::RadioButton20Click(TObject*) { select_picture_choice(20); }

void TForm1::RadioButton9Click(TObject*) { refuse_complementary_choice(RadioButton9); }
void TForm1::RadioButton12Click(TObject*) { refuse_complementary_choice(RadioButton12); }
void TForm1::RadioButton15Click(TObject*) { refuse_complementary_choice(RadioButton15); }
void TForm1::RadioButton18Click(TObject*) { refuse_complementary_choice(RadioButton18); }

// "ico file": the icon comes from a file the user picks; the choice has no file of its own,
// so the choice made before it comes back after a restart.
void TForm1::RadioButton19Click(TObject*) {
  DialogOpenScope dialog;
  const std::int32_t previous_ico = choice_ico;
  clear_cursor_choice_flags();
  choice_ico = previous_ico;
  OpenDialog1->Filter = "アイコン(*.ico)|*.ico";
  if (!OpenDialog1->Execute()) {
    RadioButton19->SetChecked(false);
    Image4->SetVisible(false);
    return;
  }
  Image4->SetVisible(true);
  Image4->SetIcon(Application->desktop().load_icon_file(OpenDialog1->FileName));
  choice_ico = 1;
  RadioButton19->SetChecked(true);
}
