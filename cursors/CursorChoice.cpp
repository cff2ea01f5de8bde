// Choosing the alternate cursor: one radio button per picture, a flag per choice in memory,
// and a choice file per picture that brings the choice back after a restart.
#include "cursors/CursorChoice.h"

#include <string>
#include <vector>

#include "cursors/AlternateCursors.h"
#include "forms/SysUtils.h"
#include "settings/SettingsFile.h"
#include "window/SharedState.h"
#include "window/Unit1.h"

namespace {

std::string choice_file(int n) { return "radio" + std::to_string(n) + ".bin"; }

// Writes "radio<n>.bin" holding n.
void write_choice_file(int n) { write_setting_number(choice_file(n), n); }

// Deletes every choice file except the one of n.
void delete_choice_files(int n) {
  for (const AlternateCursor& cursor : alternate_cursors())
    if (cursor.choice_file != 0 && cursor.choice_file != n && FileExists(choice_file(cursor.choice_file)))
      DeleteFile(choice_file(cursor.choice_file));
}

// What checking the radio button of a picture cursor does: only its flag is 1, and only its
// choice file is left.
void choose_picture_cursor(TRadioButton* TForm1::*button) {
  const AlternateCursor& cursor = cursor_chosen_by(button);
  clear_cursor_choice_flags();
  *cursor.choice = 1;
  write_choice_file(cursor.choice_file);
  delete_choice_files(cursor.choice_file);
  Form1->Image4->SetVisible(false);
}

// The complementary pictures cannot be chosen; their radio buttons stay disabled.
void refuse_complementary_choice(TRadioButton* button) {
  button->SetChecked(false);
  clear_cursor_choice_flags();
  Form1->Image4->SetVisible(false);
}

}  // namespace

void reset_cursor_choice() {
  clear_cursor_choice_flags();
  Form1->Image19->SetVisible(false);
  Form1->Image4->SetVisible(false);
}

// Every file is looked at before any button is checked: checking one deletes the others' files.
void restore_cursor_choice() {
  std::vector<const AlternateCursor*> saved;
  for (const AlternateCursor& cursor : alternate_cursors())
    if (cursor.choice_file != 0 && FileExists(choice_file(cursor.choice_file))) saved.push_back(&cursor);
  for (const AlternateCursor* cursor : saved) (Form1->*cursor->button)->SetChecked(true);
}

void TForm1::RadioButton7Click(TObject*) { choose_picture_cursor(&TForm1::RadioButton7); }
void TForm1::RadioButton10Click(TObject*) { choose_picture_cursor(&TForm1::RadioButton10); }
void TForm1::RadioButton13Click(TObject*) { choose_picture_cursor(&TForm1::RadioButton13); }
void TForm1::RadioButton16Click(TObject*) { choose_picture_cursor(&TForm1::RadioButton16); }
void TForm1::RadioButton8Click(TObject*) { choose_picture_cursor(&TForm1::RadioButton8); }
void TForm1::RadioButton11Click(TObject*) { choose_picture_cursor(&TForm1::RadioButton11); }
void TForm1::RadioButton14Click(TObject*) { choose_picture_cursor(&TForm1::RadioButton14); }
void TForm1::RadioButton17Click(TObject*) { choose_picture_cursor(&TForm1::RadioButton17); }
void TForm1::RadioButton20Click(TObject*) { choose_picture_cursor(&TForm1::RadioButton20); }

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
