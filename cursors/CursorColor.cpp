// The one colour of all alternate cursors: chosen in the colour dialog, kept in three files
// of two hexadecimal digits, and painted into the cursor pictures.
#include "cursors/CursorColor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "window/SharedState.h"
#include "window/Unit1.h"
#include "cursors/Masks.h"
#include "forms/SysUtils.h"
#include "settings/SettingsFile.h"

namespace {

const char* const kRedFile = "image2_Hex_R_sw_0574_0207.bin";
const char* const kGreenFile = "image2_Hex_G_sw_0574_0207.bin";
const char* const kBlueFile = "image2_Hex_B_sw_0574_0207.bin";

// Black is the key colour of every cursor picture, so a cursor is never painted in it.
constexpr TColor kNearBlack = 0x00000001;

struct CursorPicture {
  TImage* TForm1::*image;
  MaskId mask;
};
const CursorPicture kFillPictures[] = {
    {&TForm1::Image11, MaskId::Fill15}, {&TForm1::Image5, MaskId::Fill20},
    {&TForm1::Image2, MaskId::Fill32},  {&TForm1::Image6, MaskId::Fill48},
};
const CursorPicture kOutlinePictures[] = {
    {&TForm1::Image12, MaskId::Outline15}, {&TForm1::Image9, MaskId::Outline20},
    {&TForm1::Image8, MaskId::Outline32},  {&TForm1::Image7, MaskId::Outline48},
};

TColor current_color() { return Form1->ColorDialog1->Color; }

// A colour component as its file holds it: converted like strtol with base 16, low 8 bits.
int read_component(const char* name) {
  const std::string line = read_last_line(name).value_or("");
  // strtol with a 32-bit long, as on Windows: a longer number saturates before the low byte is taken.
  const long long value = std::clamp<long long>(std::strtoll(line.c_str(), nullptr, 16), INT32_MIN, INT32_MAX);
  return int(value & 0xFF);
}

}  // namespace

void paint_cursor_pictures(TColor old_color) {
  for (const CursorPicture& picture : kFillPictures) {
    TBitmap& bitmap = (Form1->*picture.image)->Bitmap();
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x)
        if (bitmap.Pixel(x, y) == old_color) bitmap.SetPixel(x, y, current_color());
  }
  for (const CursorPicture& picture : kOutlinePictures)
    paint_mask((Form1->*picture.image)->Bitmap(), cursor_mask(picture.mask), current_color());
}

void draw_memo_arrow() {
  paint_mask(Form1->Image16->Bitmap(), cursor_mask(MaskId::MemoArrow), current_color());
}

void restore_cursor_color() {
  if (!FileExists(kRedFile) || !FileExists(kGreenFile) || !FileExists(kBlueFile)) return;
  TColor color = RGB(read_component(kRedFile), read_component(kGreenFile), read_component(kBlueFile));
  // The program never writes black; files that say so are read as the near-black that the
  // colour dialog stores, or the next colour choice would recolour the pictures' background.
  if (color == clBlack) color = kNearBlack;
  Form1->ColorDialog1->Color = color;
  cursor_color = color;
  paint_cursor_pictures(0x00FFFFFF);
  Form1->Image16->SetVisible(false);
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
