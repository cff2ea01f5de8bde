#include "capture/CaptureSequence.h"

#include <cstdint>
#include <optional>
#include <string>

#include "capture/CaptureOutputs.h"
#include "capture/OriginalCursor.h"
#include "cursors/AlternateCursors.h"
#include "cursors/CursorColor.h"
#include "forms/Dialogs.h"
#include "window/MainWindowSize.h"
#include "window/SharedState.h"
#include "window/Unit1.h"

namespace {

// 1 while a capture of the kind runs: a nested tick starts no second one.
std::int32_t original_capture_busy = 0;
std::int32_t alternate_capture_busy = 0;

const char* const kClipboardBusyMessage = "再度Altボタンを押して下さい\n\n理由：クリップボードオープンエラー発生";
const char* const kNoScreenPictureMessage =
    "画面の画像をクリップボードから取得できませんでした\n\nお手数ですが、もう一度[Alt]ボタンを押して下さい";
const char* const kClipboardRefusedMessage =
    "キャプチャー画像をクリップボードに格納できませんでした\n\nお手数ですが、もう一度[Alt]ボタンを押して下さい";
std::string file_not_saved_message(const std::string& name) {
  return "ファイル「" + name + "」を保存できませんでした\n\n作業フォルダーに書き込めるかご確認下さい";
}

// Waits, in milliseconds.
constexpr int kClipboardCheckWait = 200;
constexpr int kImeIndicatorWait = 2000;  // the IME mode indicator has time to disappear
constexpr int kWindowGoneWait = 500;
constexpr int kScreenPictureWait = 2000;  // the system puts the screen on the clipboard meanwhile
constexpr int kAfterAlternateWait = 500;

// While it lives, the busy flag of the capture's kind is 1. On every way out, also when a
// step fails or throws, the window comes back and the flag returns to 0, so that a later
// [Alt] can capture again.
class CaptureInProgress {
 public:
  explicit CaptureInProgress(std::int32_t& busy_flag) : busy_flag_(busy_flag) { busy_flag_ = 1; }
  ~CaptureInProgress() {
    show_window();
    busy_flag_ = 0;
  }
  CaptureInProgress(const CaptureInProgress&) = delete;
  CaptureInProgress& operator=(const CaptureInProgress&) = delete;

  void show_window() {
    if (window_shown_) return;
    window_shown_ = true;
    Form1->SetWidth(kWidthAfterCapture);
    Form1->SetHeight(kHeightAfterCapture);
    // Without the focus: the user's next paste goes to the application the user works in.
    Form1->ShowWithoutActivation();
    Form1->SetBorderStyle(BorderStyle::Sizeable);
  }

 private:
  std::int32_t& busy_flag_;
  bool window_shown_ = false;
};

// When another program holds the clipboard this instance cannot capture reliably: it ends
// once the capture is over and a fresh instance takes its place. The clipboard is only opened
// and closed here: what the user copied stays there until a grabbed picture of the screen
// replaces it. The wait after it keeps the capture's rhythm (the window goes 200 ms after
// [Alt] was seen) without holding the clipboard.
void check_clipboard_or_restart(Desktop& desktop) {
  if (desktop.open_clipboard()) {
    desktop.close_clipboard();
    desktop.sleep(kClipboardCheckWait);
    return;
  }
  ShowMessage(kClipboardBusyMessage);
  Application->Terminate();
  desktop.start_new_instance();
}

// The picture's top-left corner lands on the pointer: no hotspot, no scaling. Bitmaps leave
// out their key colour, icons are drawn with their alpha.
void draw_alternate_cursor(TBitmap& screenshot, TPoint at) {
  for (const AlternateCursor& cursor : alternate_cursors()) {
    if (*cursor.choice != 1) continue;
    if (cursor.look == CursorLook::Memo) draw_memo_arrow();
    (Form1->*cursor.picture)->Picture.DrawOn(screenshot.Canvas(), at.x, at.y);
  }
}

void draw_pointer(Screenshot& screenshot) {
  if (screenshot.kind == CaptureKind::Original)
    draw_original_cursor(screenshot.picture, screenshot.pointer);
  else
    draw_alternate_cursor(screenshot.picture, screenshot.pointer);
}

// Where the pointer lies in the screen picture. The picture begins at the corner of the whole
// screen, which lies left of or above (0, 0) when a monitor stands there; the corner comes in
// physical pixels, as the corrected pointer does.
TPoint pointer_in_screenshot() {
  const TPoint corner = Application->desktop().screen_origin();
  return {cursor_x - corner.x, cursor_y - corner.y};
}

// Image1 lends the storage of its picture to the screenshot, so that capture after capture
// touches no new memory, and shows the screenshot again however the capture ends.
class ScreenshotOfImage1 {
 public:
  explicit ScreenshotOfImage1(CaptureKind kind) : screenshot_{kind, Form1->Image1->TakeBitmap(), {}} {}
  ~ScreenshotOfImage1() { Form1->Image1->SetBitmap(std::move(screenshot_.picture)); }
  ScreenshotOfImage1(const ScreenshotOfImage1&) = delete;
  ScreenshotOfImage1& operator=(const ScreenshotOfImage1&) = delete;

  Screenshot& get() { return screenshot_; }

 private:
  Screenshot screenshot_;
};

// Print-screen: the desktop's picture of the whole screen goes onto the clipboard, as
// Windows' print-screen key puts it there; the steps after the wait read it from there. Only
// a picture that was grabbed replaces what the clipboard holds, and it is marked as a step of
// the capture: the finished picture replaces it within seconds. A picture the clipboard did
// not take is a failed grab: what the clipboard holds is another program's.
ScreenGrab print_screen(Desktop& desktop, TBitmap& picture) {
  ScreenGrab grab = desktop.grab_screen(picture);
  if (grab.grabbed && !desktop.set_clipboard_picture(picture, ClipboardPicture::Transient))
    grab = {false, kClipboardRefusedMessage};
  return grab;
}

// Loads the screen picture, draws the cursor, saves the files and stores the result on the
// clipboard. Stops at the first step that fails and tells what failed. A grab that failed
// saves nothing: no empty or stale picture becomes a screenshot.
std::optional<std::string> composite_and_save(Screenshot& screenshot, const ScreenGrab& grab) {
  Desktop& desktop = Application->desktop();
  if (!grab.grabbed) return grab.failure.empty() ? std::string(kNoScreenPictureMessage) : grab.failure;
  if (!desktop.clipboard_picture(screenshot.picture)) return kNoScreenPictureMessage;
  if (const std::optional<std::string> file = save_capture_files(screenshot, CapturedPicture::Screen))
    return file_not_saved_message(*file);

  draw_pointer(screenshot);
  if (const std::optional<std::string> file = save_capture_files(screenshot, CapturedPicture::WithPointer))
    return file_not_saved_message(*file);

  if (!desktop.set_clipboard_picture(screenshot.picture, ClipboardPicture::Finished)) return kClipboardRefusedMessage;
  return std::nullopt;
}

}  // namespace

std::int32_t& busy_flag(CaptureKind kind) {
  return kind == CaptureKind::Original ? original_capture_busy : alternate_capture_busy;
}

void run_capture(CaptureKind kind) {
  Desktop& desktop = Application->desktop();
  check_clipboard_or_restart(desktop);
  {
    CaptureInProgress capture(busy_flag(kind));
    Form1->SetVisible(false);  // not in the screenshot
    if (ime_delay_on == 1) desktop.sleep(kImeIndicatorWait);
    desktop.sleep(kWindowGoneWait);
    std::optional<std::string> failure;
    {
      ScreenshotOfImage1 screenshot(kind);
      const ScreenGrab grab = print_screen(desktop, screenshot.get().picture);
      desktop.sleep(kScreenPictureWait);
      // Nested ticks refresh the pointer position here; the busy flag keeps them from starting
      // a capture.
      Application->ProcessMessages();
      screenshot.get().pointer = pointer_in_screenshot();
      failure = composite_and_save(screenshot.get(), grab);
    }
    if (failure) {
      capture.show_window();
      // Told while the busy flag is still 1: with [Alt] still held, a tick inside the box
      // would otherwise start the next capture at once, and fail the same way.
      ShowMessage(*failure);
    }
  }
  if (kind == CaptureKind::Alternate) desktop.sleep(kAfterAlternateWait);
}
