/*
 * Owns the forms and passes the program's loop, quit and message box requests on to the Desktop.
 * The quit state is kept by the desktop; the object itself remembers just whether the session has
 * ended.
 */
#include "forms/Application.h"

#include "forms/Dialogs.h"
#include "forms/Form.h"

TApplication* Application = nullptr;

TApplication::TApplication(Desktop& desktop) : desktop_(desktop) { Application = this; }

TApplication::~TApplication() {
  // Forms go while Application is still set, because a timer destroyed with its form stops itself
  // through that pointer.
  forms_.clear();
  if (Application == this) Application = nullptr;
}

void TApplication::adopt_form(std::unique_ptr<TForm> form) {
  TForm* raw = form.get();
  if (!MainForm) MainForm = raw;
  forms_.push_back(std::move(form));
  raw->SetVisible(true);
}

void TApplication::Run() {
  // A quit requested before the loop starts, such as during form creation, skips it.
  if (!Terminated()) desktop_.run_event_loop();
}

void TApplication::ProcessMessages() { desktop_.process_pending_events(); }

void TApplication::Terminate() { desktop_.request_quit(); }

void TApplication::EndSession() {
  session_ending_ = true;
  Terminate();
}

void TApplication::AbortWhenSessionEnded() const {
  if (session_ending_) throw EAbort("the session has ended");
}

bool TApplication::Terminated() const { return desktop_.quit_requested(); }


void TApplication::ShowException(const std::exception& error) {
  std::string text = error.what();
  if (text.empty() || text.back() != '.') text += '.';
  MessageBoxRequest box;
  box.kind = BoxKind::Error;
  box.title = Title;
  box.text = text;
  box.buttons = {"OK"};
  desktop_.show_message_box(box);
}
