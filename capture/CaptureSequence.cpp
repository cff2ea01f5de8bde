#include "capture/CaptureSequence.h"

#include <cstdint>
#include <optional>
#include <string>

#include "capture/OriginalCursor.h"
#include "cursors/AlternateCursors.h"
#include "cursors/CursorColor.h"
#include "files/SafeFile.h"
#include "forms/Dialogs.h"
#include "graphics/BmpWriter.h"
#include "window/MainWindowSize.h"
#include "window/SharedState.h"
#include "window/Unit1.h"

namespace {

const char* const kClipboardBusyMessage = "再度Altボタンを押して下さい\n\n理由：クリップボードオープンエラー発生";
const char* const kNoScreenPictureMessage =
    "画面の画像をクリップボードから取得できませんでした\n\nお手数ですが、もう一度[Alt]ボタンを押して下さい";
const char* const kClipboardRefusedMessage =
    "キャプチャー画像をクリップボードに格納できませんでした\n\nお手数ですが、もう一度[Alt]ボタンを押して下さい";
std::string file_not_saved_message(const std::string& name) {
  return "ファイル「" + name + "」を保存できませんでした\n\n作業フォルダーに書き込めるかご確認下さい";
}

const char* const kScreenFile = "captured_screen.bmp";
const char* const kAlternateCursorFile = "captured_screen_with_alternate_cursor.bmp";
const char* const kOriginalCursorFile = "captured_screen_with_original_cursor.bmp";

// Waits, in milliseconds.
constexpr int kClipboardEmptyWait = 200;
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
// once the capture is over and a fresh instance takes its place.
void empty_clipboard_or_restart(Desktop& desktop) {
  if (desktop.open_clipboard()) {
    desktop.empty_clipboard();
    desktop.sleep(kClipboardEmptyWait);
    desktop.close_clipboard();
    return;
  }
  ShowMessage(kClipboardBusyMessage);
  Application->Terminate();
  desktop.start_new_instance();
}

// The memo picture is never shown on the window; its arrow is redrawn in the current colour
// before each use.
void repaint_memo_arrow() {
  Form1->Image16->SetVisible(false);
  draw_memo_arrow();
}

// The picture's top-left corner lands on the pointer: no hotspot, no scaling. Bitmaps leave
// out their key colour, icons are drawn with their alpha.
void draw_alternate_cursor(TPoint at) {
  for (const AlternateCursor& cursor : alternate_cursors()) {
    if (*cursor.choice != 1) continue;
    if (cursor.look == CursorLook::Memo) repaint_memo_arrow();
    (Form1->*cursor.picture)->Picture.DrawOn(Form1->Image1->Canvas(), at.x, at.y);
  }
}

TBitmap& screenshot() { return Form1->Image1->Bitmap(); }

// Where the pointer lies in the screen picture. The picture begins at the corner of the whole
// screen, which lies left of or above (0, 0) when a monitor stands there; the corner comes in
// physical pixels, as the corrected pointer does.
TPoint pointer_in_screenshot() {
  const TPoint corner = Application->desktop().screen_origin();
  return {cursor_x - corner.x, cursor_y - corner.y};
}

// Print-screen: the desktop's picture of the whole screen goes onto the clipboard, as
// Windows' print-screen key puts it there; the steps after the wait read it from there.
ScreenGrab print_screen(Desktop& desktop) {
  const ScreenGrab grab = desktop.grab_screen(screenshot());
  if (grab.grabbed) desktop.set_clipboard_picture(screenshot());
  return grab;
}

// Loads the screen picture, draws the cursor, saves both files and stores the result on
// the clipboard. Stops at the first step that fails and tells what failed. A grab that failed
// saves nothing: no empty or stale picture becomes a screenshot.
std::optional<std::string> composite_and_save(CaptureKind kind, const ScreenGrab& grab) {
  Desktop& desktop = Application->desktop();
  if (!grab.grabbed) return grab.failure.empty() ? std::string(kNoScreenPictureMessage) : grab.failure;
  // Read into the picture Image1 already holds: its memory serves capture after capture.
  if (!desktop.clipboard_picture(screenshot())) return kNoScreenPictureMessage;
  // Image1 draws its picture keyed, also a picture that came from the clipboard.
  screenshot().Transparent = Form1->Image1->Transparent();
  if (!save_bmp_file(screenshot(), kScreenFile)) return file_not_saved_message(kScreenFile);

  const bool original = kind == CaptureKind::Original;
  if (original)
    draw_original_cursor(pointer_in_screenshot());
  else
    draw_alternate_cursor(pointer_in_screenshot());
  const char* const with_cursor_file = original ? kOriginalCursorFile : kAlternateCursorFile;
  if (!save_bmp_file(screenshot(), with_cursor_file)) return file_not_saved_message(with_cursor_file);

  if (!desktop.set_clipboard_picture(screenshot())) return kClipboardRefusedMessage;
  return std::nullopt;
}

}  // namespace

std::int32_t& busy_flag(CaptureKind kind) {
  return kind == CaptureKind::Original ? original_capture_busy : alternate_capture_busy;
}

void run_capture(CaptureKind kind) {
  Desktop& desktop = Application->desktop();
  empty_clipboard_or_restart(desktop);
  {
    CaptureInProgress capture(busy_flag(kind));
    Form1->SetVisible(false);  // not in the screenshot
    if (ime_delay_on == 1) desktop.sleep(kImeIndicatorWait);
    desktop.sleep(kWindowGoneWait);
    const ScreenGrab grab = print_screen(desktop);
    desktop.sleep(kScreenPictureWait);
    // Nested ticks refresh the pointer position here; the busy flag keeps them from starting
    // a capture.
    Application->ProcessMessages();

    if (const std::optional<std::string> failure = composite_and_save(kind, grab)) {
      capture.show_window();
      // Told while the busy flag is still 1: with [Alt] still held, a tick inside the box
      // would otherwise start the next capture at once, and fail the same way.
      ShowMessage(*failure);
    }
  }
  if (kind == CaptureKind::Alternate) desktop.sleep(kAfterAlternateWait);
}

void remove_leftover_capture_files() {
  for (const char* name : {kScreenFile, kAlternateCursorFile, kOriginalCursorFile})
    remove_file_entry(temporary_file_of(name));
}
