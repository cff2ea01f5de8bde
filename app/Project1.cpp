#include "app/Project1.h"

#include "window/Unit1.h"
#include "capture/CaptureOutputs.h"
#include "forms/Dialogs.h"

namespace {

const char* const kAlreadyRunningMessage =
    "この作業フォルダーでは、既にVelmorixが起動しています\n\n起動中のVelmorixをお使い下さい";

// After a restart the old instance still finishes its capture (about 3 s, 5 s with the IME
// delay); the new one waits for it this long.
constexpr int kWorkingFolderWait = 10000;

}  // namespace

void start_velmorix() {
  Application->Initialize();
  Application->Title = "Velmorix.exe";
  // Two instances in one folder would take each other's window into their screenshots and
  // write over each other's files.
  if (!Application->desktop().lock_working_folder(kWorkingFolderWait)) {
    ShowMessage(kAlreadyRunningMessage);
    Application->Terminate();
    return;
  }
  // Only now: until the folder is this instance's, a temporary file may be the old one's.
  remove_leftover_capture_files();
  Application->CreateForm(Form1);
}

int Project1(Desktop& desktop) {
  TApplication application(desktop);
  try {
    start_velmorix();
    Application->Run();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    Application->ShowException(error);
  }
  Form1 = nullptr;
  return 0;
}
