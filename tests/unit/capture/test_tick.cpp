// The timer tick: the clock and date labels, the lamps, the swatch, and [Alt] starting a capture
// or telling why not.
#include <filesystem>
#include <stdexcept>

#include "capture/CaptureFixture.h"
#include "capture/CaptureSequence.h"
#include "capture/CursorModes.h"
#include "capture/Tick.h"
#include "cursors/AlternateCursors.h"
#include "support/Boxes.h"

namespace {

const char* const kDialogOpenMessage = "\nダイアログが開いています\n\nOK/Cancelを押下しダイアログを閉じて下さい\n\n";
const char* const kChooseCursorMessage =
    "　　　　　　　　　代替カーソルをお選び下さい\n\n"
    "[Alt]ボタンは『Alternate Cursorボタン上部のELライト点滅時』に有効です";

class Tick : public CaptureTest {
 protected:
  void SetUp() override { start(); }

  void run_one_tick() { desktop.run_for(kTickMs); }

  // The next tick reads this time: the clock is set on a whole second, so that the tick
  // 300 ms later still falls into the same second.
  void set_clock_for_next_tick(const LocalDateTime& time) {
    desktop.run_for(int(3000 - desktop.now() % 3000));
    desktop.set_local_time(time);
  }

  void switch_to_alternate_mode() {
    capture_mode_state().original_mode = 0;
    capture_mode_state().original_lamp_blink = 0;
    capture_mode_state().alternate_lamp_blink = 1;
  }
};

TEST_F(Tick, ClockAndDateLabels) {
  struct Case {
    LocalDateTime time;
    int show_seconds;
    const char* hours_minutes;
    const char* seconds;
    const char* date;
  };
  const Case kCases[] = {
      {{2021, 4, 28, 9, 5, 7, 0, 4}, 1, "09：05", " 7", " '21/04/28 Wed"},
      {{2021, 11, 2, 23, 59, 10, 0, 3}, 1, "23：59", "10", " '21/11/02 Tue"},
      {{2105, 12, 31, 0, 0, 59, 0, 5}, 1, "00：00", "59", " '5/12/31 Thu"},
      {{2000, 1, 1, 12, 30, 0, 0, 7}, 1, "12：30", " 0", " '0/01/01 Sat"},
      {{2009, 2, 3, 7, 8, 9, 0, 3}, 0, "07：08", " x", " '9/02/03 Tue"},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.date);
    tick_state().show_seconds = each.show_seconds;
    set_clock_for_next_tick(each.time);
    run_one_tick();
    EXPECT_EQ(form().Label23->Caption(), each.hours_minutes);
    EXPECT_EQ(form().Label24->Caption(), each.seconds);
    EXPECT_EQ(form().Label20->Caption(), each.date);
  }
}

TEST_F(Tick, DayNamesFromSundayToSaturday) {
  const char* const kWeek[] = {" '21/04/25 Sun", " '21/04/26 Mon", " '21/04/27 Tue", " '21/04/28 Wed",
                               " '21/04/29 Thu", " '21/04/30 Fri", " '21/05/01 Sat"};
  for (int day = 0; day < 7; ++day) {
    set_clock_for_next_tick({2021, day < 6 ? 4 : 5, day < 6 ? 25 + day : 1, 12, 0, 0, 0, day + 1});
    run_one_tick();
    EXPECT_EQ(form().Label20->Caption(), kWeek[day]);
  }
}

TEST_F(Tick, ClickOnTheSecondsSwitchesThemOffAndOn) {
  set_clock_for_next_tick({2021, 4, 28, 9, 5, 42, 0, 4});
  click(*form().Label24);
  EXPECT_EQ(tick_state().show_seconds, 0);
  run_one_tick();
  EXPECT_EQ(form().Label24->Caption(), " x");
  click(*form().Label24);
  EXPECT_EQ(tick_state().show_seconds, 1);
  run_one_tick();
  EXPECT_EQ(form().Label24->Caption(), "42");
}

TEST_F(Tick, ImeDelayNoticeFollowsTheSwitch) {
  for (int on : {1, 0, 1}) {
    ime_delay_on = on;
    run_one_tick();
    EXPECT_EQ(form().Label31->Visible(), on == 1);
  }
}

TEST_F(Tick, LampOfTheCurrentModeBlinksOnEvenCountsAcrossTheWrap) {
  struct Step {
    int count;
    bool lit;
  };
  // From 9998: 10000 is followed by 0, so the lamp stays lit for two ticks.
  const Step kSteps[] = {{9999, false}, {10000, true}, {0, true}, {1, false}, {2, true}};

  for (bool alternate : {false, true}) {
    SCOPED_TRACE(alternate ? "Alternate Cursor mode" : "Original Cursor mode");
    if (alternate) {
      switch_to_alternate_mode();
      choice_color_15 = 1;
      form().Image18->SetVisible(true);  // a lamp that does not blink is left as it is
    }
    TImage& blinking = alternate ? *form().Image19 : *form().Image18;
    tick_state().tick_count = 9998;
    for (const Step& step : kSteps) {
      run_one_tick();
      EXPECT_EQ(tick_state().tick_count, step.count);
      EXPECT_EQ(blinking.Visible(), step.lit) << "count " << step.count;
      if (alternate) {
        EXPECT_TRUE(form().Image18->Visible());
      }
    }
  }
}

TEST_F(Tick, AlternateLampIsDarkUntilACursorIsChosen) {
  switch_to_alternate_mode();
  form().Image19->SetVisible(true);
  for (int i = 0; i < 2; ++i) {
    run_one_tick();
    EXPECT_FALSE(form().Image19->Visible());
  }
  choice_tra_32 = 1;
  if (tick_state().tick_count % 2 == 0) run_one_tick();  // the next tick has an even count
  run_one_tick();
  EXPECT_TRUE(form().Image19->Visible());
}

TEST_F(Tick, SwatchShowsTheColourUnderTheScaledPointer) {
  struct Case {
    TRadioButton* TForm1::*scale;
    TPoint pointer;
    TPoint physical;
    TColor expected;  // white where the point lies outside the screen
  };
  const Case kCases[] = {
      {&TForm1::RadioButton1, {10, 20}, {10, 20}, RGB(1, 2, 3)},
      {&TForm1::RadioButton2, {101, 203}, {126, 253}, RGB(200, 100, 50)},
      {&TForm1::RadioButton4, {5, 3}, {8, 5}, RGB(0, 255, 7)},
      {&TForm1::RadioButton6, {1000, 900}, {2500, 2250}, clWhite},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(std::to_string(each.physical.x) + ", " + std::to_string(each.physical.y));
    click(*(form().*each.scale));
    desktop.screen.SetPixel(each.physical.x, each.physical.y, each.expected);
    desktop.set_pointer(each.pointer.x, each.pointer.y);
    run_one_tick();
    EXPECT_EQ(cursor_x, each.physical.x);
    EXPECT_EQ(cursor_y, each.physical.y);
    EXPECT_EQ(RGB(tick_state().pixel_r, tick_state().pixel_g, tick_state().pixel_b), each.expected);
    EXPECT_EQ(form().Label2->Caption(), "■■■■■■■\n");
    EXPECT_EQ(form().Label2->Color(), each.expected);
    EXPECT_EQ(form().Label2->Font().Color, each.expected);
  }
}

enum class Outcome { Nothing, OriginalCapture, AlternateCapture, DialogOpenMessage, ChooseCursorMessage };

// The same guards and messages whether [Alt] is polled at the tick or the desktop pushed its
// trigger (a desktop that cannot be polled for keys).
TEST_F(Tick, AltStartsTheCaptureOfTheModeOrTellsWhyNot) {
  struct Case {
    const char* name;
    bool alternate_mode;
    int original_busy, alternate_busy, dialog, chosen;
    bool alt;
    Outcome outcome;
  };
  const Case kCases[] = {
      {"original", false, 0, 0, 0, 0, true, Outcome::OriginalCapture},
      {"original, cursor chosen", false, 0, 0, 0, 1, true, Outcome::OriginalCapture},
      {"original, other kind busy", false, 0, 1, 0, 0, true, Outcome::OriginalCapture},
      {"original, dialog open", false, 0, 0, 1, 1, true, Outcome::DialogOpenMessage},
      {"original, busy", false, 1, 0, 1, 0, true, Outcome::Nothing},
      {"original, no Alt", false, 0, 0, 1, 0, false, Outcome::Nothing},
      {"alternate", true, 0, 0, 0, 1, true, Outcome::AlternateCapture},
      {"alternate, other kind busy", true, 1, 0, 0, 1, true, Outcome::AlternateCapture},
      {"alternate, no cursor", true, 0, 0, 0, 0, true, Outcome::ChooseCursorMessage},
      {"alternate, dialog open", true, 0, 0, 1, 1, true, Outcome::DialogOpenMessage},
      {"alternate, dialog open, no cursor", true, 0, 0, 1, 0, true, Outcome::DialogOpenMessage},
      {"alternate, busy", true, 0, 1, 1, 0, true, Outcome::Nothing},
      {"alternate, no Alt", true, 0, 0, 0, 0, false, Outcome::Nothing},
  };
  for (const bool pushed : {false, true})
  for (const Case& each : kCases) {
    SCOPED_TRACE(std::string(each.name) + (pushed ? ", pushed" : ", polled"));
    restart();
    std::filesystem::remove("captured_screen_with_original_cursor.bmp");
    std::filesystem::remove("captured_screen_with_alternate_cursor.bmp");
    desktop.screen_grabs.clear();
    desktop.boxes.clear();
    desktop.offers.polled_keys = !pushed;
    if (each.alternate_mode) switch_to_alternate_mode();
    busy_flag(CaptureKind::Original) = each.original_busy;
    busy_flag(CaptureKind::Alternate) = each.alternate_busy;
    dialog_open = each.dialog;
    choice_color_15 = each.chosen;
    const bool message = each.outcome == Outcome::DialogOpenMessage || each.outcome == Outcome::ChooseCursorMessage;
    if (message) desktop.answer_box("OK");
    if (each.alt && pushed)
      desktop.push_trigger_at(desktop.now() + 1);
    else if (each.alt)
      press_alt_for_one_tick();
    desktop.run_for(4000);

    const bool captured = each.outcome == Outcome::OriginalCapture || each.outcome == Outcome::AlternateCapture;
    EXPECT_EQ(desktop.screen_grabs.size(), captured ? 1u : 0u);
    EXPECT_EQ(file_exists("captured_screen_with_original_cursor.bmp"), each.outcome == Outcome::OriginalCapture);
    EXPECT_EQ(file_exists("captured_screen_with_alternate_cursor.bmp"), each.outcome == Outcome::AlternateCapture);
    ASSERT_EQ(desktop.boxes.size(), message ? 1u : 0u);
    if (message) {
      EXPECT_EQ(box_difference(desktop.boxes[0].request,
                               plain_box(each.outcome == Outcome::DialogOpenMessage ? kDialogOpenMessage
                                                                                    : kChooseCursorMessage)),
                "");
    }
    EXPECT_EQ(busy_flag(CaptureKind::Original), each.original_busy);
    EXPECT_EQ(busy_flag(CaptureKind::Alternate), each.alternate_busy);
  }
}

// [Alt] with another key is another program's shortcut (Alt+Tab, Alt+Shift, AltGr = Ctrl+Alt):
// it neither captures nor shows a message, and the hold stays the shortcut's until [Alt] is
// let go. What the tick answers, it claims as its own while [Alt] is down.
TEST_F(Tick, AltCountsOnlyWhenHeldAlone) {
  struct Case {
    const char* name;
    bool alternate_mode;
    int dialog, chosen;
    // [Alt] from 0 to alt_up, another key from other_down to other_up (none when equal),
    // in ms after the last tick; [Alt] pressed again alone from alt_again on (0: never).
    int alt_up, other_down, other_up, alt_again;
    Outcome outcome;
  };
  const Case kCases[] = {
      {"alone", false, 0, 0, 350, 0, 0, 0, Outcome::OriginalCapture},
      {"alone, alternate mode", true, 0, 1, 350, 0, 0, 0, Outcome::AlternateCapture},
      {"with another key", false, 0, 0, 350, 0, 350, 0, Outcome::Nothing},
      {"with another key, alternate mode", true, 0, 1, 350, 0, 350, 0, Outcome::Nothing},
      {"with another key, dialog open", false, 1, 0, 350, 0, 350, 0, Outcome::Nothing},
      {"with another key, no cursor chosen", true, 0, 0, 350, 0, 350, 0, Outcome::Nothing},
      {"the other key let go first, [Alt] still held", false, 0, 0, 1600, 0, 350, 0, Outcome::Nothing},
      {"[Alt] alone again after a shortcut", false, 0, 0, 350, 0, 350, 700, Outcome::OriginalCapture},
      {"[Alt] alone again, dialog open", false, 1, 0, 350, 0, 350, 700, Outcome::DialogOpenMessage},
      {"[Alt] alone again, no cursor chosen", true, 0, 0, 350, 0, 350, 700, Outcome::ChooseCursorMessage},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    restart();
    desktop.screen_grabs.clear();
    desktop.boxes.clear();
    desktop.alt_claims.clear();
    if (each.alternate_mode) switch_to_alternate_mode();
    dialog_open = each.dialog;
    choice_color_15 = each.chosen;
    const bool message = each.outcome == Outcome::DialogOpenMessage || each.outcome == Outcome::ChooseCursorMessage;
    if (message) desktop.answer_box("OK");

    // Just after a tick, so that the next one comes in 300 ms.
    desktop.run_for(1);
    const std::int64_t start = desktop.now();
    desktop.set_alt(true);
    desktop.set_alt_at(start + each.alt_up, false);
    if (each.other_up > each.other_down) {
      desktop.set_other_key_at(start + each.other_down, true);
      desktop.set_other_key_at(start + each.other_up, false);
    }
    if (each.alt_again) {
      desktop.set_alt_at(start + each.alt_again, true);
      desktop.set_alt_at(start + each.alt_again + 350, false);
    }
    desktop.run_for(5000);

    const bool captured = each.outcome == Outcome::OriginalCapture || each.outcome == Outcome::AlternateCapture;
    EXPECT_EQ(desktop.screen_grabs.size(), captured ? 1u : 0u);
    ASSERT_EQ(desktop.boxes.size(), message ? 1u : 0u);
    if (message) {
      EXPECT_EQ(box_difference(desktop.boxes[0].request,
                               plain_box(each.outcome == Outcome::DialogOpenMessage ? kDialogOpenMessage
                                                                                    : kChooseCursorMessage)),
                "");
    }
    // One claim, made while [Alt] was down, before the screen was taken or the box shown.
    ASSERT_EQ(desktop.alt_claims.size(), captured || message ? 1u : 0u);
    if (captured || message) {
      EXPECT_TRUE(desktop.alt_claims[0].alt_down);
      if (captured) {
        EXPECT_LT(desktop.alt_claims[0].at_ms, desktop.screen_grabs[0].at_ms);
      }
      if (message) {
        EXPECT_LE(desktop.alt_claims[0].at_ms, desktop.boxes[0].at_ms);
      }
    }
  }
}

TEST_F(Tick, AltHeldWhileTheTickMessageIsOpenShowsItOnceAndTheTicksGoOn) {
  struct Case {
    const char* name;
    bool alternate_mode;
    int dialog;
    const char* message;
  };
  const Case kCases[] = {
      {"no cursor chosen", true, 0, kChooseCursorMessage},
      {"dialog open", false, 1, kDialogOpenMessage},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    restart();
    desktop.boxes.clear();
    if (each.alternate_mode) switch_to_alternate_mode();
    dialog_open = each.dialog;
    int ticks_while_open = 0;
    desktop.answer_box("OK", [&] {
      const int before = tick_state().tick_count;
      desktop.run_for(1500);
      ticks_while_open = tick_state().tick_count - before;
    });
    desktop.set_alt(true);
    run_one_tick();
    desktop.set_alt(false);

    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(box_difference(desktop.boxes[0].request, plain_box(each.message)), "");
    EXPECT_EQ(ticks_while_open, 5);
    EXPECT_TRUE(desktop.screen_grabs.empty());

    // Once the box is closed, the next [Alt] shows it again.
    desktop.answer_box("OK");
    press_alt_for_one_tick();
    desktop.run_for(600);
    EXPECT_EQ(desktop.boxes.size(), 2u);
  }
}

TEST_F(Tick, AltWhileTheColourDialogIsOpenAsksToCloseItInsteadOfCapturing) {
  desktop.answer_color(std::nullopt, [&] {
    desktop.answer_box("OK");
    press_alt_for_one_tick();
    desktop.run_for(900);
  });
  click(*form().Button3);

  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(box_difference(desktop.boxes[0].request, plain_box(kDialogOpenMessage)), "");
  EXPECT_TRUE(desktop.screen_grabs.empty());
}

TEST_F(Tick, TickMessageShowsAgainAfterItsBoxEndedWithAnException) {
  switch_to_alternate_mode();
  desktop.answer_box("OK", [] { throw std::runtime_error("box failed"); });
  desktop.answer_box("OK");  // the framework's error box
  press_alt_for_one_tick();
  desktop.run_for(600);
  ASSERT_EQ(desktop.boxes.size(), 2u);
  EXPECT_EQ(desktop.boxes[1].request.kind, BoxKind::Error);

  desktop.answer_box("OK");
  press_alt_for_one_tick();
  desktop.run_for(600);
  ASSERT_EQ(desktop.boxes.size(), 3u);
  EXPECT_EQ(desktop.boxes[2].request.text, kChooseCursorMessage);
}


// A trigger that the desktop pushes counts as [Alt] held alone at the next tick, and only at
// that tick; where the desktop cannot be polled, a held [Alt] it reports counts for nothing.
TEST_F(Tick, APushedTriggerCountsAtTheNextTickOnly) {
  struct Case {
    const char* name;
    bool polled_keys;
    std::vector<std::int64_t> pushes;  // ms from now
    bool alt_held;                     // all the time, as a desktop that cannot tell might say
    std::size_t captures;
  };
  const Case kCases[] = {
      {"one trigger, one capture", false, {10}, false, 1},
      {"two triggers before one tick: one capture", false, {10, 20}, false, 1},
      {"a trigger while the capture runs belongs to it", false, {10, 1500}, false, 1},
      {"a trigger after the capture: a second one", false, {10, 6000}, false, 2},
      {"[Alt] on a desktop that cannot be polled", false, {}, true, 0},
      {"a trigger beside polled keys", true, {10}, false, 1},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    restart();
    desktop.screen_grabs.clear();
    desktop.offers.polled_keys = each.polled_keys;
    const std::int64_t start = desktop.now();
    for (const std::int64_t at : each.pushes) desktop.push_trigger_at(start + at);
    desktop.set_alt(each.alt_held);
    desktop.run_for(12000);
    desktop.set_alt(false);
    EXPECT_EQ(desktop.screen_grabs.size(), each.captures);
    EXPECT_TRUE(desktop.boxes.empty());
  }
}

// Where the desktop does not let the program read the screen, the tick does not ask: the
// swatch shows no colour (black, unseen on the black window), and a capture still works.
TEST_F(Tick, ADesktopWithoutScreenReadsIsNotAsked) {
  comp15_enabled = 1;
  desktop.offers.screen_reads = false;
  desktop.screen_reads = 0;
  desktop.screen.SetPixel(100, 100, RGB(9, 200, 30));
  desktop.set_pointer(100, 100);
  desktop.run_for(3000);
  EXPECT_EQ(desktop.screen_reads, 0);
  EXPECT_EQ(form().Label2->Color(), clBlack);

  press_alt_for_one_tick();
  desktop.run_for(4000);
  EXPECT_EQ(desktop.screen_grabs.size(), 1u);
  EXPECT_TRUE(file_exists("captured_screen_with_original_cursor.bmp"));

  desktop.offers.screen_reads = true;
  run_one_tick();
  EXPECT_GT(desktop.screen_reads, 0);
  EXPECT_EQ(form().Label2->Color(), RGB(9, 200, 30));
}

}  // namespace
