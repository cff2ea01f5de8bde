// The main window's layout: its ninety controls, their properties and pictures, the tab order.
#include "support/Fixture.h"

#include <set>

namespace {

using MainWindowLayout = VelmorixTest;

TEST_F(MainWindowLayout, HasTheNinetyControlsInCreationOrder) {
  start();
  const std::vector<std::string> expected = {
      "Label1", "Label2", "Label3", "Image2", "Image3", "Bevel1", "Image4", "Bevel3", "Image5", "Image6",
      "Image7", "Image8", "Image9", "Image10", "Image11", "Image12", "Image13", "Image14", "Image15",
      "Label4", "Label5", "Label6", "Label7", "Label8", "Label9", "Label10", "Label11", "Label12",
      "Label13", "Label14", "Label15", "Label16", "Label17", "Label18", "Label19", "Image1", "Bevel4",
      "Bevel5", "Label20", "Label21", "Image16", "Image17", "Bevel6", "Label22", "Image18", "Image19",
      "Bevel7", "Bevel8", "Label23", "Label24", "Label25", "Label26", "Label27", "Label28", "Label29",
      "Label30", "Label31", "Label32", "Label33", "Button1", "Button2", "Button3", "RadioGroup1",
      "RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4", "RadioButton5", "RadioButton6",
      "BitBtn1", "Button5", "Button4", "RadioGroup2", "RadioButton7", "RadioButton8", "RadioButton9",
      "RadioButton10", "RadioButton11", "RadioButton12", "RadioButton13", "RadioButton14",
      "RadioButton15", "RadioButton16", "RadioButton17", "RadioButton18", "RadioButton19", "Button6",
      "BitBtn2", "RadioButton20", "BitBtn3"};
  // Comparing the whole vector checks order as well as presence: two swapped controls fail just as
  // a missing or an extra one does.
  std::vector<std::string> names;
  for (const auto& control : form().Controls()) names.push_back(control->Name);
  EXPECT_EQ(names, expected);
  // The list above holds RadioButton1 to RadioButton20. The two RadioGroup controls are not part
  // of this count.
  EXPECT_EQ(form().RadioButtons().size(), 20u);
}

TEST_F(MainWindowLayout, WindowPropertiesAndComponents) {
  start();
  EXPECT_EQ(form().ClientWidth, 753);
  EXPECT_EQ(form().ClientHeight, 309);
  EXPECT_EQ(form().Color, clBlack);
  EXPECT_TRUE(form().SystemMenuOnly);
  EXPECT_TRUE(form().KeyPreview);
  EXPECT_EQ(form().Font.Name, "ＭＳ Ｐゴシック");
  EXPECT_EQ(form().Font.Height, 12);
  EXPECT_EQ(form().Icon.Width(), 32);
  EXPECT_EQ(form().Timer1->Interval, 300);
  EXPECT_TRUE(form().Timer1->Enabled);
  EXPECT_EQ(form().ColorDialog1->Options.size(), 5u);
  EXPECT_EQ(form().OpenDialog1->Options.size(), 4u);
}

// One row of expected values for a single control. A tab of -1 marks a control outside the tab
// order, as with the labels, while 0 and up is its place in that order.
struct ControlCase {
  const char* name;
  int left, top, width, height;
  const char* caption;
  const char* font_name;
  int font_height;
  TColor font_color;
  bool bold;
  int tab;
};

class ControlProperties : public VelmorixTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlProperties, MatchTheLayout) {
  start();
  const ControlCase& c = GetParam();
  TControl* control = form().FindControl(c.name);
  // The assertion ends the test when no control has this name, since the lines below dereference
  // the pointer.
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->Left, c.left);
  EXPECT_EQ(control->Top, c.top);
  EXPECT_EQ(control->Width, c.width);
  EXPECT_EQ(control->Height, c.height);
  EXPECT_EQ(control->Caption(), c.caption);
  EXPECT_EQ(control->Font().Name, c.font_name);
  EXPECT_EQ(control->Font().Height, c.font_height);
  EXPECT_EQ(control->Font().Color, c.font_color);
  EXPECT_EQ(control->Font().Bold, c.bold);
  EXPECT_EQ(control->TabOrder, c.tab);
}

// Short name for the font that most rows of the table share. It keeps each row on one line.
const char* const G = "ＭＳ Ｐゴシック";
// The lambda at the end names each case after its control, so a failure reads
// Samples/ControlProperties.MatchTheLayout/Button1 instead of ending in an index. GoogleTest needs
// these names to be unique and made of letters, digits or underscores, so a control can have only
// one row here.
INSTANTIATE_TEST_SUITE_P(
    Samples, ControlProperties,
    ::testing::Values(
        ControlCase{"Label1", 8, 75, 42, 10, "", "OCRB", 11, clWindowText, false, -1},
        ControlCase{"Label4", 160, 209, 33, 12, "塗潰し", G, 12, clOlive, false, -1},
        ControlCase{"Label20", 16, 248, 89, 12, "代\n替\nカ\n |\nソ\nル\n選\n択\n釦", "OCRB", 12, clOlive, false, -1},
        ControlCase{"Label31", 688, 288, 61, 12, "+2sec delay", G, 12, clRed, false, -1},
        ControlCase{"Button1", 8, 11, 105, 41, "Alternate Cursor", G, 12, clBlack, true, 0},
        ControlCase{"Button3", 8, 171, 105, 25, "Select  color", G, 12, clBlack, false, 2},
        ControlCase{"Button4", 640, 232, 105, 25, "Win10対策(性能)", "OCRB", 12, clBlack, false, 12},
        ControlCase{"Button5", 640, 259, 105, 25, "Win10対策（あA）", G, 12, clBlack, false, 11},
        ControlCase{"Button6", 640, 11, 105, 41, "Original Curor", G, 12, clBlack, true, 27},
        ControlCase{"BitBtn1", 61, 76, 47, 36, "← 初めに\nチェック！\n-------", G, 9, clRed, false, 10},
        ControlCase{"BitBtn2", 640, 155, 105, 49, " Minimize\n(resizable)", G, 12, clBlack, true, 28},
        ControlCase{"BitBtn3", 8, 200, 35, 30, "", G, 12, clBlack, false, 30},
        ControlCase{"RadioButton4", 64, 147, 13, 13, "", G, 12, clBlack, false, 7},
        ControlCase{"RadioButton19", 432, 251, 57, 17, "ico file", G, 12, clOlive, false, 26},
        ControlCase{"RadioButton20", 432, 232, 57, 17, "memo", G, 12, clOlive, false, 29}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowLayout, OnlyTheNamedControlsAreHiddenOrDisabledAndOnlyBitBtn3HasAHint) {
  start();
  // The sets collect what differs over all controls and are compared whole. A control that is
  // hidden without being listed fails the test just as a listed one that is visible does, and
  // creation order plays no part.
  std::set<std::string> hidden, disabled, hinted;
  for (const auto& control : form().Controls()) {
    if (!control->Visible()) hidden.insert(control->Name);
    if (!control->Enabled()) disabled.insert(control->Name);
    // Name and hint are joined into one entry, so a single comparison with "BitBtn3:Close" checks
    // both which control shows a hint and what it says.
    if (control->ShowHint) hinted.insert(control->Name + ":" + control->Hint);
  }
  // Start-up hides the lamp above "Alternate Cursor" and the ico preview.
  EXPECT_EQ(hidden, (std::set<std::string>{"Label1", "Image16", "Label33", "Button2", "RadioGroup1",
                                           "RadioGroup2", "Image19", "Image4"}));
  EXPECT_EQ(disabled, (std::set<std::string>{"RadioButton9", "RadioButton12", "RadioButton15", "RadioButton18"}));
  EXPECT_EQ(hinted, std::set<std::string>{"BitBtn3:Close"});
}

TEST_F(MainWindowLayout, TabOrderIsUniqueOverTheFocusableControls) {
  start();
  std::set<int> orders;
  int focusable = 0;
  // Labels and other controls with a negative TabOrder are left out. For the rest, the counter
  // takes each control and the set takes each distinct number, so a number used twice makes the
  // two totals differ.
  for (const auto& control : form().Controls())
    if (control->TabOrder >= 0) {
      ++focusable;
      orders.insert(control->TabOrder);
    }
  // The four checks together prove that the numbers run from 0 to 30 without a gap: 31 distinct
  // integers with 0 as the smallest and 30 as the largest leave no room for a missing one.
  EXPECT_EQ(focusable, 31);
  EXPECT_EQ(orders.size(), 31u);
  EXPECT_EQ(*orders.begin(), 0);
  EXPECT_EQ(*orders.rbegin(), 30);
}

// Expected picture size and drawing flags of one image. The size is that of the picture, not of
// the control, and 0 by 0 is expected where no picture has been loaded after start-up, as for
// Image1.
struct ImageCase {
  const char* name;
  int picture_width, picture_height;
  bool transparent, stretch;
};

class ImagePictures : public VelmorixTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ImagePictures, HaveTheirPictureSizeAndFlags) {
  start();
  const ImageCase& c = GetParam();
  // The cast gives null both for an unknown name and for a control of another type, so the
  // assertion below covers the two cases before the pointer is used.
  auto* image = dynamic_cast<TImage*>(form().FindControl(c.name));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Picture.Width(), c.picture_width);
  EXPECT_EQ(image->Picture.Height(), c.picture_height);
  EXPECT_EQ(image->Transparent(), c.transparent);
  EXPECT_EQ(image->Stretch, c.stretch);
  // An image can be marked transparent while it holds no bitmap, so HasBitmap() is asked before
  // Bitmap(). Images that are not transparent, such as Image18, skip these two checks.
  if (image->Picture.HasBitmap() && c.transparent) {
    EXPECT_TRUE(image->Picture.Bitmap().Transparent) << "the picture keeps its see-through colour when drawn";
    EXPECT_EQ(image->Picture.Bitmap().TransparentColor(), clBlack);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ImagePictures,
    ::testing::Values(ImageCase{"Image1", 0, 0, true, true}, ImageCase{"Image2", 32, 45, true, true},
                      ImageCase{"Image3", 32, 32, true, false}, ImageCase{"Image4", 0, 0, true, true},
                      ImageCase{"Image5", 20, 28, true, false}, ImageCase{"Image6", 48, 69, true, false},
                      ImageCase{"Image7", 48, 69, true, false}, ImageCase{"Image8", 32, 46, true, false},
                      ImageCase{"Image9", 20, 29, true, false}, ImageCase{"Image10", 48, 69, true, false},
                      ImageCase{"Image11", 15, 22, true, false}, ImageCase{"Image12", 15, 22, true, false},
                      ImageCase{"Image13", 15, 22, true, false}, ImageCase{"Image14", 20, 29, true, false},
                      ImageCase{"Image15", 32, 46, true, false}, ImageCase{"Image16", 323, 491, true, false},
                      ImageCase{"Image17", 0, 0, true, true}, ImageCase{"Image18", 93, 3, false, false},
                      ImageCase{"Image19", 93, 3, false, false}),
    [](const ::testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowLayout, CloseButtonCarriesItsGlyph) {
  start();
  EXPECT_EQ(form().BitBtn3->Glyph.Width(), 23);
  EXPECT_EQ(form().BitBtn3->Glyph.Height(), 24);
}

TEST_F(MainWindowLayout, PictureOfColor48RunsTheHundredPercentHandler) {
  start();
  // The scale is first moved away from 1.0. Without this click, and the assertion that it worked,
  // the expectations after the click on Image6 could hold even if that click did nothing.
  click(*form().RadioButton3);
  ASSERT_EQ(scale_factor, 1.5);
  click(*form().Image6);
  EXPECT_EQ(scale_factor, 1.0);
  EXPECT_TRUE(form().RadioButton1->Checked());
  EXPECT_EQ(form().Label3->Caption(), "100%");
}

}  // namespace
