// The alternate cursors: one row per picture the user can choose for [Alt] in Alternate Cursor
// mode. Everything that deals with the choice reads this table: its flags and radio buttons,
// the files that keep the choice over a restart, the pictures on the window, their colour,
// and the drawing into the screenshot.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "cursors/Masks.h"
#include "window/Unit1.h"

// How a cursor's picture is made and kept in the cursor colour.
enum class CursorLook {
  Fill,      // the arrow's shape filled with the colour, on black
  Outline,   // the arrow's outline drawn in the colour, on black
  Memo,      // the owl with its memo; the arrow in its corner drawn in the colour before each use
  IconFile,  // an .ico file the user picks, drawn with its own colours and alpha
};

struct AlternateCursor {
  const char* name;                 // as the window labels it
  std::int32_t* choice;             // its flag: 1 while it is the chosen cursor
  TRadioButton* TForm1::*button;    // the radio button that chooses it
  int choice_file;                  // n of the file "radio<n>.bin" that keeps the choice; 0: none
  TImage* TForm1::*picture;         // the picture control that holds it
  CursorLook look;
  std::optional<MaskId> mask;       // the pixels painted in the cursor colour
};

// The choice flags: at most one is 1; all 0 means no alternate cursor is chosen.
extern std::int32_t choice_color_15, choice_color_20, choice_color_32, choice_color_48;
extern std::int32_t choice_tra_15, choice_tra_20, choice_tra_32, choice_tra_48;
extern std::int32_t choice_memo, choice_ico;

// Every alternate cursor, in the order in which choice files are deleted and restored.
std::span<const AlternateCursor> alternate_cursors();
// The row of the cursor that a radio button chooses.
const AlternateCursor& cursor_chosen_by(TRadioButton* TForm1::*button);

// At least one cursor choice flag is not 0.
bool cursor_chosen();
// Every cursor choice flag to 0.
void clear_cursor_choice_flags();
