// The two capture modes: the real cursor (Button6 "Original Curor") or the picture the user
// chose (Button1 "Alternate Cursor"). The lamp above the button of the current mode blinks.
#include "cursors/AlternateCursors.h"
#include "forms/Dialogs.h"
#include "window/SharedState.h"
#include "window/Unit1.h"

namespace {

const char* const kNoAlternateCursorWarning =
    "　　　　　　代替カーソルの指定がありません\n\n各種カーソルに対応するラジオボタンをクリックして下さい";

}  // namespace

void TForm1::Button1Click(TObject* /*Sender*/) {
  original_mode = 0;
  alternate_lamp_blink = 1;
  original_lamp_blink = 0;
  Image18->SetVisible(false);
  Image19->SetVisible(true);
  if (cursor_chosen()) return;

  MessageDlg(kNoAlternateCursorWarning, mtWarning, {mbYes}, 0);
  // Dark until a cursor is chosen; the tick lights it from then on.
  Image19->SetVisible(false);
}

void TForm1::Button6Click(TObject* /*Sender*/) {
  original_mode = 1;
  original_lamp_blink = 1;
  alternate_lamp_blink = 0;
  Image18->SetVisible(true);
  Image19->SetVisible(false);
}
