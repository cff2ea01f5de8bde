// The start-up: the initial state without settings files, the settings it restores, the
// vertical caption and the blinking lamp once the timer runs.
#include "cursors/AlternateCursors.h"
#include "support/Fixture.h"

#include "cursors/Masks.h"
#include "cursors/CursorColor.h"
#include "capture/CursorModes.h"

namespace {

using Startup = VelmorixTest;

TEST_F(Startup, WithNoSettingsFilesComesUpInItsInitialState) {
  start();
  EXPECT_EQ(window().title, " Velmorix.exe");
  EXPECT_TRUE(window().topmost);
  EXPECT_TRUE(window().visible);
  EXPECT_EQ(window().outer_width, 763);
  EXPECT_EQ(window().outer_height, 343);
  EXPECT_EQ(form().Left, 440);
  EXPECT_EQ(form().Top, 163);
  EXPECT_EQ(scale_factor, 1.0);
  EXPECT_TRUE(form().RadioButton1->Checked());
  EXPECT_EQ(form().Label3->Caption(), "100%");
  EXPECT_EQ(read_file("screen_copy_1st_0574_0207.bin"), "100");
  EXPECT_EQ(cursor_color_in_use(), 0x00FFFFFFu);
  EXPECT_FALSE(cursor_chosen());
  EXPECT_EQ(ime_delay_on, 0);
  EXPECT_EQ(capture_mode_state().original_mode, 1);
  EXPECT_TRUE(form().Image18->Visible());
  EXPECT_FALSE(form().Image19->Visible());
  EXPECT_EQ(form().Label20->Caption(), "代\n替\nカ\n |\nソ\nル\n選\n択\n釦");
}

}  // namespace

namespace {

TEST_F(Startup, VerticalCaptionShowsUntilTheFirstTickWritesTheDate) {
  start();
  desktop.run_for(299);
  EXPECT_EQ(form().Label20->Caption(), "代\n替\nカ\n |\nソ\nル\n選\n択\n釦");
  desktop.run_for(1);
  EXPECT_EQ(form().Label20->Caption(), " '21/04/28 Wed");
}

TEST_F(Startup, SavedCursorChoiceUnchecksTheRestoredScaleButtonButKeepsTheScale) {
  write_file("screen_copy_1st_0574_0207.bin", "175");
  write_file("radio13.bin", "13");
  start();
  EXPECT_EQ(scale_factor, 1.75);
  EXPECT_EQ(form().Label3->Caption(), "175%");
  EXPECT_FALSE(form().RadioButton4->Checked());
  EXPECT_TRUE(form().RadioButton13->Checked());
  EXPECT_EQ(choice_color_32, 1);
}

TEST_F(Startup, LampAboveOriginalCursorBlinksOnceTheTimerRuns) {
  start();
  std::vector<bool> lit;
  for (int tick = 0; tick < 4; ++tick) {
    desktop.run_for(300);
    lit.push_back(form().Image18->Visible());
  }
  EXPECT_EQ(lit, (std::vector<bool>{false, true, false, true}));
  EXPECT_FALSE(form().Image19->Visible());
}

}  // namespace
