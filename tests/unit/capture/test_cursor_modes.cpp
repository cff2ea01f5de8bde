// The two cursor modes: the buttons and lamps that switch them, the warning without a chosen
// cursor, and the original capture with the real cursor drawn in.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "capture/CaptureFixture.h"
#include "capture/CursorModes.h"
#include "support/Boxes.h"

namespace {

// Drives the form with clicks on a simulated desktop and checks the mode flag, the two blink flags
// and the lamp images after a switch. For the capture, two builders draw cursors pixel by pixel
// and a third function works out the bitmap Image17 should hold. The capture test lays that bitmap
// over the desktop's screen to predict the saved file, then decodes the file and compares the two.
const char* const kOriginalFile = "captured_screen_with_original_cursor.bmp";

using CursorModes = CaptureTest;

TEST_F(CursorModes, AlternateWithoutAChosenCursorWarnsAndLeavesBothLampsDark) {
  start();
  bool lamp_lit_during_warning = false;
  // The lamp is lit only while the box is open, so its state has to be read from inside the answer
  // callback; after the click it is dark again.
  desktop.answer_box("はい(&Y)", [&] { lamp_lit_during_warning = form().Image19->Visible(); });
  click(*form().Button1);

  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(box_difference(desktop.boxes[0].request,
                           warning_box("　　　　　　代替カーソルの指定がありません\n\n"
                                       "各種カーソルに対応するラジオボタンをクリックして下さい",
                                       "はい(&Y)")),
            "");
  EXPECT_TRUE(lamp_lit_during_warning);
  EXPECT_FALSE(form().Image18->Visible());
  EXPECT_FALSE(form().Image19->Visible());
  // The warning does not cancel the switch: the flags already name the alternate mode, and only
  // the lamp stays dark.
  EXPECT_EQ(capture_mode_state().original_mode, 0);
  EXPECT_EQ(capture_mode_state().original_lamp_blink, 0);
  EXPECT_EQ(capture_mode_state().alternate_lamp_blink, 1);
}

TEST_F(CursorModes, ButtonsSwitchModeAndLamps) {
  start();
  // Choosing a cursor first is what keeps Button1 from raising the warning box.
  click(*form().RadioButton7);
  click(*form().Button1);
  EXPECT_TRUE(desktop.boxes.empty());
  EXPECT_EQ(capture_mode_state().original_mode, 0);
  EXPECT_FALSE(form().Image18->Visible());
  EXPECT_TRUE(form().Image19->Visible());

  click(*form().Button6);
  EXPECT_EQ(capture_mode_state().original_mode, 1);
  EXPECT_EQ(capture_mode_state().original_lamp_blink, 1);
  EXPECT_EQ(capture_mode_state().alternate_lamp_blink, 0);
  EXPECT_TRUE(form().Image18->Visible());
  EXPECT_FALSE(form().Image19->Visible());
}

// The cursor as Image17 should hold it: its opaque pixels on black, cut to 48 × 48.
TBitmap on_black_cut_to_48(const std::optional<TIcon>& cursor) {
  TBitmap expected(48, 48);
  if (!cursor) return expected;
  // The smaller of 48 and the cursor's size bounds both loops, so the 12 × 19 arrow is never read
  // past its edge and the 64 × 64 square stops at column and row 47.
  for (int y = 0; y < std::min(48, cursor->Height()); ++y)
    for (int x = 0; x < std::min(48, cursor->Width()); ++x)
      if (cursor->Argb(x, y) >> 24 == 0xFF) expected.SetPixel(x, y, color_from_pixel(cursor->Argb(x, y)));
  return expected;
}

// 12 × 19: a white arrow with a black outline, like the system's standard pointer.
TIcon outlined_arrow() {
  TIcon arrow(12, 19);
  // Row 10 fills columns 0 to 10, black at 0 and 10 and white between. From row 12 on the diagonal
  // has left the icon, so only column 0 is black, until row 18 closes the shape.
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x <= std::min(y, 11); ++x)
      arrow.SetArgb(x, y, x == 0 || x == y || y == 18 ? 0xFF000000 : 0xFFFFFFFF);
  return arrow;
}

// 64 × 64: an opaque green square from (2, 2) to (61, 61).
TIcon large_square() {
  TIcon square(64, 64);
  for (int y = 2; y < 62; ++y)
    for (int x = 2; x < 62; ++x) square.SetArgb(x, y, 0xFF20C040);
  return square;
}

TEST_F(CursorModes, OriginalCaptureDrawsTheRealCursorWithoutItsBlackOutlineCutTo48) {
  if (!bmp_decoder_available()) GTEST_SKIP() << "built without an independent BMP decoder";
  struct Case {
    const char* name;
    std::optional<TIcon> cursor;
  };
  const Case kCases[] = {
      {"outlined arrow", outlined_arrow()},
      {"larger than 48 x 48", large_square()},
      {"no cursor shown", std::nullopt},
  };
  start_on_patterned_screen();
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    desktop.cursor = each.cursor;
    capture_with_alt();

    const TBitmap captured = on_black_cut_to_48(each.cursor);
    ASSERT_TRUE(form().Image17->Picture.HasBitmap());
    EXPECT_EQ(picture_difference(form().Image17->Picture.Bitmap(), captured), "");

    // Black in Image17 stands for both the outline and the empty area, so those pixels keep the
    // screen's own colour. Without a cursor the expected file is the plain screen.
    TBitmap expected = desktop.screen;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x)
        if (captured.Pixel(x, y) != clBlack) expected.SetPixel(400 + x, 300 + y, captured.Pixel(x, y));
    EXPECT_EQ(picture_difference(decoded(kOriginalFile), expected), "");
  }
  // The arrow's outline was left out and its inside drawn.
  desktop.cursor = outlined_arrow();
  capture_with_alt();
  const TBitmap screenshot = decoded(kOriginalFile);
  // With the cursor's corner at (400, 300), this is arrow pixel (0, 10), on the outline; the next
  // one is (1, 10), inside.
  EXPECT_EQ(screenshot.Pixel(400, 310), pattern(400, 310));
  EXPECT_EQ(screenshot.Pixel(401, 310), clWhite);
}

}  // namespace
