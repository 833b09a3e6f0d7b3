// The About window.
#pragma once
#include "layout/Unit3.h"
#include "win/Forms.h"

// Kept for the whole run and shown through FormAbout; BtnOK hides it.
class TFormAbout : public win::TForm {
 public:
  TFormAbout();
  win::TButton BtnOK{*this, layout::IDC_BTNOK};
  win::TImage Logo{*this, layout::IDC_LOGO};
  win::TLabel LblAbout1{*this, layout::IDC_LBLABOUT1};
  win::TLabel LblAbout2{*this, layout::IDC_LBLABOUT2};
  win::TLabel LblAbout3{*this, layout::IDC_LBLABOUT3};

  // Shows the main form again once this window is hidden.
  void BtnOKClick(win::TObject* Sender);
};

extern TFormAbout* FormAbout;
