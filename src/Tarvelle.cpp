// The entry routine. The program takes nothing from outside: no command line, no settings.
#include <windows.h>

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  win::TApplication application;
  win::Guarded([&] {
    application.Initialize();
    application.SetTitle(L"Tarvelle 1.1");
    application.CreateForm(FormPrincipal);
    application.CreateForm(FormAide);
    application.CreateForm(FormAbout);
    application.Run();
  });
  return 0;
}
