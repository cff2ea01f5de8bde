// The display scale: its six radio buttons, the scale file, its restore at start-up, the way a
// scale change clears the cursor choice, and the guidance box.
#include "cursors/AlternateCursors.h"
#include "support/Boxes.h"
#include "support/Fixture.h"
#include "calibration/DisplayScale.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const kScaleFile = "screen_copy_1st_0574_0207.bin";

struct Scale {
  int percent;
  double factor;
  TRadioButton* TForm1::*button;
};
const Scale kScales[] = {
    {100, 1.0, &TForm1::RadioButton1},  {125, 1.25, &TForm1::RadioButton2}, {150, 1.5, &TForm1::RadioButton3},
    {175, 1.75, &TForm1::RadioButton4}, {200, 2.0, &TForm1::RadioButton5},  {250, 2.5, &TForm1::RadioButton6},
};
const Scale& scale(int percent) {
  for (const Scale& each : kScales)
    if (each.percent == percent) return each;
  throw std::logic_error("no such scale");
}

std::vector<std::string> checked_radio_buttons() {
  std::vector<std::string> names;
  for (const TRadioButton* button : Form1->RadioButtons())
    if (button->Checked()) names.push_back(button->Name);
  return names;
}

class DisplayScale : public VelmorixTest {
 protected:
  // The scale in force, as the program shows and keeps it.
  static void expect_scale(int percent) {
    EXPECT_EQ(scale_factor, scale(percent).factor);
    EXPECT_EQ(Form1->Label3->Caption(), std::to_string(percent) + "%");
    EXPECT_EQ(read_file(kScaleFile), std::to_string(percent));
  }
};

TEST_F(DisplayScale, StartUpAppliesTheLastLineOfTheScaleFileOrElse100) {
  struct Case {
    std::optional<std::string> content;  // none: no file
    int applied;
  };
  const Case cases[] = {
      {std::nullopt, 100}, {"175", 175},       {"250", 250}, {"125\n", 100},    {"125\n200", 200},
      {"200\n125\n", 100}, {"garbage", 100},   {"", 100},    {" 150", 100},     {"0150", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content));
    std::filesystem::remove(kScaleFile);
    if (c.content) write_file(kScaleFile, *c.content);

    restart();

    expect_scale(c.applied);
    EXPECT_EQ(restored_scale_percent(), c.applied);
    EXPECT_EQ(checked_radio_buttons(), std::vector<std::string>{(form().*scale(c.applied).button)->Name});
  }
}

TEST_F(DisplayScale, EachScaleButtonSetsTheScaleAndClearsTheCursorChoice) {
  start();
  for (const Scale& each : kScales) {
    SCOPED_TRACE(each.percent);
    click(*form().RadioButton7);  // color_15, which also unchecks the scale buttons
    form().Image19->SetVisible(true);
    form().Image4->SetVisible(true);

    click(*(form().*each.button));

    expect_scale(each.percent);
    EXPECT_EQ(checked_radio_buttons(), std::vector<std::string>{(form().*each.button)->Name});
    EXPECT_FALSE(cursor_chosen());
    EXPECT_FALSE(form().Image19->Visible());
    EXPECT_FALSE(form().Image4->Visible());
    EXPECT_TRUE(file_exists("radio7.bin"));
  }
}

// The choice files stay, so the cursor comes back after a restart, with the new scale.
TEST_F(DisplayScale, ScaleChangeAfterTra20ClearsTheChoiceUntilTheNextStart) {
  start();
  click(*form().RadioButton11);
  click(*form().RadioButton3);
  EXPECT_EQ(choice_tra_20, 0);
  EXPECT_FALSE(form().RadioButton11->Checked());
  EXPECT_EQ(read_file("radio11.bin"), "11");

  restart();

  EXPECT_EQ(choice_tra_20, 1);
  EXPECT_EQ(checked_radio_buttons(), std::vector<std::string>{"RadioButton11"});
  expect_scale(150);
}

TEST_F(DisplayScale, ClickingTheCheckedScaleButtonChangesNothing) {
  start();
  click(*form().RadioButton4);
  std::filesystem::remove(kScaleFile);
  choice_ico = 1;  // an icon still in use; a reset would clear it
  form().Image4->SetVisible(true);

  click(*form().RadioButton4);

  EXPECT_FALSE(file_exists(kScaleFile));
  EXPECT_EQ(choice_ico, 1);
  EXPECT_TRUE(form().Image4->Visible());
  EXPECT_EQ(scale_factor, 1.75);
}

// The color_48 picture is bound to the 100 % handler: it never selects color_48.
TEST_F(DisplayScale, ClickOnTheColor48PictureAlwaysSelects100) {
  struct Case {
    const char* before;
    int scale_before;
    TRadioButton* TForm1::*cursor_before;  // null: none checked
  };
  const Case cases[] = {
      {"175 % and color_15", 175, &TForm1::RadioButton7},
      {"100 % checked, an icon in use", 100, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    restart();
    click(*(form().*scale(c.scale_before).button));
    if (c.cursor_before)
      click(*(form().*c.cursor_before));
    else
      choice_ico = 1;
    std::filesystem::remove(kScaleFile);
    form().Label3->SetCaption("");

    click(*form().Image6);

    expect_scale(100);
    EXPECT_FALSE(cursor_chosen());
    EXPECT_EQ(checked_radio_buttons(), std::vector<std::string>{"RadioButton1"});
    EXPECT_FALSE(file_exists("radio16.bin"));
  }
}

TEST_F(DisplayScale, GuidanceBoxIsAWarningWithOneOkButton) {
  start();
  int dialog_open_while_shown = -1;
  desktop.answer_box("OK", [&] { dialog_open_while_shown = dialog_open; });

  click(*form().BitBtn1);

  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(box_difference(desktop.boxes[0].request, warning_box("＜ 初期設定 ＞\n"
                                                                  "\n"
                                                                  " 左の４色画像をマウスポイントし、触れた色が下の枠内を満たす様、\n"
                                                                  "下記ラジオボタンを選択して下さい\n"
                                                                  "\n"
                                                                  "・ 枠内に表示された数値はディスプレイの表示スケールです\n"
                                                                  "・ 本アプリは、100, 125, 150, 175, 200, 250 [%] にのみ対応\n",
                                                                  "OK")),
            "");
  EXPECT_EQ(dialog_open_while_shown, 1);
  EXPECT_EQ(dialog_open, 0);
}

}  // namespace
