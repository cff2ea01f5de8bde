// The window as it looks: the simulated window renders the form's paint list, the same list the
// real backends replay, so these tests see the disc, the lamps, the bevels, the pictures and the
// labels where the user sees them.
#include "capture/CaptureFixture.h"
#include "ui/Pictures.h"
#include "capture/Tick.h"

#include <algorithm>

namespace {

constexpr TColor kShadow = RGB(160, 160, 160);
constexpr TColor kOlive = RGB(128, 128, 0);

class WindowLook : public CaptureTest {
 protected:
  TBitmap look() { return window().render(); }

  // The text runs of the last render that start at this point of the client area.
  std::vector<PaintText> texts_at(int left, int top) {
    std::vector<PaintText> found;
    for (const PaintText& text : desktop.window().texts)
      if (text.origin == TPoint{left, top}) found.push_back(text);
    return found;
  }

  // The picture drawn with its top-left corner at (left, top), black left out, onto black, and
  // cut at width x height when given.
  static void expect_picture_at(const TBitmap& client, const TBitmap& picture, int left, int top, int width = 0,
                                int height = 0) {
    for (int y = 0; y < (height ? height : picture.Height()); ++y)
      for (int x = 0; x < (width ? width : picture.Width()); ++x)
        ASSERT_EQ(client.Pixel(left + x, top + y), picture.Pixel(x, y)) << "at (" << x << ", " << y << ")";
  }
};

TEST_F(WindowLook, TheDiscSitsInItsFrameOnTheBlackWindow) {
  start();
  const TBitmap client = look();
  expect_picture_at(client, pictures::four_colour_disc(), 16, 75);
  EXPECT_EQ(client.Pixel(16 + 8, 75 + 8), RGB(255, 255, 0));   // yellow, top left
  EXPECT_EQ(client.Pixel(16 + 24, 75 + 24), RGB(255, 0, 0));   // red, bottom right
  EXPECT_EQ(client.Pixel(16 + 16, 75 + 8), clBlack);           // the cross
  EXPECT_EQ(client.Pixel(740, 300), clBlack);                  // the bare window
}

TEST_F(WindowLook, TheLampAboveTheModeButtonIsLitAndDarkInTurn) {
  start();
  const TBitmap lamp = pictures::lamp_bar();
  // Lit at the start, dark after the first tick, lit after the second.
  const bool lit_after[] = {true, false, true, false};
  for (int tick = 0; tick < 4; ++tick) {
    SCOPED_TRACE("after tick " + std::to_string(tick));
    if (tick > 0) desktop.run_for(kTickMs);
    const TBitmap client = look();
    for (int x = 0; x < 89; x += 11)
      EXPECT_EQ(client.Pixel(648 + x, 6), lit_after[tick] ? lamp.Pixel(x, 1) : clBlack);
    // The bar is longer than its control and is cut at the control's edge.
    EXPECT_EQ(client.Pixel(648 + 89, 6), clBlack);
    // The other lamp stays dark: no alternate cursor is chosen.
    EXPECT_EQ(client.Pixel(19 + 40, 6), clBlack);
  }
}

TEST_F(WindowLook, BevelsHaveLightAndShadedEdges) {
  start();
  const TBitmap client = look();
  // Bevel7: a raised box from (0, 0) to (120, 235): light top and left, shaded right and bottom.
  EXPECT_EQ(client.Pixel(0, 100), clWhite);
  EXPECT_EQ(client.Pixel(60, 0), clWhite);
  EXPECT_EQ(client.Pixel(120, 100), kShadow);
  EXPECT_EQ(client.Pixel(60, 235), kShadow);
  // Bevel8: a lowered box from (632, 0) to (752, 228): the other way round.
  EXPECT_EQ(client.Pixel(632, 100), kShadow);
  EXPECT_EQ(client.Pixel(752, 100), clWhite);
  EXPECT_EQ(client.Pixel(700, 228), clWhite);
  // Bevel1: a raised etched frame: a light line with a shaded one just inside it.
  EXPECT_EQ(client.Pixel(16, 127), clWhite);
  EXPECT_EQ(client.Pixel(17, 127), kShadow);
  EXPECT_EQ(client.Pixel(101, 127), kShadow);
  EXPECT_EQ(client.Pixel(100, 127), clWhite);
}

TEST_F(WindowLook, CursorPicturesShowInTheChosenColourWithBlackLeftOut) {
  start();
  choose_cursor_color(kCursorColor);
  const TBitmap client = look();
  struct Place {
    TImage* TForm1::*image;
    int left, top;
  };
  for (const Place& place : {Place{&TForm1::Image11, 152, 11}, Place{&TForm1::Image2, 152, 83},
                             Place{&TForm1::Image6, 152, 139}, Place{&TForm1::Image7, 224, 139}}) {
    const TImage& image = *(form().*place.image);
    const TBitmap& picture = image.Picture.Bitmap();
    SCOPED_TRACE(image.Name);
    // A picture taller than its control is cut at the control's edge.
    expect_picture_at(client, picture, place.left, place.top, image.Width, std::min(image.Height, picture.Height()));
    int coloured = 0;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) coloured += client.Pixel(place.left + x, place.top + y) == kCursorColor;
    EXPECT_GT(coloured, 0);
  }
}

TEST_F(WindowLook, TheReducedScreenshotFillsItsFrameAfterACapture) {
  // Four solid quadrants; the bottom-left one sets the picture's see-through colour.
  for (int y = 0; y < desktop.screen.Height(); ++y)
    for (int x = 0; x < desktop.screen.Width(); ++x)
      desktop.screen.SetPixel(x, y, y < 512 ? (x < 640 ? clRed : clLime) : (x < 640 ? clBlue : clWhite));
  desktop.set_pointer(1000, 100);
  start();
  click(*form().RadioButton13);
  click(*form().Button1);
  capture_with_alt();
  ASSERT_FALSE(form().Image1->Picture.Empty());

  const TBitmap client = look();
  // Image1 is 241 x 193 at (368, 27): the 1280 x 1024 screen reduced into it.
  EXPECT_EQ(client.Pixel(368 + 10, 27 + 10), clRed);
  EXPECT_EQ(client.Pixel(368 + 230, 27 + 180), clWhite);
  EXPECT_EQ(client.Pixel(368 + 10, 27 + 180), clBlack);  // the see-through blue quarter
  // The cursor drawn at (1000, 100) shows in the green quarter of the thumbnail.
  bool cursor_seen = false;
  for (int y = 27 + 15; y < 27 + 35; ++y)
    for (int x = 368 + 185; x < 368 + 200; ++x) cursor_seen |= client.Pixel(x, y) != clLime;
  EXPECT_TRUE(cursor_seen);
  // The frame around it stays.
  EXPECT_EQ(client.Pixel(360, 100), kShadow);
}

TEST_F(WindowLook, LabelsShowTheirTextsInTheirFontsAndColours) {
  desktop.screen.Canvas().FillRect({0, 0, 1280, 1024}, RGB(12, 200, 34));
  start();
  look();
  const std::vector<PaintText> name = texts_at(160, 3);
  ASSERT_EQ(name.size(), 1u);
  EXPECT_EQ(name[0].text, "color_15");
  EXPECT_EQ(name[0].color, kOlive);
  EXPECT_EQ(name[0].font.Name, "ＭＳ Ｐゴシック");
  EXPECT_EQ(name[0].font.Height, 12);

  // Until the first tick the date label holds the vertical caption, a character a line.
  const std::vector<std::string> vertical = {"代", "替", "カ", " |", "ソ", "ル", "選", "択", "釦"};
  for (std::size_t i = 0; i < vertical.size(); ++i) {
    const std::vector<PaintText> line = texts_at(16, 248 + 12 * int(i));
    ASSERT_EQ(line.size(), 1u) << i;
    EXPECT_EQ(line[0].text, vertical[i]);
    EXPECT_EQ(line[0].font.Name, "OCRB");
  }

  // After a tick: the clock, and the swatch filled with the colour under the pointer.
  desktop.run_for(kTickMs);
  const TBitmap client = look();
  ASSERT_EQ(texts_at(24, 264).size(), 1u);
  EXPECT_EQ(texts_at(24, 264)[0].text, "09：05");
  EXPECT_EQ(client.Pixel(16 + 2, 115 + 2), RGB(12, 200, 34));
}

TEST_F(WindowLook, ATickRepaintsOnlyWhatItChanged) {
  start();
  desktop.run_for(kTickMs);
  window().invalidated.clear();
  desktop.run_for(kTickMs);
  ASSERT_FALSE(window().invalidated.empty());
  const TRect reduced_image{368, 27, 368 + 241, 27 + 193};
  const TRect preview{296, 11, 296 + 15, 11 + 22};  // the live preview is off: nothing changes there
  const TRect lamp{648, 5, 648 + 89, 5 + 3};
  bool lamp_repainted = false;
  for (const TRect& area : window().invalidated) {
    EXPECT_TRUE(is_empty(intersection(area, reduced_image)));
    EXPECT_TRUE(is_empty(intersection(area, preview)));
    EXPECT_LE(area.Width() * area.Height(), 100 * 30) << "a large area was repainted";
    lamp_repainted |= area.Left == lamp.Left && area.Top == lamp.Top && area.Right == lamp.Right;
  }
  EXPECT_TRUE(lamp_repainted);
}

TEST_F(WindowLook, ThePointerOnPaintedControls) {
  start();
  // Label24, the seconds: a press and a release on it switch the seconds off.
  form().MouseDown({80 + 2, 264 + 2}, true);
  form().MouseUp({80 + 2, 264 + 2}, true);
  EXPECT_EQ(tick_state().show_seconds, 0);
  // Pressed on it but released elsewhere: no click.
  form().MouseDown({80 + 2, 264 + 2}, true);
  form().MouseUp({700, 300}, true);
  EXPECT_EQ(tick_state().show_seconds, 0);
  // The right button clicks nothing.
  form().MouseDown({80 + 2, 264 + 2}, false);
  form().MouseUp({80 + 2, 264 + 2}, false);
  EXPECT_EQ(tick_state().show_seconds, 0);

  // The color_48 picture chooses 100 %, as its radio button does.
  click(*form().RadioButton3);
  ASSERT_EQ(scale_factor, 1.5);
  form().MouseDown({152 + 10, 139 + 30}, true);
  form().MouseUp({152 + 10, 139 + 30}, true);
  EXPECT_EQ(scale_factor, 1.0);
  EXPECT_TRUE(form().RadioButton1->Checked());
}

}  // namespace
