// The application object: the title, the main window, the event loop and the one place
// where an exception that escapes a handler is caught and shown.
#pragma once

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "forms/Controls.h"
#include "forms/Exceptions.h"
#include "forms/Form.h"
#include "system/Desktop.h"

class TApplication : public TComponent {
 public:
  explicit TApplication(Desktop& desktop);
  ~TApplication() override;

  std::string Title;
  TForm* MainForm = nullptr;

  void Initialize() {}

  // Creates a form: `reference` points at it already while its constructor runs, and is
  // set back to null when the constructor throws. The first form becomes the main window
  // and is shown when it is marked visible.
  template <class Form>
  void CreateForm(Form*& reference) {
    void* memory = ::operator new(sizeof(Form));
    reference = static_cast<Form*>(memory);
    try {
      new (memory) Form(this);
    } catch (...) {
      reference = nullptr;
      ::operator delete(memory);
      throw;
    }
    adopt_form(std::unique_ptr<TForm>(reference));
  }

  // Runs the event loop until the application is asked to end.
  void Run();
  // Runs every pending event (timer ticks included) and returns.
  void ProcessMessages();
  // The application ends as soon as control is back in its main event loop.
  void Terminate();
  bool Terminated() const;

  // The end of the user's session (a logout; on Linux also SIGTERM, SIGINT or SIGHUP), which
  // a backend reports here: the program ends as when it is closed from the task bar, with no
  // question and none of its files touched, once control is back in its main loop. A capture
  // in progress runs to its end first; a box or dialog that is open closes, and the handler
  // that opened it goes no further. Calling it again changes nothing.
  void EndSession();
  bool SessionEnding() const { return session_ending_; }
  // Called when a box or dialog returns: after the session has ended its answer is not the
  // user's, so the handler is ended with the silent EAbort.
  void AbortWhenSessionEnded() const;

  // The error box: the application title as caption, an error icon, one OK button, the
  // message with a full stop appended when it does not end with one.
  void ShowException(const std::exception& error);

  // Runs one handler of the program. An exception that escapes it is shown and the program
  // goes on; the silent EAbort is not shown.
  template <class Handler>
  void Dispatch(Handler&& handler) {
    try {
      std::forward<Handler>(handler)();
    } catch (const EAbort&) {
    } catch (const std::exception& error) {
      ShowException(error);
    }
  }

  Desktop& desktop() { return desktop_; }

 private:
  void adopt_form(std::unique_ptr<TForm> form);

  Desktop& desktop_;
  std::vector<std::unique_ptr<TForm>> forms_;
  bool session_ending_ = false;
};

// The one application object, set while it exists.
extern TApplication* Application;
