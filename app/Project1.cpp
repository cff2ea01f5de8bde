#include "app/Project1.h"

#include "app/SharedState.h"
#include "app/Unit1.h"

int Project1(Desktop& desktop) {
  TApplication application(desktop);
  try {
    Application->Initialize();
    Application->Title = "Velmorix.exe";
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const std::exception& error) {
    Application->ShowException(error);
  }
  Form1 = nullptr;
  return 0;
}
