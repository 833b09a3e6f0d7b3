// The entry routine. The program takes nothing from outside: no command line, no settings.
#include <windows.h>

#include "Program.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  win::TApplication application;
  win::Guarded([&] {
    StartProgram(application);
    application.Run();
  });
  return 0;
}
