// Two switches against Windows 10 behaviour, each set by a yes/no question: an extra wait
// before the screen is taken, so that the IME mode indicator has gone, and the live
// complementary preview, which reads 164 screen pixels at every tick.
#include "calibration/Workarounds.h"

#include "forms/Dialogs.h"
#include "forms/SysUtils.h"
#include "settings/SettingsFile.h"
#include "window/SharedState.h"
#include "window/Unit1.h"

namespace {

const char* const kImeModeFile = "IME_mode_0574_0207.bin";

const char* const kImeQuestion =
    "[Alt]押下でキャプチャーした画面に「あ」や「Ａ」が写り込んでいませんか？\n"
    "\n"
    "　　　　「あ」や「Ａ」は写ってない ⇒ [はい]押下　　写らない様にする（⇒キャプチャー時間が２秒ほど延びます） ⇒ [いいえ]押下\n"
    "\n"
    "\n"
    "※この現象はＩＭＥ入力モード切替わり時に発生し、表示の有無はＯＳﾊﾞｰｼﾞｮﾝに依存します\n"
    "\n";

const char* const kPreviewQuestion =
    "カーソルcomp_15は、Win10では当アプリの動作が非常に鈍くなるので初期設定は非表示ですが、、表示されますか？\n"
    "\n"
    "　　　　　　　　　　表示する場合 ⇒ [はい]押下　　しない場合 ⇒ [いいえ]押下\n"
    "\n"
    "\n"
    "※comp_20, 32, 48 (pending for now)";

}  // namespace

// Only the last character of the file counts: "10" is off, "11" on. A last character that
// is not a digit (a line break, a letter, an empty file) leaves the delay off.
void restore_ime_delay() {
  if (!FileExists(kImeModeFile)) return;
  const std::string last = read_last_character(kImeModeFile).value_or("");
  try {
    ime_delay_on = StrToInt(last);
  } catch (const EConvertError&) {
    ime_delay_on = 0;
  }
}

// No: wait 2 s more before each capture. Yes or the close box: no extra wait.
void TForm1::Button5Click(TObject*) {
  DialogOpenScope dialog;
  if (MessageDlg(kImeQuestion, mtConfirmation, {mbYes, mbNo}, 0) == mrNo) {
    ime_delay_on = 1;
    write_setting_number(kImeModeFile, 1);
    Label31->SetVisible(true);
  } else {
    ime_delay_on = 0;
    write_setting_number(kImeModeFile, 0);
    Label31->SetVisible(false);
  }
}

// No: the preview stops. Yes or the close box: it follows the pointer from the next tick.
void TForm1::Button4Click(TObject*) {
  DialogOpenScope dialog;
  comp15_enabled = MessageDlg(kPreviewQuestion, mtConfirmation, {mbYes, mbNo}, 0) == mrNo ? 0 : 1;
}
