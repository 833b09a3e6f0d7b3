/*
 * Builds all three windows before Run starts, so the main window's buttons find FormAide and
 * FormAbout set.
 */
#include "Program.h"

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "version.h"

void StartProgram(win::TApplication& application) {
  application.Initialize();
  application.SetTitle(L"Tarvelle " TARVELLE_VERSION_W);
  application.CreateForm(FormPrincipal);
  application.CreateForm(FormAide);
  application.CreateForm(FormAbout);
}
