// The end of the session (a logout, or SIGTERM, SIGINT, SIGHUP on Linux): the program ends
// through its normal end, with no question, touching none of its files, after a capture in
// progress has run to its end.
#include <filesystem>
#include <functional>

#include "capture/CaptureFixture.h"
#include "capture/CaptureSequence.h"

namespace {

namespace fs = std::filesystem;

const char* const kShutdownFile = "mutex_sw_0574_0314.bin";
const char* const kImeModeFile = "IME_mode_0574_0207.bin";
const char* const kAlternateFile = "captured_screen_with_alternate_cursor.bmp";

class SessionEnd : public CaptureTest {
 protected:
  void SetUp() override {
    paint_screen();
    desktop.set_pointer(400, 300);
    write_file(kShutdownFile, "someone else's");
    start();
  }
};

TEST_F(SessionEnd, WhileIdleTheProgramEndsWithoutAQuestionAndLeavesTheShutdownFile) {
  desktop.run_for(600);
  Application->EndSession();
  desktop.run_for(600);
  EXPECT_TRUE(desktop.quit_requested());
  EXPECT_TRUE(desktop.boxes.empty()) << last_box_text();
  EXPECT_EQ(read_file(kShutdownFile), "someone else's");
}

// A box that is open when the session ends gives no answer: whatever the box returns, the
// handler that asked goes no further, so no answer the user never gave is acted on.
TEST_F(SessionEnd, ABoxOpenWhenTheSessionEndsIsNotTakenAsAnAnswer) {
  struct Case {
    const char* name;
    const char* button;  // what the box returns as it closes
    std::function<void()> open_box;
    std::function<void()> expect_unanswered;
  };
  const Case kCases[] = {
      {"close question", "はい(&Y)", [this] { system_command(SC_CLOSE); },
       [this] {
         EXPECT_EQ(read_file(kShutdownFile), "someone else's");
         EXPECT_FALSE(window().closed) << "closed by the program's end, not by the answer";
       }},
      {"IME question", "はい(&Y)", [this] { click(*form().Button5); },
       [] {
         EXPECT_FALSE(fs::exists(kImeModeFile));
         EXPECT_EQ(dialog_open, 0);
       }},
      {"message of the busy clipboard", "OK",
       [this] {
         choose_alternate(&TForm1::RadioButton7);
         desktop.clipboard_held_by_other = true;
         capture_with_alt();
       },
       [this] {
         EXPECT_EQ(desktop.new_instances_started, 0) << "no new instance while the session ends";
         EXPECT_TRUE(desktop.screen_grabs.empty());
         EXPECT_TRUE(window().visible);
         EXPECT_EQ(busy_flag(CaptureKind::Alternate), 0);
       }},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    restart();
    desktop.answer_box(each.button, [] { Application->EndSession(); });
    each.open_box();
    EXPECT_EQ(desktop.boxes.size(), 1u);
    EXPECT_TRUE(desktop.quit_requested());
    each.expect_unanswered();
    EXPECT_FALSE(desktop.answers_left());
    desktop.boxes.clear();
  }
}

// The session ends while the capture waits for the screen picture (the signal is noticed
// when the capture processes pending events): the capture runs to its end, both files are
// whole, the window is back, and then the program ends.
TEST_F(SessionEnd, ACaptureInProgressRunsToItsEndFirst) {
  if (!bmp_decoder_available()) GTEST_SKIP() << "built without an independent BMP decoder";
  choose_cursor_color(kCursorColor);
  choose_alternate(&TForm1::RadioButton7);
  desktop.start_timer(1500, [] { Application->EndSession(); });  // due during the capture's waits
  capture_with_alt();

  EXPECT_TRUE(desktop.quit_requested());
  ASSERT_EQ(desktop.screen_grabs.size(), 1u);
  EXPECT_EQ(picture_difference(decoded("captured_screen.bmp"), desktop.screen), "");
  EXPECT_EQ(picture_difference(decoded(kAlternateFile), screen_with_mask(MaskId::Fill15, 400, 300, kCursorColor)), "");
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::current_path()))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
  EXPECT_TRUE(window().visible);
  EXPECT_EQ(window().outer_width, 763);
  EXPECT_EQ(busy_flag(CaptureKind::Alternate), 0);
  EXPECT_TRUE(desktop.boxes.empty()) << last_box_text();
}

}  // namespace
