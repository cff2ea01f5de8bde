// The colour of the alternate cursors: the colour dialog, the three colour files, and the
// painting of the fill pictures, the outline pictures and the memo arrow.
#include "support/Fixture.h"

#include <string>
#include <vector>

#include "cursors/Masks.h"
#include "cursors/CursorColor.h"

namespace {

const char* const kRedFile = "image2_Hex_R_sw_0574_0207.bin";
const char* const kGreenFile = "image2_Hex_G_sw_0574_0207.bin";
const char* const kBlueFile = "image2_Hex_B_sw_0574_0207.bin";

constexpr TColor kWhite = 0x00FFFFFF;
constexpr TColor kNearBlack = 0x00000001;

struct CursorPicture {
  const char* name;
  TImage* TForm1::*image;
  MaskId mask;
};
const CursorPicture kFillPictures[] = {
    {"Image11", &TForm1::Image11, MaskId::Fill15}, {"Image5", &TForm1::Image5, MaskId::Fill20},
    {"Image2", &TForm1::Image2, MaskId::Fill32},   {"Image6", &TForm1::Image6, MaskId::Fill48},
};
const CursorPicture kOutlinePictures[] = {
    {"Image12", &TForm1::Image12, MaskId::Outline15}, {"Image9", &TForm1::Image9, MaskId::Outline20},
    {"Image8", &TForm1::Image8, MaskId::Outline32},   {"Image7", &TForm1::Image7, MaskId::Outline48},
};

TBitmap& bitmap_of(const CursorPicture& picture) { return (Form1->*picture.image)->Picture.Bitmap(); }

// Every pixel of the mask holds `inside`, every other pixel black. Reports the first pixel
// that differs.
void expect_mask_in(const TBitmap& bitmap, MaskId id, TColor inside) {
  const CursorMask& mask = cursor_mask(id);
  ASSERT_EQ(bitmap.Width(), mask.width);
  ASSERT_EQ(bitmap.Height(), mask.height);
  std::vector<bool> in_mask(std::size_t(mask.width * mask.height), false);
  for (const MaskPixel& pixel : mask.pixels) in_mask[std::size_t(pixel.y * mask.width + pixel.x)] = true;
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) {
      const TColor expected = in_mask[std::size_t(y * mask.width + x)] ? inside : clBlack;
      if (bitmap.Pixel(x, y) != expected) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << bitmap.Pixel(x, y) << ", not "
                      << expected;
        return;
      }
    }
}

// The fill pictures filled with `fill`, the outline pictures drawn in `outline`.
void expect_pictures(TColor fill, TColor outline) {
  for (const CursorPicture& picture : kFillPictures) {
    SCOPED_TRACE(picture.name);
    expect_mask_in(bitmap_of(picture), picture.mask, fill);
  }
  for (const CursorPicture& picture : kOutlinePictures) {
    SCOPED_TRACE(picture.name);
    expect_mask_in(bitmap_of(picture), picture.mask, outline);
  }
}

void expect_memo_arrow_in(TColor color) {
  const TBitmap& memo = Form1->Image16->Picture.Bitmap();
  for (const MaskPixel& pixel : cursor_mask(MaskId::MemoArrow).pixels)
    if (memo.Pixel(pixel.x, pixel.y) != color) {
      ADD_FAILURE() << "memo arrow pixel (" << pixel.x << ", " << pixel.y << ")";
      return;
    }
}

class CursorColor : public VelmorixTest {
 protected:
  static void write_color_files(const std::string& red, const std::string& green, const std::string& blue) {
    write_file(kRedFile, red);
    write_file(kGreenFile, green);
    write_file(kBlueFile, blue);
  }
};

// No colour chosen yet: the dialog holds black and the fill pictures stay white; the outlines
// and the memo arrow are drawn in near-black, so that they are not left out as the key colour.
TEST_F(CursorColor, FirstStartDrawsTheOutlinesInNearBlack) {
  start();
  EXPECT_EQ(cursor_color_in_use(), kWhite);
  EXPECT_EQ(form().ColorDialog1->Color, clBlack);
  expect_pictures(kWhite, kNearBlack);
  expect_memo_arrow_in(kNearBlack);
  EXPECT_FALSE(form().Image16->Visible());
}

TEST_F(CursorColor, ChosenColourIsWrittenAsHexDigitsAndRestoredAfterRestart) {
  struct Case {
    TColor chosen;
    const char *red, *green, *blue;
    TColor in_use;  // black is stored and painted as near-black
  };
  const Case cases[] = {
      {RGB(255, 0, 0), "FF", "00", "00", RGB(255, 0, 0)},
      {RGB(30, 144, 255), "1E", "90", "FF", RGB(30, 144, 255)},
      {clBlack, "01", "00", "00", kNearBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.chosen);
    restart();
    int dialog_open_while_choosing = -1;
    desktop.answer_color(c.chosen, [&] { dialog_open_while_choosing = dialog_open; });

    click(*form().Button3);

    EXPECT_EQ(dialog_open_while_choosing, 1);
    EXPECT_EQ(dialog_open, 0);
    EXPECT_EQ(read_file(kRedFile), c.red);
    EXPECT_EQ(read_file(kGreenFile), c.green);
    EXPECT_EQ(read_file(kBlueFile), c.blue);
    EXPECT_EQ(cursor_color_in_use(), c.in_use);
    EXPECT_EQ(form().ColorDialog1->Color, c.in_use);
    expect_pictures(c.in_use, c.in_use);

    restart();
    EXPECT_EQ(cursor_color_in_use(), c.in_use);
    EXPECT_EQ(form().ColorDialog1->Color, c.in_use);
    expect_pictures(c.in_use, c.in_use);
    expect_memo_arrow_in(c.in_use);
    EXPECT_FALSE(form().Image16->Visible());
  }
}

TEST_F(CursorColor, ColourFilesAreReadAsTheirLastLineInBase16) {
  struct Case {
    const char *red, *green, *blue;
    TColor restored;
  };
  const Case cases[] = {
      {"ff\n", "00", "00", RGB(255, 0, 0)},      // lower case and a line break
      {"1FF", "00", "00", RGB(255, 0, 0)},       // the low 8 bits of 511
      {"123456789", "-1", "00", RGB(255, 255, 0)},  // too long saturates at 7FFFFFFF; -1 is all ones
      {"00", "7\n20", "0x40", RGB(0, 32, 64)},   // the last line counts; a 0x prefix is accepted
      {"12zz", " 3", "", RGB(18, 3, 0)},         // stops at a non-digit, skips blanks, empty is 0
      {"00", "00", "00", kNearBlack},            // black would be the pictures' transparent colour
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.red << "|" << c.green << "|" << c.blue);
    write_color_files(c.red, c.green, c.blue);

    restart();

    EXPECT_EQ(cursor_color_in_use(), c.restored);
    EXPECT_EQ(form().ColorDialog1->Color, c.restored);
    expect_pictures(c.restored, c.restored);
    EXPECT_EQ(read_file(kRedFile), c.red);  // nothing is written back
  }
}

TEST_F(CursorColor, NoRestoreUnlessAllThreeFilesExist) {
  for (const char* missing : {kRedFile, kGreenFile, kBlueFile}) {
    SCOPED_TRACE(missing);
    write_color_files("FF", "00", "00");
    std::filesystem::remove(missing);

    restart();

    EXPECT_EQ(cursor_color_in_use(), kWhite);
    EXPECT_EQ(form().ColorDialog1->Color, clBlack);
    expect_pictures(kWhite, kNearBlack);
    EXPECT_FALSE(file_exists(missing));
  }
}

TEST_F(CursorColor, NewColourReplacesOnlyThePixelsOfTheColourBefore) {
  start();
  TBitmap& fill = form().Image2->Picture.Bitmap();
  fill.SetPixel(0, 0, RGB(1, 2, 3));  // a pixel of another colour: never touched
  fill.SetPixel(1, 0, kWhite);         // a pixel of the colour in use: follows it
  desktop.answer_color(RGB(255, 0, 0));
  desktop.answer_color(RGB(0, 0, 255));

  click(*form().Button3);
  click(*form().Button3);

  EXPECT_EQ(fill.Pixel(0, 0), RGB(1, 2, 3));
  EXPECT_EQ(fill.Pixel(1, 0), RGB(0, 0, 255));
  fill.SetPixel(0, 0, clBlack);
  fill.SetPixel(1, 0, clBlack);
  expect_pictures(RGB(0, 0, 255), RGB(0, 0, 255));
}

// Black is stored as near-black, whether it comes from the dialog or from the files, so a
// later colour does not paint the black background of the fill pictures.
TEST_F(CursorColor, BlackNeverBecomesTheColourThatALaterChoiceReplaces) {
  for (const bool from_files : {false, true}) {
    SCOPED_TRACE(from_files ? "black from the files" : "black from the dialog");
    if (from_files) write_color_files("00", "00", "00");
    restart();
    if (!from_files) {
      desktop.answer_color(clBlack);
      click(*form().Button3);
    }
    desktop.answer_color(RGB(0, 255, 0));

    click(*form().Button3);

    expect_pictures(RGB(0, 255, 0), RGB(0, 255, 0));
  }
}

TEST_F(CursorColor, CancelledDialogChangesNothingButDialogOpen) {
  start();
  desktop.answer_color(RGB(255, 0, 0));
  click(*form().Button3);
  for (const char* name : {kRedFile, kGreenFile, kBlueFile}) std::filesystem::remove(name);
  int dialog_open_while_choosing = -1;
  desktop.answer_color(std::nullopt, [&] { dialog_open_while_choosing = dialog_open; });

  click(*form().Button3);

  EXPECT_EQ(dialog_open_while_choosing, 1);
  EXPECT_EQ(dialog_open, 0);
  EXPECT_EQ(cursor_color_in_use(), RGB(255, 0, 0));
  EXPECT_EQ(form().ColorDialog1->Color, RGB(255, 0, 0));
  expect_pictures(RGB(255, 0, 0), RGB(255, 0, 0));
  for (const char* name : {kRedFile, kGreenFile, kBlueFile}) EXPECT_FALSE(file_exists(name)) << name;
}

TEST_F(CursorColor, ChoosingTheColourInUseRewritesTheFilesOnly) {
  start();
  desktop.answer_color(RGB(30, 144, 255));
  click(*form().Button3);
  for (const char* name : {kRedFile, kGreenFile, kBlueFile}) std::filesystem::remove(name);
  desktop.answer_color(RGB(30, 144, 255));

  click(*form().Button3);

  EXPECT_EQ(read_file(kRedFile), "1E");
  EXPECT_EQ(read_file(kGreenFile), "90");
  EXPECT_EQ(read_file(kBlueFile), "FF");
  expect_pictures(RGB(30, 144, 255), RGB(30, 144, 255));
}

}  // namespace
