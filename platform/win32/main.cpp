// Velmorix on Windows: the Win32 desktop, then the program's own entry point.
#include "app/Project1.h"
#include "platform/win32/Win32Desktop.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  Win32Desktop desktop(instance);
  return Project1(desktop);
}
