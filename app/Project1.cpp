#include "app/Project1.h"

#include "window/Unit1.h"

void start_velmorix() {
  Application->Initialize();
  Application->Title = "Velmorix.exe";
  Application->CreateForm(Form1);
}

int Project1(Desktop& desktop) {
  TApplication application(desktop);
  try {
    start_velmorix();
    Application->Run();
  } catch (const std::exception& error) {
    Application->ShowException(error);
  }
  Form1 = nullptr;
  return 0;
}
