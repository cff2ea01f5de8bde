// TForm1: the one main window. Its controls are built from the layout table in ui/; its
// event handlers are defined in the folder of their subsystem.
#pragma once

#include "forms/Application.h"
#include "forms/Controls.h"
#include "forms/Form.h"

// Joins the window's controls to the code that reacts to them. Every control pointer starts as
// null and gets its object while the constructor builds the window, whereas Form1 is valid from
// the constructor's start, so code that runs during construction can meet a control that is still
// null. After that, control comes in by two routes: control events call the handlers that take a
// Sender, and window messages pass through Dispatch. The pointers are public, so handlers in
// different subsystems can reach the same controls through the form.
class TForm1 : public TForm {
 public:
  // Builds every control of the window, then runs the start-up sequence.
  explicit TForm1(TComponent* owner);

  // The message map: WM_SYSCOMMAND goes to OnSysCommand, everything else is inherited.
  void Dispatch(TMessage& message) override;

  // Controls, in the window's creation order.
  TLabel* Label1{};
  TLabel* Label2{};
  TLabel* Label3{};
  TImage* Image2{};
  TImage* Image3{};
  TBevel* Bevel1{};
  TImage* Image4{};
  TBevel* Bevel3{};
  TImage* Image5{};
  TImage* Image6{};
  TImage* Image7{};
  TImage* Image8{};
  TImage* Image9{};
  TImage* Image10{};
  TImage* Image11{};
  TImage* Image12{};
  TImage* Image13{};
  TImage* Image14{};
  TImage* Image15{};
  TLabel* Label4{};
  TLabel* Label5{};
  TLabel* Label6{};
  TLabel* Label7{};
  TLabel* Label8{};
  TLabel* Label9{};
  TLabel* Label10{};
  TLabel* Label11{};
  TLabel* Label12{};
  TLabel* Label13{};
  TLabel* Label14{};
  TLabel* Label15{};
  TLabel* Label16{};
  TLabel* Label17{};
  TLabel* Label18{};
  TLabel* Label19{};
  // The number in a name does not give the place in the order: Image1 comes after Image15 and
  // Label19, and Button5 comes before Button4.
  TImage* Image1{};
  TBevel* Bevel4{};
  TBevel* Bevel5{};
  TLabel* Label20{};
  TLabel* Label21{};
  TImage* Image16{};
  TImage* Image17{};
  TBevel* Bevel6{};
  TLabel* Label22{};
  TImage* Image18{};
  TImage* Image19{};
  TBevel* Bevel7{};
  TBevel* Bevel8{};
  TLabel* Label23{};
  TLabel* Label24{};
  TLabel* Label25{};
  TLabel* Label26{};
  TLabel* Label27{};
  TLabel* Label28{};
  TLabel* Label29{};
  TLabel* Label30{};
  TLabel* Label31{};
  TLabel* Label32{};
  TLabel* Label33{};
  TButton* Button1{};
  TButton* Button2{};
  TButton* Button3{};
  TRadioGroup* RadioGroup1{};
  TRadioButton* RadioButton1{};
  TRadioButton* RadioButton2{};
  TRadioButton* RadioButton3{};
  TRadioButton* RadioButton4{};
  TRadioButton* RadioButton5{};
  TRadioButton* RadioButton6{};
  TBitBtn* BitBtn1{};
  TButton* Button5{};
  TButton* Button4{};
  TRadioGroup* RadioGroup2{};
  TRadioButton* RadioButton7{};
  TRadioButton* RadioButton8{};
  TRadioButton* RadioButton9{};
  TRadioButton* RadioButton10{};
  TRadioButton* RadioButton11{};
  TRadioButton* RadioButton12{};
  TRadioButton* RadioButton13{};
  TRadioButton* RadioButton14{};
  TRadioButton* RadioButton15{};
  TRadioButton* RadioButton16{};
  TRadioButton* RadioButton17{};
  TRadioButton* RadioButton18{};
  TRadioButton* RadioButton19{};
  TButton* Button6{};
  TBitBtn* BitBtn2{};
  TRadioButton* RadioButton20{};
  TBitBtn* BitBtn3{};
  // Non-visual components.
  TTimer* Timer1{};
  // An open dialog keeps handling messages, so timer ticks still arrive. Code that shows it needs
  // a DialogOpenScope around the call, so that dialog_open is 1 and the tick starts nothing.
  TColorDialog* ColorDialog1{};
  TOpenDialog* OpenDialog1{};

  // Event handlers.
  void Button1Click(TObject* Sender);         // capture/CursorModes.cpp
  void Button2Click(TObject* Sender);         // app/WindowCommands.cpp
  // Only the sender arrives here; the arguments carry neither the mouse button nor the position.
  void FormMouseDown(TObject* Sender);        // app/WindowCommands.cpp
  void Button3Click(TObject* Sender);         // cursors/CursorColor.cpp
  void RadioButton1Click(TObject* Sender);    // calibration/DisplayScale.cpp
  void RadioButton2Click(TObject* Sender);
  void RadioButton3Click(TObject* Sender);
  void RadioButton4Click(TObject* Sender);
  void RadioButton5Click(TObject* Sender);
  void RadioButton6Click(TObject* Sender);
  void RadioGroup1Click(TObject* Sender);
  // Runs on the user-interface thread, so a slow handler elsewhere delays the next tick.
  void Timer1Timer(TObject* Sender);          // capture/Tick.cpp
  void BitBtn1Click(TObject* Sender);         // calibration/DisplayScale.cpp
  void Button4Click(TObject* Sender);         // calibration/Workarounds.cpp
  void Button6Click(TObject* Sender);         // capture/CursorModes.cpp
  void BitBtn2Click(TObject* Sender);         // app/WindowCommands.cpp
  void Label24Click(TObject* Sender);         // capture/Tick.cpp
  // Reached from Dispatch and not from a control's event, so it takes the message itself. The
  // reference lets Dispatch's caller see whatever is written into it.
  void OnSysCommand(TMessage& Message);       // app/WindowCommands.cpp
  // These declarations go in steps of three: 7, 10, 13, 16, then 8, 11, 14, 17, then 9, 12, 15,
  // 18, with 20 and 19 last.
  void RadioButton7Click(TObject* Sender);    // cursors/CursorChoice.cpp
  void RadioButton10Click(TObject* Sender);
  void RadioButton13Click(TObject* Sender);
  void RadioButton16Click(TObject* Sender);
  void RadioButton8Click(TObject* Sender);
  void RadioButton11Click(TObject* Sender);
  void RadioButton14Click(TObject* Sender);
  void RadioButton17Click(TObject* Sender);
  void RadioButton9Click(TObject* Sender);
  void RadioButton12Click(TObject* Sender);
  void RadioButton15Click(TObject* Sender);
  void RadioButton18Click(TObject* Sender);
  void RadioButton20Click(TObject* Sender);
  void RadioButton19Click(TObject* Sender);
  void Button5Click(TObject* Sender);         // calibration/Workarounds.cpp
  void BitBtn3Click(TObject* Sender);         // app/WindowCommands.cpp
};

// The one main window; valid from the moment its constructor starts.
extern TForm1* Form1;
