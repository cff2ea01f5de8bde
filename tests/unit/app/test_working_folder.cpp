// The working folder belongs to one running instance; a start tidies what an earlier run
// left there in the middle of writing a screenshot.
#include <sys/stat.h>

#include <filesystem>

#include "app/Project1.h"
#include "capture/CaptureFixture.h"
#include "cursors/AlternateCursors.h"
#include "cursors/CursorColor.h"
#include "support/Boxes.h"

namespace {

namespace fs = std::filesystem;

const char* const kAlreadyRunning = "この作業フォルダーでは、既にVelmorixが起動しています\n\n起動中のVelmorixをお使い下さい";

bool entry_exists(const std::string& name) { return fs::exists(fs::symlink_status(name)); }

using WorkingFolder = CaptureTest;

TEST_F(WorkingFolder, StartRemovesOnlyItsOwnLeftoverTemporaryFiles) {
  write_file("captured_screen.bmp.part", "half a picture");
  ASSERT_EQ(mkfifo("captured_screen_with_alternate_cursor.bmp.part", 0600), 0);
  write_file("victim.txt", "keep me");
  fs::create_symlink("victim.txt", "captured_screen_with_original_cursor.bmp.part");
  // Not the program's own names, or not files: these stay.
  write_file("captured_screen.bmp", "an earlier screenshot");
  write_file("holiday.bmp.part", "someone else's download");
  write_file("captured_screen.bmp.part.bak", "a copy the user made");
  start();

  EXPECT_FALSE(entry_exists("captured_screen.bmp.part"));
  EXPECT_FALSE(entry_exists("captured_screen_with_alternate_cursor.bmp.part"));
  EXPECT_FALSE(entry_exists("captured_screen_with_original_cursor.bmp.part"));
  EXPECT_EQ(read_file("victim.txt"), "keep me");
  EXPECT_EQ(read_file("captured_screen.bmp"), "an earlier screenshot");
  EXPECT_EQ(read_file("holiday.bmp.part"), "someone else's download");
  EXPECT_EQ(read_file("captured_screen.bmp.part.bak"), "a copy the user made");
  EXPECT_TRUE(window().visible);
}

TEST_F(WorkingFolder, ALeftoverFolderUnderATemporaryNameIsLeftAlone) {
  fs::create_directories("captured_screen.bmp.part/inside");
  start();
  EXPECT_TRUE(fs::is_directory("captured_screen.bmp.part/inside"));
  EXPECT_TRUE(window().visible);
}

// Another process of the machine holds the folder for the whole wait: the start gives up after
// 10 s with a box and creates no window.
TEST_F(WorkingFolder, ASecondStartInTheSameFolderWaitsThenSaysSoAndEnds) {
  SimDesktop first_instance;
  ASSERT_TRUE(first_instance.lock_working_folder(0));
  int waited = 0;
  desktop.while_waiting_for_folder = [&](int step) { waited += step; };
  desktop.answer_box("OK");
  desktop.event_loop_budget_ms = 5000;
  EXPECT_EQ(Project1(desktop), 0);

  EXPECT_EQ(waited, 10000);
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(box_difference(desktop.boxes[0].request, plain_box(kAlreadyRunning)), "");
  EXPECT_EQ(desktop.boxes[0].at_ms, 10000);
  EXPECT_TRUE(desktop.quit_requested());
  EXPECT_THROW(desktop.window(), std::logic_error) << "no window was made";
  EXPECT_EQ(desktop.now(), 10000) << "the event loop did not run";
  EXPECT_FALSE(file_exists("screen_copy_1st_0574_0207.bin")) << "no setting was touched";
}

TEST_F(WorkingFolder, AnotherFolderOrAnEndedInstanceDoesNotHoldItUp) {
  {
    SimDesktop ended;  // a process that ended, also by a crash, lets go
    ASSERT_TRUE(ended.lock_working_folder(0));
  }
  SimDesktop elsewhere;
  fs::create_directory("other");
  fs::current_path("other");
  ASSERT_TRUE(elsewhere.lock_working_folder(0));
  fs::current_path("..");

  start();
  EXPECT_TRUE(desktop.boxes.empty()) << last_box_text();
  EXPECT_TRUE(window().visible);
  EXPECT_EQ(desktop.now(), 0);
}

// The restart after a busy clipboard starts the new instance while the old one still runs its
// capture to the end (longer with the IME delay); the wait covers that, and the new instance
// comes up with the settings the old one saved.
TEST_F(WorkingFolder, TheRestartAfterABusyClipboardWaitsForTheOldInstanceAndComesUp) {
  for (const int ime_delay : {0, 1}) {
    SCOPED_TRACE(ime_delay);
    paint_screen();
    desktop.set_pointer(400, 300);
    restart();
    choose_cursor_color(kCursorColor);
    choose_alternate(&TForm1::RadioButton13);
    ime_delay_on = ime_delay;

    desktop.clipboard_held_by_other = true;
    desktop.answer_box("OK", [&] { desktop.clipboard_held_by_other = false; });
    capture_with_alt();
    ASSERT_EQ(desktop.new_instances_started, 1);
    // The new instance started when the message was answered; the old one ends once its
    // capture is over: the window is back and the last wait has passed.
    const std::int64_t new_instance_started_at = desktop.boxes.back().at_ms;
    std::int64_t old_instance_ends_at = 0;
    for (const SimWindow::Event& event : window().events)
      if (event.what == "shown without activation") old_instance_ends_at = event.at_ms + 500;
    const int old_instance_runs_for = int(old_instance_ends_at - new_instance_started_at);
    ASSERT_GT(old_instance_runs_for, 2500 + 2000 * ime_delay);
    EXPECT_TRUE(file_exists("captured_screen_with_alternate_cursor.bmp")) << "the old instance's capture ended";

    SimDesktop new_instance;
    int waited = 0;
    new_instance.while_waiting_for_folder = [&](int step) {
      waited += step;
      if (waited < old_instance_runs_for || !running()) return;
      end();  // the old process ends
      reset_program_state();
      desktop.start_new_process();
    };
    {
      TApplication second(new_instance);
      start_velmorix();
      EXPECT_TRUE(new_instance.boxes.empty()) << new_instance.boxes.front().request.text;
      ASSERT_NE(Form1, nullptr);
      EXPECT_TRUE(new_instance.window().visible);
      EXPECT_EQ(choice_color_32, 1) << "the old instance's choice is restored";
      EXPECT_EQ(cursor_color_in_use(), kCursorColor);
      EXPECT_GE(waited, old_instance_runs_for);
      EXPECT_LT(waited, 10000);
    }
    Form1 = nullptr;
    desktop.boxes.clear();
    desktop.new_instances_started = 0;
  }
}

}  // namespace
