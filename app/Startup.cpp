#include "window/Unit1.h"

#include "calibration/DisplayScale.h"
#include "capture/CaptureSequence.h"
#include "capture/ComplementaryPreview.h"
#include "capture/CursorModes.h"
#include "capture/Tick.h"
#include "calibration/Workarounds.h"
#include "cursors/AlternateCursors.h"
#include "cursors/CursorChoice.h"
#include "cursors/CursorColor.h"
#include "ui/MainWindowLayout.h"
#include "window/SharedState.h"

TForm1* Form1 = nullptr;

namespace {
const char* const kCreditLine = "Velmorix 1.0";
// 1 once the display scale has been restored in this run.
std::int32_t scale_restored = 0;
}

void reset_program_state() {
  reset_shared_state();
  capture_mode_state() = CaptureModeState();
  tick_state() = TickState();
  preview_state() = PreviewState();
  busy_flag(CaptureKind::Original) = 0;
  busy_flag(CaptureKind::Alternate) = 0;
  reset_display_scale_state();
  reset_cursor_color_state();
  clear_cursor_choice_flags();
  scale_restored = 0;
}

// The start-up sequence. The order of the four restores matters: restoring the scale
// clears the cursor choice, so the choice is restored after it.
TForm1::TForm1(TComponent* owner) : TForm(owner) {
  build_main_window(*this);

  Label20->SetCaption("代\n替\nカ\n |\nソ\nル\n選\n択\n釦");
  set_lamps(CaptureKind::Original);
  Label25->SetCaption(kCreditLine);
  SetTitle(" Velmorix.exe");
  BitBtn1->SetCaption("← 初めに\nチェック！\n-------");
  BitBtn2->SetCaption(" Minimize\n(resizable)");
  SetTopmost();
  Application->desktop().on_pushed_trigger(note_pushed_trigger);

  if (scale_restored == 0) {
    restore_display_scale();
    scale_restored = 1;
  }
  restore_cursor_color();
  restore_cursor_choice();
  restore_ime_delay();
}

void TForm1::Dispatch(TMessage& message) {
  if (message.Msg == WM_SYSCOMMAND)
    OnSysCommand(message);
  else
    TForm::Dispatch(message);
}
