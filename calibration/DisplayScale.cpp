// Display-scale calibration: the user points at the four-colour disc, watches the swatch
// and picks the scale with which the swatch shows the colour under the pointer.
#include "calibration/DisplayScale.h"

#include "cursors/CursorChoice.h"
#include "forms/Dialogs.h"
#include "forms/SysUtils.h"
#include "settings/SettingsFile.h"
#include "window/SharedState.h"
#include "window/Unit1.h"

namespace {

// The percent that start-up read from the scale file (100 when none of the six).
std::int32_t scale_percent = 100;

const char* const kScaleFile = "screen_copy_1st_0574_0207.bin";

struct Scale {
  int percent;
  double factor;
  TRadioButton* TForm1::*button;
  const char* text;
};
constexpr Scale kScales[] = {
    {100, 1.0, &TForm1::RadioButton1, "100%"},  {125, 1.25, &TForm1::RadioButton2, "125%"},
    {150, 1.5, &TForm1::RadioButton3, "150%"},  {175, 1.75, &TForm1::RadioButton4, "175%"},
    {200, 2.0, &TForm1::RadioButton5, "200%"},  {250, 2.5, &TForm1::RadioButton6, "250%"},
};

const Scale& scale_of(int percent) {
  for (const Scale& scale : kScales)
    if (scale.percent == percent) return scale;
  return kScales[0];
}

// Sets the factor of one of the six scales (100, 125, 150, 175, 200, 250), checks its radio
// button and clears the cursor choice. Checking the button runs its handler when it was not
// checked yet; that handler comes back here and finds it checked, so only the factor and the
// reset are repeated.
void set_display_scale(int percent) {
  const Scale& scale = scale_of(percent);
  scale_factor = scale.factor;
  (Form1->*scale.button)->SetChecked(true);
  reset_cursor_choice();
}

// What every scale radio button does when it becomes checked (and the picture color_48).
void choose_scale(int percent) {
  const Scale& scale = scale_of(percent);
  Form1->Label3->SetCaption(scale.text);
  set_display_scale(scale.percent);
  write_setting_number(kScaleFile, scale.percent);
}

const char* const kGuidance =
    "＜ 初期設定 ＞\n"
    "\n"
    " 左の４色画像をマウスポイントし、触れた色が下の枠内を満たす様、\n"
    "下記ラジオボタンを選択して下さい\n"
    "\n"
    "・ 枠内に表示された数値はディスプレイの表示スケールです\n"
    "・ 本アプリは、100, 125, 150, 175, 200, 250 [%] にのみ対応\n";

}  // namespace

int restored_scale_percent() { return scale_percent; }

void reset_display_scale_state() { scale_percent = 100; }

void restore_display_scale() {
  if (!FileExists(kScaleFile)) {
    set_display_scale(100);
    return;
  }
  Form1->Label1->SetCaption(read_last_line(kScaleFile).value_or(""));
  scale_percent = 100;
  for (const Scale& scale : kScales)
    if (Form1->Label1->Caption() == IntToStr(scale.percent)) {
      scale_percent = scale.percent;
      break;
    }
  set_display_scale(scale_percent);
}

void TForm1::RadioButton1Click(TObject*) { choose_scale(100); }
void TForm1::RadioButton2Click(TObject*) { choose_scale(125); }
void TForm1::RadioButton3Click(TObject*) { choose_scale(150); }
void TForm1::RadioButton4Click(TObject*) { choose_scale(175); }
void TForm1::RadioButton5Click(TObject*) { choose_scale(200); }
void TForm1::RadioButton6Click(TObject*) { choose_scale(250); }

// The group is hidden and has no items, so this never runs.
void TForm1::RadioGroup1Click(TObject*) { Label1->SetCaption(IntToStr(RadioGroup1->ItemIndex)); }

void TForm1::BitBtn1Click(TObject*) {
  DialogOpenScope dialog;
  MessageDlg(kGuidance, mtWarning, {mbOK}, 0);
}
