// What the capture tests share: a screen painted with a pattern that no cursor colour
// matches, [Alt] pressed for exactly one tick, and the screen with a cursor mask or the owl
// drawn in.
#pragma once

#include <optional>
#include <string>

#include "cursors/Masks.h"
#include "support/BmpDecode.h"
#include "support/Fixture.h"
#include "support/TestPictures.h"
#include "ui/Pictures.h"

class CaptureTest : public VelmorixTest {
 protected:
  static constexpr int kTickMs = 300;
  // Never black and never the colour of a cursor; it changes from pixel to pixel.
  static TColor pattern(int x, int y) { return RGB(40 + x % 211, 40 + y % 199, 90 + (x + y) % 7); }
  static constexpr TColor kCursorColor = RGB(30, 144, 255);

  void paint_screen() {
    for (int y = 0; y < desktop.screen.Height(); ++y)
      for (int x = 0; x < desktop.screen.Width(); ++x) desktop.screen.SetPixel(x, y, pattern(x, y));
  }

  // The program started on the patterned screen with the pointer at (400, 300).
  void start_on_patterned_screen() {
    paint_screen();
    desktop.set_pointer(400, 300);
    start();
  }

  // [Alt] is down for exactly one of the coming ticks.
  void press_alt_for_one_tick() {
    desktop.set_alt(true);
    desktop.set_alt_at(desktop.now() + kTickMs + 1, false);
  }
  // Long enough for that tick and a whole capture.
  void capture_with_alt() {
    press_alt_for_one_tick();
    desktop.run_for(4000);
  }

  void choose_cursor_color(TColor color) {
    desktop.answer_color(color);
    click(*form().Button3);
  }
  // Alternate Cursor mode; no warning, since a cursor is chosen first.
  void choose_alternate(TRadioButton* TForm1::*radio) {
    click(*(form().*radio));
    click(*form().Button1);
  }

  // The picture as another program reads the file; a failure when it cannot be read.
  static TBitmap decoded(const std::string& path) {
    std::optional<TBitmap> picture = decode_bmp_file(path);
    if (!picture) ADD_FAILURE() << path << " cannot be read";
    return picture.value_or(TBitmap());
  }

  // The screen with the mask's pixels set to colour at (x, y), clipped to the screen.
  TBitmap screen_with_mask(MaskId id, int x, int y, TColor color) const {
    TBitmap expected = desktop.screen;
    for (const MaskPixel& pixel : cursor_mask(id).pixels) expected.SetPixel(x + pixel.x, y + pixel.y, color);
    return expected;
  }

  // The screen with the owl at the pointer (400, 300) and its arrow in `arrow`.
  TBitmap screen_with_memo(TColor arrow) const {
    TBitmap expected = desktop.screen;
    TBitmap memo = pictures::memo_picture();
    memo.Transparent = true;
    expected.Canvas().Draw(400, 300, memo);
    for (const MaskPixel& pixel : cursor_mask(MaskId::MemoArrow).pixels)
      expected.SetPixel(400 + pixel.x, 300 + pixel.y, arrow);
    return expected;
  }
};
