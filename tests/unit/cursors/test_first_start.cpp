// The first start, before any colour was chosen: every alternate cursor shows in a capture.
// The fill arrows are white; the outlines and the memo arrow are near-black, the colour the
// dialog stores for black, since black itself is the key colour that a capture leaves out.
// The colour dialog still opens with black, and no colour file appears until a colour is
// confirmed.
#include <optional>
#include <tuple>

#include "capture/CaptureFixture.h"

namespace {

const char* const kAlternateFile = "captured_screen_with_alternate_cursor.bmp";
const char* const kColorFiles[] = {"image2_Hex_R_sw_0574_0207.bin", "image2_Hex_G_sw_0574_0207.bin",
                                   "image2_Hex_B_sw_0574_0207.bin"};

constexpr TColor kWhite = 0x00FFFFFF;
constexpr TColor kNearBlack = 0x00000001;

struct Choice {
  const char* name;
  TRadioButton* TForm1::*radio;
  MaskId mask;
  TColor at_first_start;  // the colour the mask's pixels have in the screenshot
};
const Choice kChoices[] = {
    {"color_15", &TForm1::RadioButton7, MaskId::Fill15, kWhite},
    {"color_32", &TForm1::RadioButton13, MaskId::Fill32, kWhite},
    {"tra_15", &TForm1::RadioButton8, MaskId::Outline15, kNearBlack},
    {"tra_20", &TForm1::RadioButton11, MaskId::Outline20, kNearBlack},
    {"tra_32", &TForm1::RadioButton14, MaskId::Outline32, kNearBlack},
    {"tra_48", &TForm1::RadioButton17, MaskId::Outline48, kNearBlack},
};

class FirstStart : public CaptureTest {
 protected:
  void SetUp() override {
    if (!bmp_decoder_available()) GTEST_SKIP() << "built without an independent BMP decoder";
    start_on_patterned_screen();  // in a fresh working folder: no colour files
  }

  void expect_no_color_file() {
    for (const char* name : kColorFiles) EXPECT_FALSE(file_exists(name)) << name;
  }
};

TEST_F(FirstStart, EveryArrowShowsAtThePointer) {
  for (const Choice& choice : kChoices) {
    SCOPED_TRACE(choice.name);
    choose_alternate(choice.radio);
    capture_with_alt();

    EXPECT_EQ(picture_difference(decoded(kAlternateFile), screen_with_mask(choice.mask, 400, 300, choice.at_first_start)),
              "");
    EXPECT_EQ(desktop.boxes.size(), 0u) << last_box_text();
  }
  EXPECT_EQ(form().ColorDialog1->Color, clBlack);
  expect_no_color_file();
}

TEST_F(FirstStart, MemoOwlShowsWithItsArrow) {
  choose_alternate(&TForm1::RadioButton20);
  capture_with_alt();

  EXPECT_EQ(picture_difference(decoded(kAlternateFile), screen_with_memo(kNearBlack)), "");
  EXPECT_FALSE(form().Image16->Visible());
  expect_no_color_file();
}

// The dialog opens with black; cancelling it keeps the first-start pictures and writes nothing,
// and the first colour confirmed replaces the white fill and the near-black outlines alike.
TEST_F(FirstStart, DialogOpensWithBlackAndTheFirstConfirmedColourReplacesBoth) {
  struct Step {
    const char* name;
    std::optional<TColor> answer;  // nothing: cancelled
    TColor fill, outline;          // after the step
    bool files_written;
  };
  const Step kSteps[] = {
      {"cancelled", std::nullopt, kWhite, kNearBlack, false},
      {"red confirmed", RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0), true},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.name);
    std::optional<TColor> preselected;
    desktop.answer_color(step.answer, [&] { preselected = form().ColorDialog1->Color; });
    click(*form().Button3);
    EXPECT_EQ(preselected, std::optional<TColor>(clBlack));

    for (const auto& [radio, mask, color] :
         {std::tuple{&TForm1::RadioButton10, MaskId::Fill20, step.fill},
          std::tuple{&TForm1::RadioButton11, MaskId::Outline20, step.outline}}) {
      choose_alternate(radio);
      capture_with_alt();
      EXPECT_EQ(picture_difference(decoded(kAlternateFile), screen_with_mask(mask, 400, 300, color)), "");
    }
    choose_alternate(&TForm1::RadioButton20);
    capture_with_alt();
    EXPECT_EQ(picture_difference(decoded(kAlternateFile), screen_with_memo(step.outline)), "");
    for (const char* name : kColorFiles) EXPECT_EQ(file_exists(name), step.files_written) << name;
  }
}

}  // namespace
