#include "Unit3.h"

TFormAbout* FormAbout = nullptr;

TFormAbout::TFormAbout() : TForm(L"TFormAbout", layout::kAboutWindow) {
  Build();
  SetInitialFocus(BtnOK);
  // Escape hides it as its button does.
  SetCancelButton(BtnOK);
  BtnOK.OnClick = [this](win::TObject* s) { BtnOKClick(s); };
}

void TFormAbout::BtnOKClick(win::TObject*) {
  Hide();
  win::Application->MainForm()->Show();
}
