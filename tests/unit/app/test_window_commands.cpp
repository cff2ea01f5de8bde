// Closing and other window commands: the close question and its answers, the close button,
// the minimise button's strip.
#include "support/Boxes.h"
#include "support/Fixture.h"

namespace {

const char* const kShutdownFile = "mutex_sw_0574_0314.bin";

struct CloseCase {
  const char* answer;  // "" is the dialog's own close box
  bool shutdown_file_present;
  bool program_ends;
};

class CloseQuestion : public VelmorixTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseQuestion, EndsOnYesOrTheCloseBoxAndKeepsEverythingOnNo) {
  const CloseCase& c = GetParam();
  if (c.shutdown_file_present) write_file(kShutdownFile, "whatever");
  start();
  desktop.answer_box(c.answer);
  system_command(SC_CLOSE);

  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(box_difference(desktop.boxes[0].request, close_question()), "");
  EXPECT_EQ(dialog_open, 0) << "the close question is not one of the program's own dialogs";

  EXPECT_EQ(desktop.quit_requested(), c.program_ends);
  EXPECT_EQ(window().closed, c.program_ends);
  EXPECT_EQ(file_exists(kShutdownFile), c.shutdown_file_present && !c.program_ends);
  if (!c.program_ends) {
    EXPECT_TRUE(window().visible);
    EXPECT_TRUE(window().topmost);
    EXPECT_EQ(window().outer_width, 763);
    EXPECT_EQ(window().outer_height, 343);
    EXPECT_TRUE(window().default_commands.empty()) << "SC_CLOSE is consumed, never passed on";
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseQuestion,
                         ::testing::Values(CloseCase{"はい(&Y)", true, true}, CloseCase{"はい(&Y)", false, true},
                                           CloseCase{"", true, true}, CloseCase{"いいえ(&N)", true, false},
                                           CloseCase{"いいえ(&N)", false, false}));

using WindowCommands = VelmorixTest;

TEST_F(WindowCommands, OtherSystemCommandsGetTheirDefaultWithoutAQuestion) {
  start();
  for (unsigned command : {SC_MINIMIZE, SC_MOVE, SC_KEYMENU, SC_CLOSE | 1u}) system_command(command);
  EXPECT_TRUE(desktop.boxes.empty());
  EXPECT_EQ(window().default_commands, (std::vector<unsigned>{SC_MINIMIZE, SC_MOVE, SC_KEYMENU, SC_CLOSE | 1u}));
  EXPECT_FALSE(desktop.quit_requested());
}

TEST_F(WindowCommands, CloseButtonEndsAtOnceAndRemovesTheShutdownFile) {
  write_file(kShutdownFile, "");
  start();
  click(*form().BitBtn3);
  EXPECT_TRUE(desktop.boxes.empty());
  EXPECT_TRUE(desktop.quit_requested());
  EXPECT_FALSE(file_exists(kShutdownFile));
}

TEST_F(WindowCommands, CloseButtonWithoutShutdownFileEndsJustTheSame) {
  start();
  click(*form().BitBtn3);
  EXPECT_TRUE(desktop.quit_requested());
}

TEST_F(WindowCommands, MinimizeButtonShrinksToAStripAtTheSamePlace) {
  start();
  click(*form().BitBtn2);
  EXPECT_EQ(window().outer_width, 230);
  EXPECT_EQ(window().outer_height, 20);
  EXPECT_EQ(form().Left, 440);
  EXPECT_EQ(form().Top, 163);
  EXPECT_TRUE(window().visible);
  EXPECT_EQ(window().border, BorderStyle::Sizeable);
}

}  // namespace
