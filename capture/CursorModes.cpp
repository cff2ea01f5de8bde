// The two capture modes: the real cursor (Button6 "Original Curor") or the picture the user
// chose (Button1 "Alternate Cursor"). The lamp above the button of the current mode blinks.
#include "capture/CursorModes.h"

#include "cursors/AlternateCursors.h"
#include "forms/Dialogs.h"
#include "window/Unit1.h"

namespace {

CaptureModeState state;

const char* const kNoAlternateCursorWarning =
    "　　　　　　代替カーソルの指定がありません\n\n各種カーソルに対応するラジオボタンをクリックして下さい";

// A lamp blinks in the phase of the tick counter: lit on even counts.
void blink(TImage& lamp, int tick_count) { lamp.SetVisible(tick_count % 2 == 0); }

}  // namespace

CaptureModeState& capture_mode_state() { return state; }

CaptureKind capture_mode() { return state.original_mode == 1 ? CaptureKind::Original : CaptureKind::Alternate; }

void set_lamps(CaptureKind mode) {
  const bool original = mode == CaptureKind::Original;
  state.original_lamp_blink = original ? 1 : 0;
  state.alternate_lamp_blink = original ? 0 : 1;
  Form1->Image18->SetVisible(original);
  Form1->Image19->SetVisible(!original);
}

void blink_lamps(int tick_count) {
  if (state.original_lamp_blink == 1) blink(*Form1->Image18, tick_count);
  if (!cursor_chosen())
    Form1->Image19->SetVisible(false);
  else if (state.alternate_lamp_blink == 1)
    blink(*Form1->Image19, tick_count);
}

void TForm1::Button1Click(TObject* /*Sender*/) {
  state.original_mode = 0;
  set_lamps(CaptureKind::Alternate);
  if (cursor_chosen()) return;

  MessageDlg(kNoAlternateCursorWarning, mtWarning, {mbYes}, 0);
  // Dark until a cursor is chosen; the tick lights it from then on.
  Image19->SetVisible(false);
}

void TForm1::Button6Click(TObject* /*Sender*/) {
  state.original_mode = 1;
  set_lamps(CaptureKind::Original);
}
