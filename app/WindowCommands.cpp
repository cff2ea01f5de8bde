// Ending the program and the window commands outside the capture work.
#include "forms/Dialogs.h"
#include "forms/SysUtils.h"
#include "window/Unit1.h"

namespace {

// Removed when the user ends the program through the close question or the close button.
const char* const kShutdownFile = "mutex_sw_0574_0314.bin";

const char* const kCloseQuestion =
    "このアプリを終了しますか？（⇒はいor赤[×]押下）\n\n"
    "　キャプチャーを続けるなら（⇒いいえ押下⇒[Alt]ボタン押下）\n\n"
    "※ [Alt]ボタンは[Original/Alternate Cursor]ボタン上部のELランプが点滅時に押して下さい）\n\n";

}  // namespace

// The close box, the system menu's Close and [Alt]+[F4] ask first; the command is consumed
// either way. Every other system command gets its default behaviour.
void TForm1::OnSysCommand(TMessage& Message) {
  if (Message.WParam != SC_CLOSE) {
    TForm::Dispatch(Message);
    return;
  }
  if (MessageDlg(kCloseQuestion, mtInformation, {mbYes, mbNo}, 0) == mrNo) return;
  DeleteFile(kShutdownFile);
  Form1->Close();
}

void TForm1::BitBtn3Click(TObject* /*Sender*/) {
  DeleteFile(kShutdownFile);
  Application->Terminate();
}

// Shrinks the window to a strip at the same place; the next capture restores its size.
void TForm1::BitBtn2Click(TObject* /*Sender*/) {
  Form1->SetWidth(230);
  Form1->SetHeight(20);
}

// Button2 stays hidden for the whole run.
void TForm1::Button2Click(TObject* /*Sender*/) {}

// A press on the window background has no effect.
void TForm1::FormMouseDown(TObject* /*Sender*/) {}
