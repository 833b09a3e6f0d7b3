// The main window: the option selection, the two fields, the five buttons and the rule timer.
#pragma once
#include "config/Options.h"
#include "layout/Unit1.h"
#include "win/Forms.h"
#include "profile/IniFiles.h"

// The controls are members built with this form and their layout id, so they live exactly as long
// as the window. Handlers are connected in the constructor, and the selection is held only by the
// radio buttons, with no separate copy to keep in step.
class TFormPrincipal : public win::TForm {
 public:
  TFormPrincipal();

  win::TImage Image{*this, layout::IDC_IMAGE};
  win::TLabel LblChoose{*this, layout::IDC_LBLCHOOSE};
  win::TLabel LblDir{*this, layout::IDC_LBLDIR};
  win::TLabel LblFile{*this, layout::IDC_LBLFILE};
  win::TButton BtnConf{*this, layout::IDC_BTNCONF};
  win::TButton BtnAide{*this, layout::IDC_BTNAIDE};
  win::TButton BtnAbout{*this, layout::IDC_BTNABOUT};
  win::TButton BtnQuitter{*this, layout::IDC_BTNQUITTER};
  win::TEdit EditOptions1{*this, layout::IDC_EDITOPTIONS1};
  win::TEdit EditOptions2{*this, layout::IDC_EDITOPTIONS2};
  win::TButton BtnDefaut{*this, layout::IDC_BTNDEFAUT};
  win::TPanel PanelVers{*this, layout::IDC_PANELVERS};
  win::TRadioButton RBtn16bit{*this, layout::IDC_RBTN16BIT};
  win::TRadioButton RBtn32bit{*this, layout::IDC_RBTN32BIT};
  win::TPanel PanelDrv{*this, layout::IDC_PANELDRV};
  // Its caption is replaced by the timer pass, as the first driver differs between editions.
  win::TRadioButton RBDrv1{*this, layout::IDC_RBDRV1};
  win::TRadioButton RBDrv2{*this, layout::IDC_RBDRV2};
  win::TRadioButton RBDrv3{*this, layout::IDC_RBDRV3};
  // A panel, despite the prefix it shares with the radio buttons.
  win::TPanel RBColor{*this, layout::IDC_RBCOLOR};
  win::TRadioButton RBC256{*this, layout::IDC_RBC256};
  win::TRadioButton RBC32K{*this, layout::IDC_RBC32K};
  win::TRadioButton RBC16M{*this, layout::IDC_RBC16M};
  // Takes no layout id, unlike the controls above.
  win::TTimer Timer1;

  // The rule pass: keeps driver and colours compatible.
  void Timer1Timer(win::TObject* Sender);
  void BtnDefautClick(win::TObject* Sender);
  // Writes for the checked edition; with neither checked, it writes nothing.
  void BtnConfClick(win::TObject* Sender);
  void BtnAideClick(win::TObject* Sender);
  void BtnAboutClick(win::TObject* Sender);
  void BtnQuitterClick(win::TObject* Sender);
  // The writers of each edition, through the accessor the press made.
  void WriteConfig16bit(tarvelle::profile::TIniFile& IniFile);
  void WriteConfig32bit(tarvelle::profile::TIniFile& IniFile);

  // These return references to the members above, so checking or enabling the result acts on the
  // window itself.
  win::TRadioButton& EditionOption(tarvelle::Edition edition);
  win::TRadioButton& DriverOption(tarvelle::Driver driver);
  win::TRadioButton& ColourOption(tarvelle::Colours colours);

 private:
  // Shared by both edition writers; shows one message for each checked driver it handles.
  void WriteConfig(tarvelle::profile::TIniFile& IniFile, tarvelle::Edition edition);
};

// Null until the form is created at start.
extern TFormPrincipal* FormPrincipal;
