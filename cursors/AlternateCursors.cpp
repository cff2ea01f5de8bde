/*
 * Defines the choice flags and one constant table that ties each flag to its radio button, choice
 * file, picture and mask. The lookup, the test for a choice and the clearing all walk that table,
 * so a new cursor needs a flag and a row here but no new code. The flags are shared globals,
 * written elsewhere through the rows' pointers.
 */
#include "cursors/AlternateCursors.h"

#include <stdexcept>

std::int32_t choice_color_15 = 0, choice_color_20 = 0, choice_color_32 = 0, choice_color_48 = 0;
std::int32_t choice_tra_15 = 0, choice_tra_20 = 0, choice_tra_32 = 0, choice_tra_48 = 0;
std::int32_t choice_memo = 0, choice_ico = 0;

namespace {

// Row order matters: a restart checks the saved buttons from top to bottom, so with radio7.bin and
// radio20.bin both present, memo is checked last. The ico row has file 0 and no mask; test for
// both before using them.
constexpr AlternateCursor kAlternateCursors[] = {
    {"color_15", &choice_color_15, &TForm1::RadioButton7, 7, &TForm1::Image11, CursorLook::Fill, MaskId::Fill15},
    {"color_20", &choice_color_20, &TForm1::RadioButton10, 10, &TForm1::Image5, CursorLook::Fill, MaskId::Fill20},
    {"color_32", &choice_color_32, &TForm1::RadioButton13, 13, &TForm1::Image2, CursorLook::Fill, MaskId::Fill32},
    {"color_48", &choice_color_48, &TForm1::RadioButton16, 16, &TForm1::Image6, CursorLook::Fill, MaskId::Fill48},
    {"tra_15", &choice_tra_15, &TForm1::RadioButton8, 8, &TForm1::Image12, CursorLook::Outline, MaskId::Outline15},
    {"tra_20", &choice_tra_20, &TForm1::RadioButton11, 11, &TForm1::Image9, CursorLook::Outline, MaskId::Outline20},
    {"tra_32", &choice_tra_32, &TForm1::RadioButton14, 14, &TForm1::Image8, CursorLook::Outline, MaskId::Outline32},
    {"tra_48", &choice_tra_48, &TForm1::RadioButton17, 17, &TForm1::Image7, CursorLook::Outline, MaskId::Outline48},
    {"memo", &choice_memo, &TForm1::RadioButton20, 20, &TForm1::Image16, CursorLook::Memo, MaskId::MemoArrow},
    {"ico", &choice_ico, &TForm1::RadioButton19, 0, &TForm1::Image4, CursorLook::IconFile, std::nullopt},
};

}  // namespace

std::span<const AlternateCursor> alternate_cursors() { return kAlternateCursors; }

// RadioButton9, 12, 15 and 18 have no row here, so passing one of them throws.
const AlternateCursor& cursor_chosen_by(TRadioButton* TForm1::*button) {
  for (const AlternateCursor& cursor : kAlternateCursors)
    if (cursor.button == button) return cursor;
  throw std::logic_error("this radio button chooses no alternate cursor");
}

bool cursor_chosen() {
  for (const AlternateCursor& cursor : kAlternateCursors)
    if (*cursor.choice != 0) return true;
  return false;
}

void clear_cursor_choice_flags() {
  for (const AlternateCursor& cursor : kAlternateCursors) *cursor.choice = 0;
}
