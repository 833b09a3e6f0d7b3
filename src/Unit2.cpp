#include "Unit2.h"

TFormAide* FormAide = nullptr;

TFormAide::TFormAide() : TForm(L"TFormAide", layout::kHelpWindow) {
  Build();
  SetInitialFocus(BtnFermer);
  BtnFermer.OnClick = [this](win::TObject* s) { BtnFermerClick(s); };
}

void TFormAide::BtnFermerClick(win::TObject*) {
  Hide();
  win::Application->MainForm()->Show();
}
