/*
 * Drives the help window, which is hidden rather than destroyed when closed, so the same object
 * can reappear.
 */
#include "Unit2.h"

TFormAide* FormAide = nullptr;

TFormAide::TFormAide() : TForm(L"TFormAide", layout::kHelpWindow) {
  Build();
  SetInitialFocus(BtnFermer);
  // Escape hides it as its button does.
  SetCancelButton(BtnFermer);
  BtnFermer.OnClick = [this](win::TObject* s) { BtnFermerClick(s); };
}

void TFormAide::BtnFermerClick(win::TObject*) {
  Hide();
  win::Application->MainForm()->Show();
}
