// The help window.
#pragma once
#include "layout/Unit2.h"
#include "win/Forms.h"

// One instance serves every opening: the main window shows it through FormAide, and closing only
// hides it.
class TFormAide : public win::TForm {
 public:
  TFormAide();
  win::TButton BtnFermer{*this, layout::IDC_BTNFERMER};
  win::TLabel LblHelp1{*this, layout::IDC_LBLHELP1};
  win::TLabel LblHelp2{*this, layout::IDC_LBLHELP2};
  win::TLabel LblHelp3{*this, layout::IDC_LBLHELP3};
  win::TLabel LblHelp4{*this, layout::IDC_LBLHELP4};
  win::TLabel LblHelp5{*this, layout::IDC_LBLHELP5};
  win::TLabel Label1{*this, layout::IDC_LABEL1};
  win::TLabel LblHelp6{*this, layout::IDC_LBLHELP6};

  // Also brings the main window back to view after hiding this one.
  void BtnFermerClick(win::TObject* Sender);
};

extern TFormAide* FormAide;
