// Choosing the alternate cursor: the radio buttons, the choice flags, the choice files that
// bring the choice back after a restart, and the "ico file" choice.
#include "support/Fixture.h"
#include "cursors/AlternateCursors.h"

#include <string>
#include <vector>

namespace {

using CursorChoice = VelmorixTest;

// The nine choices that have a file, in the order in which start-up restores them.
struct PictureChoice {
  // The file name and the button name are both built from this number: 13 gives radio13.bin and
  // RadioButton13. It must match the button in the same row.
  int number;
  TRadioButton* TForm1::*button;
  std::int32_t* flag;
};
// The helpers below walk this table, so the vectors they return follow its order and not numeric
// order: files 16 and 8 come back as {16, 8}. Moving a row changes what the tests have to expect.
const PictureChoice kPictureChoices[] = {
    {7, &TForm1::RadioButton7, &choice_color_15},   {10, &TForm1::RadioButton10, &choice_color_20},
    {13, &TForm1::RadioButton13, &choice_color_32}, {16, &TForm1::RadioButton16, &choice_color_48},
    {8, &TForm1::RadioButton8, &choice_tra_15},     {11, &TForm1::RadioButton11, &choice_tra_20},
    {14, &TForm1::RadioButton14, &choice_tra_32},   {17, &TForm1::RadioButton17, &choice_tra_48},
    {20, &TForm1::RadioButton20, &choice_memo},
};

// The name has no directory, so it is resolved against the current working directory.
std::string choice_file(int number) { return "radio" + std::to_string(number) + ".bin"; }

std::vector<int> choice_files_on_disk() {
  std::vector<int> numbers;
  for (const PictureChoice& choice : kPictureChoices)
    if (std::filesystem::exists(choice_file(choice.number))) numbers.push_back(choice.number);
  return numbers;
}

std::vector<std::string> checked_radio_buttons() {
  std::vector<std::string> names;
  for (const TRadioButton* button : Form1->RadioButtons())
    if (button->Checked()) names.push_back(button->Name);
  return names;
}

// The flags that are not 0, by the number of the radio button that sets them (19: ico).
std::vector<int> set_flags() {
  std::vector<int> numbers;
  for (const PictureChoice& choice : kPictureChoices)
    if (*choice.flag != 0) numbers.push_back(choice.number);
  // The ico choice has no row in the table because it has no file. Its number is appended last, so
  // flags for 13 and ico together would give {13, 19}.
  if (choice_ico != 0) numbers.push_back(19);
  return numbers;
}

// Icons made here differ in one pixel, the one at (1, 2), so comparing two of them tells which one
// the preview holds.
TIcon small_icon(std::uint32_t argb) {
  TIcon icon(4, 4);
  icon.SetArgb(1, 2, argb);
  return icon;
}

TEST_F(CursorChoice, EachPictureChoiceSetsOnlyItsFlagAndKeepsOnlyItsFile) {
  start();
  for (const PictureChoice& choice : kPictureChoices) {
    SCOPED_TRACE(choice_file(choice.number));
    // All nine files exist before the click, the clicked choice's own among them. The click
    // therefore has to delete eight files and replace the text "stale" in the ninth.
    for (const PictureChoice& other : kPictureChoices) write_file(choice_file(other.number), "stale");
    // The ico flag and its preview are switched on by hand, so the checks below fail unless the
    // click clears both.
    choice_ico = 1;
    form().Image4->SetVisible(true);

    // The parentheses are needed because unary * binds tighter than .*, and the member pointer
    // must be applied to the form first.
    click(*(form().*choice.button));

    EXPECT_EQ(set_flags(), std::vector<int>{choice.number});
    EXPECT_EQ(checked_radio_buttons(), std::vector<std::string>{"RadioButton" + std::to_string(choice.number)});
    EXPECT_EQ(choice_files_on_disk(), std::vector<int>{choice.number});
    EXPECT_EQ(read_file(choice_file(choice.number)), std::to_string(choice.number));
    EXPECT_FALSE(form().Image4->Visible());
  }
}

TEST_F(CursorChoice, StartUpRestoresTheLastSavedChoiceInRestoreOrder) {
  struct Case {
    std::vector<int> files;
    int winner;  // 0: no choice
  };
  const Case cases[] = {
      {{}, 0},
      {{13}, 13},
      {{7, 20}, 20},
      {{16, 8}, 8},  // the tra_15 file comes after the color_48 file in the order
      {{7, 10, 13, 16, 8, 11, 14, 17}, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.files));
    // The case before leaves its winner's file behind, which would otherwise take part in this
    // restore. Removing a file that does not exist is not an error.
    for (const PictureChoice& choice : kPictureChoices) std::filesystem::remove(choice_file(choice.number));
    // The content "x" is no number, so the restore must go by the file's existence. The winner's
    // file is then expected to hold its number again.
    for (int number : c.files) write_file(choice_file(number), "x");
    write_file("screen_copy_1st_0574_0207.bin", "150");

    restart();

    EXPECT_EQ(scale_factor, 1.5);  // the restored choice unchecks the scale button, not the scale
    if (c.winner == 0) {
      EXPECT_TRUE(set_flags().empty());
      // With no choice to restore, the button for the saved scale of 150 stays checked.
      EXPECT_EQ(checked_radio_buttons(), std::vector<std::string>{"RadioButton3"});
      EXPECT_TRUE(choice_files_on_disk().empty());
    } else {
      EXPECT_EQ(set_flags(), std::vector<int>{c.winner});
      EXPECT_EQ(checked_radio_buttons(), std::vector<std::string>{"RadioButton" + std::to_string(c.winner)});
      // Restoring also deletes the files of the losers: {7, 20} leaves just 20.
      EXPECT_EQ(choice_files_on_disk(), std::vector<int>{c.winner});
      EXPECT_EQ(read_file(choice_file(c.winner)), std::to_string(c.winner));
    }
  }
}

TEST_F(CursorChoice, ConfirmedIcoFileIsLoadedAndShownAndLeavesTheChoiceFilesAlone) {
  const TIcon icon = small_icon(0xFF112233);
  desktop.icon_files["/icons/pointer.ico"] = icon;
  start();
  click(*form().RadioButton13);
  // The start value -1 tells a callback that never ran from one that saw 0 or 1.
  int dialog_open_while_choosing = -1;
  desktop.answer_file("/icons/pointer.ico", [&] { dialog_open_while_choosing = dialog_open; });

  click(*form().RadioButton19);

  EXPECT_EQ(dialog_open_while_choosing, 1);
  EXPECT_EQ(dialog_open, 0);
  EXPECT_EQ(form().OpenDialog1->Filter, "アイコン(*.ico)|*.ico");
  EXPECT_TRUE(form().Image4->Visible());
  // An assertion that stops the test, so that Icon() is not read from a picture without an icon.
  ASSERT_TRUE(form().Image4->Picture.HasIcon());
  EXPECT_EQ(form().Image4->Picture.Icon(), icon);
  EXPECT_EQ(set_flags(), std::vector<int>{19});
  EXPECT_EQ(checked_radio_buttons(), std::vector<std::string>{"RadioButton19"});
  // The flag of 13 is cleared but its file stays, which is what lets the restart below bring 13
  // back.
  EXPECT_EQ(choice_files_on_disk(), std::vector<int>{13});

  // The icon is not kept: the choice made before it comes back.
  restart();
  EXPECT_EQ(set_flags(), std::vector<int>{13});
  EXPECT_FALSE(form().Image4->Visible());
}

TEST_F(CursorChoice, CancelledIcoFileUnchecksItAndKeepsTheIcoFlagAsItWas) {
  // Both values are tried because a cancel that forced the flag to 0 or to 1 would pass with one
  // of them.
  for (const std::int32_t ico_before : {0, 1}) {
    SCOPED_TRACE(ico_before);
    restart();
    click(*form().RadioButton13);
    // This must follow the click on RadioButton13, since choosing a picture cursor clears the ico
    // flag.
    choice_ico = ico_before;  // an icon chosen earlier in this run stays in use
    form().Image4->SetVisible(true);
    int dialog_open_while_choosing = -1;
    desktop.answer_file(std::nullopt, [&] { dialog_open_while_choosing = dialog_open; });

    click(*form().RadioButton19);

    EXPECT_EQ(dialog_open_while_choosing, 1);
    EXPECT_EQ(dialog_open, 0);
    EXPECT_EQ(choice_ico, ico_before);
    // Cancelling still drops the earlier choice's flag while its file remains, so memory and disk
    // disagree until a restart.
    EXPECT_EQ(choice_color_32, 0);
    EXPECT_TRUE(checked_radio_buttons().empty());
    EXPECT_FALSE(form().Image4->Visible());
    EXPECT_EQ(choice_files_on_disk(), std::vector<int>{13});
  }
}

TEST_F(CursorChoice, IcoFileThatFailsToLoadIsReportedAndLeavesThePreviewShown) {
  const TIcon earlier = small_icon(0xFF00FF00);
  // Just this path is registered with the fake desktop. The other path, broken.ico, has no icon
  // behind it, so loading it fails.
  desktop.icon_files["/icons/earlier.ico"] = earlier;
  start();
  desktop.answer_file("/icons/earlier.ico");
  click(*form().RadioButton19);
  // This unchecks RadioButton19, so the next click on it opens the dialog again. It also hides the
  // preview and clears the ico flag, so the checks below see what the failed load itself leaves.
  click(*form().RadioButton7);
  desktop.answer_file("/icons/broken.ico");
  desktop.answer_box("OK");

  click(*form().RadioButton19);

  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].request.kind, BoxKind::Error);
  EXPECT_EQ(desktop.boxes[0].request.title, "Velmorix.exe");
  EXPECT_NE(desktop.boxes[0].request.text.find("/icons/broken.ico"), std::string::npos);
  EXPECT_EQ(dialog_open, 0);
  EXPECT_TRUE(form().Image4->Visible());
  EXPECT_EQ(form().Image4->Picture.Icon(), earlier);
  EXPECT_TRUE(set_flags().empty());
  EXPECT_EQ(checked_radio_buttons(), std::vector<std::string>{"RadioButton19"});
  // Both queued answers must have been used, the file name and the OK for the error box.
  EXPECT_FALSE(desktop.answers_left());
}

TEST_F(CursorChoice, ClickingTheCheckedIcoFileOpensNoDialog) {
  desktop.icon_files["/icons/pointer.ico"] = small_icon(0xFF112233);
  start();
  desktop.answer_file("/icons/pointer.ico");
  click(*form().RadioButton19);
  // The first click has already shown a dialog, so the count is compared with this value and not
  // with 0.
  const int dialogs_before = desktop.dialogs_shown;

  click(*form().RadioButton19);  // an unexpected dialog would fail the test

  EXPECT_EQ(desktop.dialogs_shown, dialogs_before);
  EXPECT_EQ(set_flags(), std::vector<int>{19});
  EXPECT_TRUE(form().Image4->Visible());
}

TEST_F(CursorChoice, ScaleAndCursorButtonsFormOneGroup) {
  desktop.icon_files["/icons/pointer.ico"] = small_icon(0xFF112233);
  start();
  TForm1& f = form();
  struct Step {
    TRadioButton* clicked;
    bool checked_after;  // false only when the ico file dialog is cancelled
  };
  // The answers are used in the order they are queued: the first click on RadioButton19 in the
  // steps gets the icon, the second is cancelled. Reordering the steps must keep this match.
  desktop.answer_file("/icons/pointer.ico");
  desktop.answer_file(std::nullopt);
  const Step steps[] = {
      {f.RadioButton4, true},  {f.RadioButton7, true},  {f.RadioButton6, true},   {f.RadioButton20, true},
      {f.RadioButton19, true}, {f.RadioButton2, true},  {f.RadioButton17, true},  {f.RadioButton19, false},
      {f.RadioButton1, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.clicked->Name);
    click(*step.clicked);
    if (step.checked_after)
      EXPECT_EQ(checked_radio_buttons(), std::vector<std::string>{step.clicked->Name});
    else
      EXPECT_TRUE(checked_radio_buttons().empty());
  }
  // A cursor button unchecks the scale buttons but leaves the scale in force.
  click(*f.RadioButton10);
  // The last scale button clicked was RadioButton1, hence 1.0 and 100%.
  EXPECT_EQ(scale_factor, 1.0);
  EXPECT_EQ(f.Label3->Caption(), "100%");
  click(*f.RadioButton5);
  click(*f.RadioButton14);
  EXPECT_EQ(scale_factor, 2.0);
  EXPECT_EQ(f.Label3->Caption(), "200%");
}

TEST_F(CursorChoice, ComplementaryButtonsAreDisabledAndNeverRespond) {
  start();
  // A choice is made first, so a disabled button that reacted would show up as a changed flag or a
  // second checked button.
  click(*form().RadioButton13);
  for (TRadioButton* button : {form().RadioButton9, form().RadioButton12, form().RadioButton15, form().RadioButton18}) {
    SCOPED_TRACE(button->Name);
    EXPECT_FALSE(button->Enabled());
    click(*button);
    EXPECT_FALSE(button->Checked());
    EXPECT_EQ(set_flags(), std::vector<int>{13});
    EXPECT_EQ(checked_radio_buttons(), std::vector<std::string>{"RadioButton13"});
  }
}

}  // namespace
