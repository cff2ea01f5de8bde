// The capture from [Alt] to the files and the clipboard: every cursor drawn at the pointer, the
// display scale, the edges, the window's going and coming back, and each failure reported.
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "capture/CaptureFixture.h"
#include "capture/CaptureSequence.h"
#include "support/Boxes.h"
#include "ui/Pictures.h"

namespace {

const char* const kScreenFile = "captured_screen.bmp";
const char* const kAlternateFile = "captured_screen_with_alternate_cursor.bmp";

// Another program's picture on the clipboard, as the user copied it before the capture.
TBitmap another_programs_picture() {
  TBitmap picture(64, 48);
  picture.Canvas().FillRect({0, 0, 64, 48}, RGB(200, 10, 120));
  return picture;
}

class Capture : public CaptureTest {
 protected:
  void SetUp() override {
    if (!bmp_decoder_available()) GTEST_SKIP() << "built without an independent BMP decoder";
    start_on_patterned_screen();
    choose_cursor_color(kCursorColor);
  }

  // The time of the first window event of this kind after a moment, or -1.
  std::int64_t event_after(const std::string& what, std::int64_t after) {
    for (const SimWindow::Event& event : window().events)
      if (event.what == what && event.at_ms > after) return event.at_ms;
    return -1;
  }

  // Makes the name unwritable as a file: a directory that is not empty.
  static void block_file(const std::string& name) {
    std::filesystem::remove(name);
    std::filesystem::create_directory(name);
    write_file(name + "/keep", "x");
  }

  void expect_window_back_and_idle() {
    EXPECT_TRUE(window().visible);
    EXPECT_EQ(window().outer_width, 763);
    EXPECT_EQ(window().outer_height, 343);
    EXPECT_EQ(window().border, BorderStyle::Sizeable);
    EXPECT_EQ(busy_flag(CaptureKind::Alternate), 0);
    EXPECT_EQ(busy_flag(CaptureKind::Original), 0);
  }
};

struct ArrowChoice {
  const char* name;
  TRadioButton* TForm1::*radio;
  MaskId mask;
};
const ArrowChoice kArrowChoices[] = {
    {"color_15", &TForm1::RadioButton7, MaskId::Fill15},     {"color_20", &TForm1::RadioButton10, MaskId::Fill20},
    {"color_32", &TForm1::RadioButton13, MaskId::Fill32},    {"color_48", &TForm1::RadioButton16, MaskId::Fill48},
    {"tra_15", &TForm1::RadioButton8, MaskId::Outline15},    {"tra_20", &TForm1::RadioButton11, MaskId::Outline20},
    {"tra_32", &TForm1::RadioButton14, MaskId::Outline32},   {"tra_48", &TForm1::RadioButton17, MaskId::Outline48},
};

TEST_F(Capture, EveryArrowIsDrawnAtThePointerInTheCurrentColourAndNothingElseChanges) {
  for (const ArrowChoice& choice : kArrowChoices) {
    SCOPED_TRACE(choice.name);
    choose_alternate(choice.radio);
    capture_with_alt();

    const TBitmap expected = screen_with_mask(choice.mask, 400, 300, kCursorColor);
    EXPECT_EQ(picture_difference(decoded(kAlternateFile), expected), "");
    EXPECT_EQ(picture_difference(decoded(kScreenFile), desktop.screen), "");
    ASSERT_TRUE(desktop.clipboard.has_value());
    EXPECT_EQ(picture_difference(*desktop.clipboard, expected), "");
  }
}

TEST_F(Capture, MemoDrawsTheWholeOwlPictureWithItsArrowTipAtThePointer) {
  choose_alternate(&TForm1::RadioButton20);
  capture_with_alt();

  EXPECT_EQ(picture_difference(decoded(kAlternateFile), screen_with_memo(kCursorColor)), "");
  EXPECT_FALSE(form().Image16->Visible());
}

TEST_F(Capture, IcoFileIsDrawnAtItsOwnSizeWithItsOwnTransparency) {
  // 40 × 40: opaque where x + y is even inside a 30 × 30 square, see-through elsewhere.
  TIcon icon(40, 40);
  for (int y = 5; y < 35; ++y)
    for (int x = 5; x < 35; ++x)
      if ((x + y) % 2 == 0) icon.SetArgb(x, y, 0xFFC03010);
  desktop.icon_files["pointer.ico"] = icon;
  desktop.answer_file("pointer.ico");
  click(*form().RadioButton19);
  click(*form().Button1);
  capture_with_alt();

  TBitmap expected = desktop.screen;
  for (int y = 5; y < 35; ++y)
    for (int x = 5; x < 35; ++x)
      if ((x + y) % 2 == 0) expected.SetPixel(400 + x, 300 + y, RGB(0xC0, 0x30, 0x10));
  EXPECT_EQ(picture_difference(decoded(kAlternateFile), expected), "");
}

TEST_F(Capture, DisplayScaleMovesThePictureToThePhysicalPixel) {
  click(*form().RadioButton3);  // 150 %; it clears the cursor choice, so choose afterwards
  choose_alternate(&TForm1::RadioButton13);
  capture_with_alt();
  EXPECT_EQ(picture_difference(decoded(kAlternateFile), screen_with_mask(MaskId::Fill32, 600, 450, kCursorColor)), "");
}

// A second monitor left of the main one: the screen picture begins at (-1280, 0) while the
// pointer counts from the main monitor's corner. The corner comes in physical pixels; the
// pointer, on a scaled display, in scaled ones.
TEST_F(Capture, WithAMonitorLeftOfTheMainOneThePointerIsPlacedFromThePictureCorner) {
  desktop.screen = TBitmap(2560, 1024);
  desktop.screen_corner = {-1280, 0};
  paint_screen();
  struct Case {
    const char* name;
    TRadioButton* TForm1::*scale;
    TPoint pointer;  // as the system reports it
    TPoint in_picture;
  };
  const Case kCases[] = {
      {"main monitor", &TForm1::RadioButton1, {400, 300}, {1680, 300}},
      {"left monitor", &TForm1::RadioButton1, {-900, 200}, {380, 200}},
      {"left monitor at 150 %", &TForm1::RadioButton3, {-600, 200}, {380, 300}},
  };
  const TIcon block = [] {
    TIcon square(6, 6);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) square.SetArgb(x, y, 0xFFE0E020);
    return square;
  }();
  desktop.cursor = block;
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    click(*(form().*each.scale));  // clears the cursor choice: it is chosen afterwards
    desktop.set_pointer(each.pointer.x, each.pointer.y);
    choose_alternate(&TForm1::RadioButton13);
    capture_with_alt();
    EXPECT_EQ(picture_difference(decoded(kAlternateFile),
                          screen_with_mask(MaskId::Fill32, each.in_picture.x, each.in_picture.y, kCursorColor)),
              "");
    // Single pixels are read in screen coordinates: the swatch shows what lies under the pointer.
    EXPECT_EQ(form().Label2->Color(), pattern(each.in_picture.x, each.in_picture.y));

    click(*form().Button6);  // the real cursor
    capture_with_alt();
    TBitmap expected = desktop.screen;
    expected.Canvas().FillRect({each.in_picture.x, each.in_picture.y, each.in_picture.x + 6, each.in_picture.y + 6},
                               RGB(0xE0, 0xE0, 0x20));
    EXPECT_EQ(picture_difference(decoded("captured_screen_with_original_cursor.bmp"), expected), "");
  }
}

TEST_F(Capture, PictureIsCutAtTheRightAndBottomEdgesAndTheFileKeepsTheScreenSize) {
  const TPoint kNearEdges[] = {{1260, 300}, {400, 1000}, {1275, 1020}};
  choose_alternate(&TForm1::RadioButton16);
  for (const TPoint& pointer : kNearEdges) {
    SCOPED_TRACE(std::to_string(pointer.x) + ", " + std::to_string(pointer.y));
    desktop.set_pointer(pointer.x, pointer.y);
    capture_with_alt();
    EXPECT_EQ(picture_difference(decoded(kAlternateFile),
                          screen_with_mask(MaskId::Fill48, pointer.x, pointer.y, kCursorColor)),
              "");
  }
}

// Capture after capture the screenshot is read into the picture Image1 already holds, so no
// new memory is taken, and nothing of the capture before shows in it; a capture that gets no
// screen picture leaves the last one as it was.
TEST_F(Capture, EachCaptureReusesImage1sPictureAndShowsOnlyItsOwnScreen) {
  choose_alternate(&TForm1::RadioButton13);
  capture_with_alt();
  const std::uint32_t* storage = form().Image1->Picture.Bitmap().ScanLine(0);
  EXPECT_EQ(picture_difference(form().Image1->Picture.Bitmap(), screen_with_mask(MaskId::Fill32, 400, 300, kCursorColor)), "");

  desktop.screen.Canvas().FillRect({0, 0, desktop.screen.Width(), desktop.screen.Height()}, RGB(51, 102, 204));
  desktop.set_pointer(700, 500);
  capture_with_alt();
  const TBitmap second = screen_with_mask(MaskId::Fill32, 700, 500, kCursorColor);
  const TBitmap& picture = form().Image1->Picture.Bitmap();
  EXPECT_EQ(picture.ScanLine(0), storage) << "a new picture instead of the one Image1 holds";
  EXPECT_EQ(picture_difference(picture, second), "");
  EXPECT_TRUE(picture.Transparent) << "Image1 draws its picture keyed, also one from the clipboard";
  EXPECT_EQ(picture_difference(decoded(kScreenFile), desktop.screen), "");
  EXPECT_EQ(picture_difference(decoded(kAlternateFile), second), "");
  ASSERT_TRUE(desktop.clipboard.has_value());
  EXPECT_EQ(picture_difference(*desktop.clipboard, second), "");

  desktop.grab_delivers = false;
  desktop.answer_box("OK");
  capture_with_alt();
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(picture_difference(form().Image1->Picture.Bitmap(), second), "");
}

TEST_F(Capture, ScreenIsTakenAfterTheWindowIsGoneWithTheImeDelayWhenItIsOn) {
  struct Case {
    int ime_delay;
    int expected_ms;
  };
  const Case kCases[] = {{0, 500}, {1, 2500}};
  choose_alternate(&TForm1::RadioButton7);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].ime_delay);
    ime_delay_on = kCases[i].ime_delay;
    const std::int64_t pressed = desktop.now();
    capture_with_alt();
    ASSERT_EQ(desktop.screen_grabs.size(), i + 1);
    const std::int64_t key_press = desktop.screen_grabs[i].at_ms;
    EXPECT_EQ(key_press - event_after("hidden", pressed), kCases[i].expected_ms);
    EXPECT_FALSE(desktop.screen_grabs[i].window_visible);
    EXPECT_EQ(event_after("shown without activation", key_press) - key_press, 2000);
  }
}

TEST_F(Capture, AltHeldDownCapturesOneAfterAnother) {
  struct Case {
    const char* name;
    bool alternate_mode;
    int interval_ms;
  };
  // An original-cursor capture blocks for 2.7 s and the next tick is due at 3 s; an
  // alternate-cursor capture waits 500 ms more at its end, and the due tick runs at once.
  const Case kCases[] = {{"original", false, 3000}, {"alternate", true, 3200}};
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    if (each.alternate_mode) choose_alternate(&TForm1::RadioButton7);
    desktop.screen_grabs.clear();
    desktop.set_alt(true);
    desktop.run_for(6000);
    desktop.set_alt(false);
    desktop.run_for(4000);
    ASSERT_GE(desktop.screen_grabs.size(), 2u);
    EXPECT_EQ(desktop.screen_grabs[1].at_ms - desktop.screen_grabs[0].at_ms, each.interval_ms);
  }
}

// The user's next paste is the point of the capture: it must go to the application the user
// works in, so the window comes back without taking the focus. It came up with it.
TEST_F(Capture, WindowComesBackWithoutTakingTheFocus) {
  EXPECT_TRUE(window().active) << "the window came up without the focus";
  for (bool alternate : {false, true}) {
    SCOPED_TRACE(alternate ? "alternate" : "original");
    if (alternate) choose_alternate(&TForm1::RadioButton13);
    const std::int64_t pressed = desktop.now();
    capture_with_alt();
    EXPECT_TRUE(window().visible);
    EXPECT_FALSE(window().active);
    EXPECT_GT(event_after("shown without activation", pressed), event_after("hidden", pressed));
    EXPECT_EQ(event_after("shown", pressed), -1) << "shown with the focus";
  }
}

TEST_F(Capture, WindowComesBackAtFullSizeAndSizeableAfterBeingShrunk) {
  click(*form().BitBtn2);
  form().SetBorderStyle(BorderStyle::None);
  ASSERT_EQ(window().outer_width, 230);
  choose_alternate(&TForm1::RadioButton7);
  capture_with_alt();
  expect_window_back_and_idle();
}

TEST_F(Capture, ClipboardHeldByAnotherProgramRestartsTheProgramAfterTheCapture) {
  choose_alternate(&TForm1::RadioButton7);
  desktop.clipboard_held_by_other = true;
  bool window_visible_during_message = false;
  desktop.answer_box("OK", [&] {
    window_visible_during_message = window().visible;
    desktop.clipboard_held_by_other = false;  // the other program lets go meanwhile
  });
  capture_with_alt();

  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(box_difference(desktop.boxes[0].request,
                           plain_box("再度Altボタンを押して下さい\n\n理由：クリップボードオープンエラー発生")),
            "");
  EXPECT_TRUE(window_visible_during_message);
  EXPECT_TRUE(desktop.quit_requested());
  EXPECT_EQ(desktop.new_instances_started, 1);
  EXPECT_EQ(desktop.screen_grabs.size(), 1u);
  EXPECT_EQ(picture_difference(decoded(kAlternateFile), screen_with_mask(MaskId::Fill15, 400, 300, kCursorColor)), "");
  expect_window_back_and_idle();
}

TEST_F(Capture, NoScreenPictureAfterTheWaitIsReportedAndALaterAltCapturesAgain) {
  choose_alternate(&TForm1::RadioButton7);
  desktop.clipboard = another_programs_picture();  // what the user copied: not taken for the screen
  desktop.grab_delivers = false;
  bool window_visible_during_message = false;
  desktop.answer_box("OK", [&] {
    window_visible_during_message = window().visible;
    // [Alt] still held while the box is open starts no second capture.
    desktop.set_alt(true);
    desktop.run_for(900);
    desktop.set_alt(false);
  });
  capture_with_alt();

  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].request.text,
            "画面の画像をクリップボードから取得できませんでした\n\nお手数ですが、もう一度[Alt]ボタンを押して下さい");
  EXPECT_TRUE(window_visible_during_message);
  EXPECT_EQ(desktop.screen_grabs.size(), 1u);
  EXPECT_FALSE(file_exists(kScreenFile));
  EXPECT_FALSE(file_exists(kAlternateFile));
  expect_window_back_and_idle();

  desktop.grab_delivers = true;
  capture_with_alt();
  EXPECT_EQ(picture_difference(decoded(kAlternateFile), screen_with_mask(MaskId::Fill15, 400, 300, kCursorColor)), "");
}

// A capture that fails before a picture of the screen is on the clipboard: the desktop
// delivers nothing, a desktop service refuses the grab or does not answer (a Wayland desktop's
// screenshot interface, with its own word on what to do), or the clipboard does not take the
// screen's picture. The message says what failed, nothing is saved, the last screenshots stay
// as they were and the clipboard keeps what the user copied; the next capture that works
// replaces it with the result.
TEST_F(Capture, AFailedCaptureKeepsTheClipboardAndTheLastScreenshots) {
  struct Case {
    const char* name;
    bool grab_delivers;
    const char* grab_failure;
    int clipboard_takes;
    const char* message;
  };
  const Case kCases[] = {
      {"nothing delivered", false, "", -1,
       "画面の画像をクリップボードから取得できませんでした\n\nお手数ですが、もう一度[Alt]ボタンを押して下さい"},
      {"refused with the desktop's word", false, "KWin refused: start Velmorix from its menu entry", -1,
       "KWin refused: start Velmorix from its menu entry"},
      {"the screen's picture not taken", true, "", 0,
       "キャプチャー画像をクリップボードに格納できませんでした\n\nお手数ですが、もう一度[Alt]ボタンを押して下さい"},
  };
  choose_alternate(&TForm1::RadioButton7);
  capture_with_alt();
  const std::optional<std::string> last_screen = read_file(kScreenFile);
  const std::optional<std::string> last_composite = read_file(kAlternateFile);
  ASSERT_TRUE(last_screen && last_composite);
  const TBitmap copied = another_programs_picture();

  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    desktop.clipboard = copied;
    desktop.clipboard_stores.clear();
    desktop.grab_delivers = each.grab_delivers;
    desktop.grab_failure = each.grab_failure;
    desktop.clipboard_takes = each.clipboard_takes;
    const std::size_t boxes_before = desktop.boxes.size();
    desktop.answer_box("OK");
    capture_with_alt();

    ASSERT_EQ(desktop.boxes.size(), boxes_before + 1);
    EXPECT_EQ(desktop.boxes.back().request.text, each.message);
    EXPECT_EQ(read_file(kScreenFile), last_screen);
    EXPECT_EQ(read_file(kAlternateFile), last_composite);
    ASSERT_TRUE(desktop.clipboard.has_value()) << "the user's copy is gone";
    EXPECT_EQ(picture_difference(*desktop.clipboard, copied), "") << "the user's copy was replaced";
    EXPECT_TRUE(desktop.clipboard_stores.empty());
    expect_window_back_and_idle();

    desktop.grab_delivers = true;
    desktop.grab_failure.clear();
    desktop.clipboard_takes = -1;
    desktop.set_pointer(400, 300);
    capture_with_alt();
    const TBitmap expected = screen_with_mask(MaskId::Fill15, 400, 300, kCursorColor);
    ASSERT_TRUE(desktop.clipboard.has_value());
    EXPECT_EQ(picture_difference(*desktop.clipboard, expected), "") << "the next capture's result";
    EXPECT_EQ(picture_difference(decoded(kAlternateFile), expected), "");
  }
}

// Two pictures go onto the clipboard in a capture: the screen's, which the next step reads back
// and the result replaces seconds later, and the result, which the user pastes. Only the
// first is transient (kept out of clipboard histories); when the capture stops between them,
// the clipboard holds the screen's picture, marked transient.
TEST_F(Capture, TheScreenGoesOnTheClipboardAsTransientAndTheResultAsFinished) {
  choose_alternate(&TForm1::RadioButton7);
  capture_with_alt();
  EXPECT_EQ(desktop.clipboard_stores, (std::vector<ClipboardPicture>{ClipboardPicture::Transient, ClipboardPicture::Finished}));

  desktop.clipboard_stores.clear();
  block_file(kAlternateFile);
  desktop.answer_box("OK");
  capture_with_alt();
  ASSERT_EQ(desktop.boxes.size(), 1u);
  ASSERT_TRUE(desktop.clipboard.has_value());
  EXPECT_EQ(picture_difference(*desktop.clipboard, desktop.screen), "");
  EXPECT_EQ(desktop.clipboard_stores, std::vector<ClipboardPicture>{ClipboardPicture::Transient});
}

TEST_F(Capture, FileThatCannotBeWrittenIsReportedAndStopsTheCapture) {
  struct Case {
    const char* blocked;
    const char* kept;  // written by the first capture, not touched by the failed one
  };
  const Case kCases[] = {{kScreenFile, kAlternateFile}, {kAlternateFile, nullptr}};
  choose_alternate(&TForm1::RadioButton7);
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.blocked);
    std::filesystem::remove_all(kScreenFile);
    std::filesystem::remove_all(kAlternateFile);
    desktop.set_pointer(400, 300);
    capture_with_alt();
    const std::optional<std::string> good = each.kept ? read_file(each.kept) : std::nullopt;
    const std::optional<TBitmap> clipboard_before = desktop.clipboard;

    block_file(each.blocked);
    desktop.set_pointer(700, 500);
    const std::size_t boxes_before = desktop.boxes.size();
    desktop.answer_box("OK");
    capture_with_alt();

    ASSERT_EQ(desktop.boxes.size(), boxes_before + 1);
    EXPECT_EQ(desktop.boxes.back().request.text, std::string("ファイル「") + each.blocked +
                                                     "」を保存できませんでした\n\n作業フォルダーに書き込めるかご確認下さい");
    if (each.kept) {
      EXPECT_EQ(read_file(each.kept), good);
    }
    // The clipboard keeps no composited picture of the failed capture.
    ASSERT_TRUE(desktop.clipboard.has_value());
    EXPECT_NE(picture_difference(*desktop.clipboard, screen_with_mask(MaskId::Fill15, 700, 500, kCursorColor)), "");
    expect_window_back_and_idle();
  }
}

TEST_F(Capture, ClipboardRefusingTheResultIsReportedAfterTheFilesAreSaved) {
  choose_alternate(&TForm1::RadioButton7);
  desktop.clipboard_takes = 1;  // the screen's picture, not the composite
  desktop.answer_box("OK");
  capture_with_alt();

  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].request.text,
            "キャプチャー画像をクリップボードに格納できませんでした\n\nお手数ですが、もう一度[Alt]ボタンを押して下さい");
  EXPECT_EQ(picture_difference(decoded(kAlternateFile), screen_with_mask(MaskId::Fill15, 400, 300, kCursorColor)), "");
  expect_window_back_and_idle();
}

TEST_F(Capture, ExceptionLeavingTheCaptureStillFreesTheBusyFlag) {
  choose_alternate(&TForm1::RadioButton7);
  desktop.grab_delivers = false;
  desktop.answer_box("OK", [] { throw std::runtime_error("box failed"); });
  desktop.answer_box("OK");  // the framework's error box
  capture_with_alt();

  ASSERT_EQ(desktop.boxes.size(), 2u);
  EXPECT_EQ(desktop.boxes[1].request.kind, BoxKind::Error);
  expect_window_back_and_idle();
}

// Something planted under a screenshot's temporary name is removed, never written through:
// the capture completes, the link's target keeps its content and the window comes back.
TEST_F(Capture, WhatIsPlantedUnderATemporaryNameIsNeitherFollowedNorWaitedFor) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    const char* temporary;
    bool fifo;  // else a link to the victim
  };
  const Case kCases[] = {
      {"link for the screen file", "captured_screen.bmp.part", false},
      {"link for the file with the cursor", "captured_screen_with_alternate_cursor.bmp.part", false},
      {"FIFO for the screen file", "captured_screen.bmp.part", true},
      {"FIFO for the file with the cursor", "captured_screen_with_alternate_cursor.bmp.part", true},
  };
  choose_alternate(&TForm1::RadioButton7);
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    write_file("victim.txt", "keep me");
    if (each.fifo)
      ASSERT_EQ(mkfifo(each.temporary, 0600), 0);
    else
      fs::create_symlink("victim.txt", each.temporary);
    capture_with_alt();

    EXPECT_EQ(read_file("victim.txt"), "keep me");
    for (const char* file : {kScreenFile, kAlternateFile}) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file;
      EXPECT_FALSE(fs::exists(fs::symlink_status(std::string(file) + ".part"))) << file;
    }
    EXPECT_EQ(picture_difference(decoded(kScreenFile), desktop.screen), "");
    EXPECT_EQ(picture_difference(decoded(kAlternateFile), screen_with_mask(MaskId::Fill15, 400, 300, kCursorColor)), "");
    EXPECT_TRUE(desktop.boxes.empty()) << last_box_text();
    expect_window_back_and_idle();
  }
}

// The close question is not one of the program's own dialogs: [Alt] while it is open captures,
// and after "No" the next [Alt] captures as before.
TEST_F(Capture, AltWhileTheCloseQuestionIsOpenCapturesAndAfterNoTheNextAltToo) {
  choose_alternate(&TForm1::RadioButton7);
  desktop.answer_box("いいえ(&N)", [&] {
    press_alt_for_one_tick();
    desktop.run_for(4000);
  });
  system_command(SC_CLOSE);
  ASSERT_EQ(desktop.screen_grabs.size(), 1u);
  EXPECT_EQ(picture_difference(decoded(kAlternateFile), screen_with_mask(MaskId::Fill15, 400, 300, kCursorColor)), "");
  EXPECT_FALSE(desktop.quit_requested());

  desktop.set_pointer(700, 500);
  capture_with_alt();
  EXPECT_EQ(desktop.screen_grabs.size(), 2u);
  EXPECT_EQ(picture_difference(decoded(kAlternateFile), screen_with_mask(MaskId::Fill15, 700, 500, kCursorColor)), "");
  EXPECT_EQ(desktop.boxes.size(), 1u) << last_box_text();
  expect_window_back_and_idle();
}

// The live preview reads the screen and paints only its own picture on the window: the
// screenshot and the result are the same with it on.
TEST_F(Capture, LivePreviewLeavesTheScreenshotAlone) {
  desktop.answer_box("はい(&Y)");
  click(*form().Button4);
  ASSERT_EQ(comp15_enabled, 1);
  choose_alternate(&TForm1::RadioButton13);
  desktop.set_pointer(1000, 700);
  desktop.run_for(600);  // the preview follows the pointer
  capture_with_alt();

  EXPECT_EQ(picture_difference(decoded(kScreenFile), desktop.screen), "");
  EXPECT_EQ(picture_difference(decoded(kAlternateFile), screen_with_mask(MaskId::Fill32, 1000, 700, kCursorColor)), "");
  ASSERT_TRUE(desktop.clipboard.has_value());
  EXPECT_EQ(picture_difference(*desktop.clipboard, screen_with_mask(MaskId::Fill32, 1000, 700, kCursorColor)), "");
}

TEST_F(Capture, NestedTicksDuringTheWaitFollowThePointerAndStartNothing) {
  choose_alternate(&TForm1::RadioButton7);
  const std::int64_t start = desktop.now();
  desktop.set_alt(true);                                // held through the whole capture
  desktop.set_pointer_at(start + 1000, 500, 400);       // moved during the waits
  desktop.set_alt_at(start + kTickMs + 3000, false);    // let go during the last wait
  desktop.run_for(4000);

  EXPECT_EQ(desktop.screen_grabs.size(), 1u);
  EXPECT_EQ(event_after("hidden", event_after("hidden", start)), -1);
  EXPECT_EQ(picture_difference(decoded(kAlternateFile), screen_with_mask(MaskId::Fill15, 500, 400, kCursorColor)), "");
}

}  // namespace

namespace {

}  // namespace
