/*
 * Turns the main window's radio buttons and two text fields into a configuration written on a
 * button press. A timer pass keeps applying the rule table to the selection, while the press reads
 * what is checked at that moment and hands it to profile::Configure. Both reach the buttons
 * through the same enum-to-button lookups.
 */
#include "Unit1.h"

#include "Unit2.h"
#include "Unit3.h"
#include "config/Paths.h"
#include "config/Rules.h"
#include "profile/Configure.h"
#include "win/Dialogs.h"

using namespace tarvelle;
using win::TObject;

TFormPrincipal* FormPrincipal = nullptr;

TFormPrincipal::TFormPrincipal() : TForm(L"TFormPrincipal", layout::kMainWindow) {
  Build();
  SetInitialFocus(BtnConf);
  BtnConf.OnClick = [this](TObject* s) { BtnConfClick(s); };
  BtnAide.OnClick = [this](TObject* s) { BtnAideClick(s); };
  BtnAbout.OnClick = [this](TObject* s) { BtnAboutClick(s); };
  BtnQuitter.OnClick = [this](TObject* s) { BtnQuitterClick(s); };
  BtnDefaut.OnClick = [this](TObject* s) { BtnDefautClick(s); };
  Timer1.OnTimer = [this](TObject* s) { Timer1Timer(s); };
  // Set last, once the handler is in place; the short interval makes rules follow a click almost
  // at once.
  Timer1.SetInterval(1);
}

win::TRadioButton& TFormPrincipal::EditionOption(Edition edition) {
  return edition == Edition::Bits16 ? RBtn16bit : RBtn32bit;
}

win::TRadioButton& TFormPrincipal::DriverOption(Driver driver) {
  // The order must match what Index returns for each driver, or rules would act on another
  // driver's button.
  win::TRadioButton* options[] = {&RBDrv1, &RBDrv2, &RBDrv3};
  return *options[Index(driver)];
}

win::TRadioButton& TFormPrincipal::ColourOption(Colours colours) {
  win::TRadioButton* options[] = {&RBC256, &RBC32K, &RBC16M};
  return *options[Index(colours)];
}

void TFormPrincipal::Timer1Timer(TObject*) {
  // The editions and the drivers are separate tests, each reading the selection afresh.
  for (Edition edition : kEditions) {
    if (!EditionOption(edition).Checked()) continue;
    // Depends on the edition alone, so it is refreshed whichever driver is checked.
    RBDrv1.SetCaption(RuleFor(edition, Driver::First).firstDriverCaption);
    for (Driver driver : kDrivers) {
      if (!DriverOption(driver).Checked()) continue;
      const ColourRule& rule = RuleFor(edition, driver);
      // Enabling comes first, so a forced colour is never disabled as it is selected.
      for (Colours colours : kColours) ColourOption(colours).SetEnabled(rule.enabled[Index(colours)]);
      // A different colour picked under a forcing rule lasts only until the next tick.
      if (rule.forces) ColourOption(rule.forced).SetChecked(true);
    }
  }
}

// Changes the controls only; no file is written until BtnConf is pressed.
void TFormPrincipal::BtnDefautClick(TObject*) {
  RBtn32bit.SetChecked(true);
  RBDrv2.SetChecked(true);
  RBC16M.SetChecked(true);
  EditOptions1.SetText(kDefaultDirectory);
  EditOptions2.SetText(kDefaultName);
}

// The accessor lives for this press alone: nothing reads it once the handler returns.
void TFormPrincipal::BtnConfClick(TObject*) {
  // The path is composed from the fields at each press, so the latest edits count.
  profile::TIniFile IniFile(paths::ComposeIniPath(EditOptions1.Text(), EditOptions2.Text()));
  if (RBtn16bit.Checked()) WriteConfig16bit(IniFile);
  if (RBtn32bit.Checked()) WriteConfig32bit(IniFile);
}

void TFormPrincipal::WriteConfig16bit(profile::TIniFile& IniFile) { WriteConfig(IniFile, Edition::Bits16); }

void TFormPrincipal::WriteConfig32bit(profile::TIniFile& IniFile) { WriteConfig(IniFile, Edition::Bits32); }

void TFormPrincipal::WriteConfig(profile::TIniFile& IniFile, Edition edition) {
  // Stands if no colour button is checked.
  Colours colours = Colours::C256;
  for (Colours c : kColours)
    if (ColourOption(c).Checked()) {
      colours = c;
      break;
    }
  for (Driver driver : kDrivers) {
    if (!DriverOption(driver).Checked()) continue;
    const profile::Configured outcome = profile::Configure(IniFile, edition, driver, colours);
    win::MessageDlg(outcome.text, outcome.written ? win::mtInformation : win::mtError);
    // A failure has already been shown by the message box, so nothing more is attempted.
    if (!outcome.written) return;
  }
}

void TFormPrincipal::BtnAideClick(TObject*) { FormAide->Show(); }

void TFormPrincipal::BtnAboutClick(TObject*) { FormAbout->Show(); }

void TFormPrincipal::BtnQuitterClick(TObject*) { Close(); }
