#include "window/Unit1.h"

#include "calibration/DisplayScale.h"
#include "capture/Tick.h"
#include "calibration/Workarounds.h"
#include "cursors/CursorChoice.h"
#include "cursors/CursorColor.h"
#include "ui/MainWindowLayout.h"
#include "window/SharedState.h"

TForm1* Form1 = nullptr;

namespace {
const char* const kCreditLine = "Velmorix 1.0";
}

// The start-up sequence. The order of the four restores matters: restoring the scale
// clears the cursor choice, so the choice is restored after it.
TForm1::TForm1(TComponent* owner) : TForm(owner) {
  build_main_window(*this);

  Label20->SetCaption("代\n替\nカ\n |\nソ\nル\n選\n択\n釦");
  Image18->SetVisible(true);
  Image19->SetVisible(false);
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
