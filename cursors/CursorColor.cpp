// The one colour of all alternate cursors: chosen in the colour dialog, kept in three files
// of two hexadecimal digits, and painted into the cursor pictures.
#include "cursors/CursorColor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cursors/AlternateCursors.h"
#include "cursors/Masks.h"
#include "forms/SysUtils.h"
#include "settings/SettingsFile.h"
#include "window/SharedState.h"
#include "window/Unit1.h"

namespace {

// The colour the fill pictures are painted in now: white until a colour is restored or chosen.
constexpr TColor kStartColor = 0x00FFFFFF;
TColor cursor_color = kStartColor;

const char* const kRedFile = "image2_Hex_R_sw_0574_0207.bin";
const char* const kGreenFile = "image2_Hex_G_sw_0574_0207.bin";
const char* const kBlueFile = "image2_Hex_B_sw_0574_0207.bin";

// Black is the key colour of every cursor picture, so a cursor is never painted in it.
constexpr TColor kNearBlack = 0x00000001;

// The colour the outlines and the memo arrow are drawn in: the dialog's colour, which is
// never black once a colour has been chosen or restored. Before that, at the first start, the
// dialog still holds black; the pictures are then drawn in the near-black that the dialog
// stores for black, so that they show.
TColor current_color() {
  const TColor color = Form1->ColorDialog1->Color;
  return color == clBlack ? kNearBlack : color;
}

void paint_outline_pictures() {
  for (const AlternateCursor& cursor : alternate_cursors())
    if (cursor.look == CursorLook::Outline)
      paint_mask((Form1->*cursor.picture)->EditBitmap(), cursor_mask(*cursor.mask), current_color());
}

// A colour component as its file holds it: converted like strtol with base 16, low 8 bits.
int read_component(const char* name) {
  const std::string line = read_last_line(name).value_or("");
  // strtol with a 32-bit long, as on Windows: a longer number saturates before the low byte is taken.
  const long long value = std::clamp<long long>(std::strtoll(line.c_str(), nullptr, 16), INT32_MIN, INT32_MAX);
  return int(value & 0xFF);
}

// Recolours the fill pictures from `old_color` to the current colour and draws the outline
// pictures in the current colour.
void paint_cursor_pictures(TColor old_color) {
  for (const AlternateCursor& cursor : alternate_cursors()) {
    TImage& image = *(Form1->*cursor.picture);
    if (cursor.look == CursorLook::Fill) {
      TBitmap& bitmap = image.EditBitmap();
      for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
          if (bitmap.Pixel(x, y) == old_color) bitmap.SetPixel(x, y, current_color());
    }
  }
  paint_outline_pictures();
}

}  // namespace

TColor cursor_color_in_use() { return cursor_color; }

void reset_cursor_color_state() { cursor_color = kStartColor; }

void draw_memo_arrow() {
  // The memo picture is never shown on the window.
  Form1->Image16->SetVisible(false);
  for (const AlternateCursor& cursor : alternate_cursors())
    if (cursor.look == CursorLook::Memo)
      paint_mask((Form1->*cursor.picture)->EditBitmap(), cursor_mask(*cursor.mask), current_color());
}

void restore_cursor_color() {
  if (!FileExists(kRedFile) || !FileExists(kGreenFile) || !FileExists(kBlueFile)) {
    // The first start, or a colour file missing: no colour has been chosen. The colour dialog
    // opens with black, the fill pictures stay white and no colour file is written. A mend:
    // the outlines and the memo arrow used to stay black, the key colour of every cursor
    // picture, so a chosen tra_* cursor drew nothing into the screenshot and the memo owl came
    // without its arrow. They are drawn in near-black now, as the dialog stores black, and show
    // black. With colour files nothing changes.
    paint_outline_pictures();
    draw_memo_arrow();
    return;
  }
  TColor color = RGB(read_component(kRedFile), read_component(kGreenFile), read_component(kBlueFile));
  // The program never writes black; files that say so are read as the near-black that the
  // colour dialog stores, or the next colour choice would recolour the pictures' background.
  if (color == clBlack) color = kNearBlack;
  Form1->ColorDialog1->Color = color;
  cursor_color = color;
  paint_cursor_pictures(kStartColor);
  draw_memo_arrow();
}

void TForm1::Button3Click(TObject*) {
  DialogOpenScope dialog;
  if (!ColorDialog1->Execute()) return;
  if (ColorDialog1->Color == clBlack) ColorDialog1->Color = kNearBlack;
  paint_cursor_pictures(cursor_color);
  cursor_color = ColorDialog1->Color;
  const std::string hex = IntToHex(ColorDialog1->Color, 6);  // BBGGRR
  write_setting_text(kRedFile, hex.substr(4, 2));
  write_setting_text(kGreenFile, hex.substr(2, 2));
  write_setting_text(kBlueFile, hex.substr(0, 2));
}
