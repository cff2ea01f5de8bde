#include "Scenarios.h"

#include <QImage>

#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "CaptureChecks.h"
#include "Pictures.h"
#include "cursors/Masks.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string kScreenFile = "captured_screen.bmp";
const std::string kAlternateFile = "captured_screen_with_alternate_cursor.bmp";
// Present while the program runs; the close button and the close question remove it.
const std::string kMutexFile = "mutex_sw_0574_0314.bin";
const std::string kQuestionTitle = "情報";
const std::string kWarningTitle = "警告";
const std::string kBoxTitle = "Velmorix.exe";  // a box with the application's title

void sleep_for(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

std::string read_text(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool box_shown(ProgramOnDesktop& program, const std::string& title) {
  return program.session().find_window(title).has_value();
}

// Answers the box titled `title` with a key, as the user does.
void answer_box(ProgramOnDesktop& program, const std::string& title, const std::string& key) {
  const std::optional<WindowInfo> box = program.session().find_window(title);
  ASSERT_TRUE(box) << "no box titled " << title;
  program.session().xdotool({"windowfocus", "--sync", std::to_string(box->id), "key", key});
}

void window_comes_up_with_its_title_the_disc_and_the_blinking_lamp(ProgramOnDesktop& program) {
  ASSERT_NO_FATAL_FAILURE(program.start());
  const WindowInfo shown = program.window();
  EXPECT_EQ(program.session().window_title(shown.id), kTitle);
  EXPECT_EQ(shown.x, kLeft);
  EXPECT_EQ(shown.y, kTop);

  // The four-colour disc, split by a black cross.
  const QImage screen = program.session().screen();
  const Spot disc = program.on_screen(kDisc);
  EXPECT_EQ(rgb(screen, disc.x + 8, disc.y + 8), 0xFFFF00u);
  EXPECT_EQ(rgb(screen, disc.x + 24, disc.y + 8), 0x00FFFFu);
  EXPECT_EQ(rgb(screen, disc.x + 8, disc.y + 24), 0x00FF00u);
  EXPECT_EQ(rgb(screen, disc.x + 24, disc.y + 24), 0xFF0000u);
  EXPECT_EQ(rgb(screen, disc.x + 16, disc.y + 8), 0x000000u);

  // Original Cursor mode: the lamp above "Original Curor" blinks (300 ms lit, 300 ms dark),
  // the one above "Alternate Cursor" stays dark.
  int lit = 0, dark = 0, other_lit = 0;
  const Spot lamp = program.on_screen(kOriginalLamp), other = program.on_screen(kAlternateLamp);
  for (int sample = 0; sample < 16; ++sample) {
    const QImage now = program.session().screen();
    const QRgb colour = rgb(now, lamp.x, lamp.y);
    if (qGreen(colour) > 200 && qRed(colour) < 160) ++lit;
    if (colour == 0) ++dark;
    other_lit += rgb(now, other.x, other.y) != 0;
    sleep_for(110ms);
  }
  EXPECT_GE(lit, 2);
  EXPECT_GE(dark, 2);
  EXPECT_EQ(other_lit, 0);
}

void alternate_capture_draws_the_chosen_cursor_where_the_last_tick_found_the_pointer(ProgramOnDesktop& program) {
  ASSERT_NO_FATAL_FAILURE(program.start());
  const fs::path choice_file = program.work_folder() / "radio13.bin";
  program.click(kColor32Radio);
  ASSERT_TRUE(wait_until([&] { return fs::exists(choice_file); }, 3s)) << "the choice was not saved";
  EXPECT_EQ(read_text(choice_file), "13");
  program.click(kAlternateCursorButton);
  program.rest_pointer_at(400, 300);

  program.hold_alt();
  // Moved while the capture waits: the tick that runs inside the capture finds it here.
  program.session().move_pointer(700, 600);
  ASSERT_NO_FATAL_FAILURE(program.wait_for_capture(kAlternateFile));

  const QImage raw = program.load(kScreenFile);
  ASSERT_EQ(raw.size(), QSize(XSession::kWidth, XSession::kHeight)) << program.program().log();
  EXPECT_EQ(background_difference(raw), "") << "the window or something else is in the screenshot";

  const QImage composite = program.load(kAlternateFile);
  EXPECT_EQ(arrow_difference(composite, raw, 700, 600), "");
  EXPECT_EQ(differing_pixels(composite, raw), int(cursor_mask(MaskId::Fill32).pixels.size()));
  EXPECT_EQ(picture_difference(program.clipboard_picture(), composite), "") << "the clipboard does not hold the result";

  EXPECT_EQ(window_back_difference(program.window(), kLeft, kTop), "");
  // [Alt] was let go while the window was hidden: no second capture follows.
  const fs::file_time_type written = fs::last_write_time(program.work_folder() / kScreenFile);
  sleep_for(1500ms);
  EXPECT_EQ(fs::last_write_time(program.work_folder() / kScreenFile), written) << "a second capture";
}

void scale_and_cursor_choice_survive_a_restart_and_the_scale_moves_the_drawn_cursor(ProgramOnDesktop& program) {
  ASSERT_NO_FATAL_FAILURE(program.start());
  program.click(kScale150Radio);
  program.click(kColor32Radio);  // after the scale: choosing a scale clears the cursor choice
  program.write_file(kMutexFile);
  program.click(kCloseButton);
  EXPECT_EQ(program.program().wait_for_exit(program.time_to_end()), std::optional<int>(0)) << program.program().log();
  EXPECT_FALSE(fs::exists(program.work_folder() / kMutexFile));

  ASSERT_NO_FATAL_FAILURE(program.start());
  program.click(kAlternateCursorButton);
  sleep_for(300ms);
  EXPECT_FALSE(box_shown(program, kWarningTitle)) << "the cursor choice was not restored";
  program.rest_pointer_at(400, 300);
  program.hold_alt();
  ASSERT_NO_FATAL_FAILURE(program.wait_for_capture(kAlternateFile));

  EXPECT_EQ(arrow_difference(program.load(kAlternateFile), program.load(kScreenFile), 600, 450), "");
}

// Every way the desktop asks the window to close brings the question first: [Esc] keeps the
// program running, [Enter] ends it.
void a_close_request_asks_first_escape_keeps_it_running_enter_ends_it(ProgramOnDesktop& program) {
  ASSERT_NO_FATAL_FAILURE(program.start());
  const fs::path mutex_file = program.work_folder() / kMutexFile;
  program.write_file(kMutexFile);
  const std::vector<CloseRequest> requests = program.close_requests();
  ASSERT_FALSE(requests.empty());

  for (const CloseRequest& request : requests) {
    SCOPED_TRACE(request.name);
    request.send();
    ASSERT_TRUE(wait_until([&] { return box_shown(program, kQuestionTitle); }, 5s)) << "no question";
    EXPECT_TRUE(fs::exists(mutex_file));
    ASSERT_NO_FATAL_FAILURE(answer_box(program, kQuestionTitle, "Escape"));
    EXPECT_TRUE(wait_until([&] { return !box_shown(program, kQuestionTitle); }, 5s));
    sleep_for(500ms);
    EXPECT_TRUE(program.program().running());
    EXPECT_TRUE(program.window().viewable);
    EXPECT_TRUE(fs::exists(mutex_file));
  }

  SCOPED_TRACE(requests.back().name);
  requests.back().send();
  ASSERT_TRUE(wait_until([&] { return box_shown(program, kQuestionTitle); }, 5s)) << "no question";
  ASSERT_NO_FATAL_FAILURE(answer_box(program, kQuestionTitle, "Return"));
  EXPECT_EQ(program.program().wait_for_exit(program.time_to_end()), std::optional<int>(0)) << program.program().log();
  EXPECT_FALSE(fs::exists(mutex_file));
}

// A second instance in the same working folder waits for the folder a while (a restarted
// instance's predecessor finishes its capture), then says in a box with the application's
// title that one already runs there, and ends; the first goes on.
void a_second_instance_in_the_same_folder_says_so_and_ends(ProgramOnDesktop& program) {
  ASSERT_NO_FATAL_FAILURE(program.start());
  const unsigned long first_window = program.window().id;
  const std::unique_ptr<RunningProgram> second = program.start_another_instance("second");
  ASSERT_TRUE(wait_until([&] { return box_shown(program, kBoxTitle); }, 30s)) << "no box; it said:\n" << second->log();
  EXPECT_TRUE(program.program().running());
  EXPECT_EQ(program.window().id, first_window) << "the second instance made a window of its own";
  ASSERT_NO_FATAL_FAILURE(answer_box(program, kBoxTitle, "Return"));
  EXPECT_EQ(second->wait_for_exit(program.time_to_end()), std::optional<int>(0)) << second->log();
  EXPECT_TRUE(program.program().running());
  EXPECT_TRUE(program.window().viewable);
}

}  // namespace

QImage ProgramOnDesktop::load(const std::string& file) const {
  return load_picture((work_folder() / file).string());
}

void ProgramOnDesktop::write_file(const std::string& name) const { std::ofstream(work_folder() / name) << "x"; }

const std::vector<Scenario>& shared_scenarios() {
  static const std::vector<Scenario> scenarios = {
      {"WindowComesUpWithItsTitleTheDiscAndTheBlinkingLamp",
       &window_comes_up_with_its_title_the_disc_and_the_blinking_lamp},
      {"AlternateCaptureDrawsTheChosenCursorWhereTheLastTickFoundThePointer",
       &alternate_capture_draws_the_chosen_cursor_where_the_last_tick_found_the_pointer},
      {"ScaleAndCursorChoiceSurviveARestartAndTheScaleMovesTheDrawnCursor",
       &scale_and_cursor_choice_survive_a_restart_and_the_scale_moves_the_drawn_cursor},
      {"ACloseRequestAsksFirstEscapeKeepsItRunningEnterEndsIt",
       &a_close_request_asks_first_escape_keeps_it_running_enter_ends_it},
      {"ASecondInstanceInTheSameFolderSaysSoAndEnds", &a_second_instance_in_the_same_folder_says_so_and_ends},
  };
  return scenarios;
}

std::string scenario_name(const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; }
