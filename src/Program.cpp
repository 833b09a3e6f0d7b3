#include "Program.h"

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

void StartProgram(win::TApplication& application) {
  application.Initialize();
  application.SetTitle(L"Tarvelle 1.1");
  application.CreateForm(FormPrincipal);
  application.CreateForm(FormAide);
  application.CreateForm(FormAbout);
}
