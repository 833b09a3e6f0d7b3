// The main window, laid out at 96 dpi. Items are created in this order, which is also the Tab
// order of those that take the focus.
// Accelerators, which must stay unique: C Configurer, A Aide, p A propos, Q Quitter, D Défaut,
// 1 and 3 the editions, Z Zelvane (until the first rule pass renames it), W Windows Standard,
// M Microsoft WinG, 5 256, 7 32 768, 6 16 Millions.
#pragma once
#include "config/Options.h"
#include "resource.h"
#include "version.h"
#include "win/Layout.h"

namespace layout {

enum MainWindowIds {
  IDC_BTNQUITTER = 2,  // IDCANCEL: the window's cancel button, pressed by Escape
  IDC_IMAGE = 1000,
  IDC_LBLCHOOSE,
  IDC_LBLDIR,
  IDC_LBLFILE,
  IDC_BTNCONF,
  IDC_BTNAIDE,
  IDC_BTNABOUT,
  IDC_EDITOPTIONS1,
  IDC_EDITOPTIONS2,
  IDC_BTNDEFAUT,
  IDC_PANELVERS,
  IDC_RBTN16BIT,
  IDC_RBTN32BIT,
  IDC_PANELDRV,
  IDC_RBDRV1,
  IDC_RBDRV2,
  IDC_RBDRV3,
  IDC_RBCOLOR,
  IDC_RBC256,
  IDC_RBC32K,
  IDC_RBC16M,
};

// clang-format off
inline constexpr win::LayoutItem kMainWindowItems[] = {
  {IDC_IMAGE,        win::Kind::Image,       0, {8, 8, 417, 73},    nullptr, nullptr, win::NoFlags, IDB_BANNER},
  {IDC_LBLCHOOSE,    win::Kind::Label,       0, {8, 96, 419, 13},
   L"Choisissez le gestionnaire graphique à utiliser avec vos applications Zelvane :", nullptr, win::Centred, 0},
  {IDC_LBLDIR,       win::Kind::Label,       0, {10, 216, 139, 13}, L"Répertoire où créer le fichier :", nullptr, win::Centred, 0},
  {IDC_LBLFILE,      win::Kind::Label,       0, {176, 216, 110, 13}, L"Nom du fichier à créer :", nullptr, win::Centred, 0},
  {IDC_BTNCONF,      win::Kind::Button,      0, {8, 272, 409, 33},  L"&Configurer",
   L"Cliquez ici pour configurer le gestionnaire avec les options sélectionnées.", win::NoFlags, 0},
  {IDC_BTNAIDE,      win::Kind::Button,      0, {8, 312, 409, 33},  L"&Aide", L"Affiche l'aide sur ce programme.", win::NoFlags, 0},
  {IDC_BTNABOUT,     win::Kind::Button,      0, {8, 351, 409, 34},  L"A &propos",
   L"Affiche des informations sur le programme : nom, auteur et numéro de version.", win::NoFlags, 0},
  {IDC_BTNQUITTER,   win::Kind::Button,      0, {8, 392, 409, 33},  L"&Quitter", L"Ferme la fenêtre du programme.", win::NoFlags, 0},
  {IDC_EDITOPTIONS1, win::Kind::Edit,        0, {8, 240, 145, 21},  tarvelle::kDefaultDirectory,
   L"Emplacement dans lequel créer le fichier. Ce doit être normalement votre répertoire Windows.", win::NoFlags, 0},
  {IDC_EDITOPTIONS2, win::Kind::Edit,        0, {176, 240, 113, 21}, tarvelle::kDefaultName,
   L"Nom à donner au fichier de configuration. Il doit normalement s'appeler Zelva, le programme ajoutera "
   L"l'extension .ini pour vous.", win::NoFlags, 0},
  {IDC_BTNDEFAUT,    win::Kind::Button,      0, {312, 232, 97, 25}, L"&Défaut",
   L"Ce bouton permet de restaurer les options par défaut.", win::NoFlags, 0},
  {IDC_PANELVERS,    win::Kind::Panel,       0, {8, 128, 137, 65},  nullptr, nullptr, win::NoFlags, 0},
  {IDC_RBTN16BIT,    win::Kind::RadioButton, IDC_PANELVERS, {8, 0, 129, 17},  L"ZLV Version &16 bits", nullptr, win::Selected, 0},
  {IDC_RBTN32BIT,    win::Kind::RadioButton, IDC_PANELVERS, {8, 24, 129, 17}, L"ZLV Version &32 bits", nullptr, win::NoFlags, 0},
  {IDC_PANELDRV,     win::Kind::Panel,       0, {168, 128, 121, 65}, nullptr, nullptr, win::NoFlags, 0},
  {IDC_RBDRV1,       win::Kind::RadioButton, IDC_PANELDRV, {8, 0, 113, 17},   L"&Zelvane", nullptr, win::NoFlags, 0},
  {IDC_RBDRV2,       win::Kind::RadioButton, IDC_PANELDRV, {8, 24, 113, 17},  L"&Windows Standard", nullptr, win::Selected, 0},
  {IDC_RBDRV3,       win::Kind::RadioButton, IDC_PANELDRV, {8, 48, 113, 17},  L"&Microsoft WinG", nullptr, win::NoFlags, 0},
  {IDC_RBCOLOR,      win::Kind::Panel,       0, {320, 128, 81, 65},  nullptr, nullptr, win::NoFlags, 0},
  {IDC_RBC256,       win::Kind::RadioButton, IDC_RBCOLOR, {8, 0, 57, 17},     L"2&56", nullptr, win::Selected, 0},
  {IDC_RBC32K,       win::Kind::RadioButton, IDC_RBCOLOR, {8, 24, 57, 17},    L"32 &768", nullptr, win::NoFlags, 0},
  // Wider than its container, which clips it.
  {IDC_RBC16M,       win::Kind::RadioButton, IDC_RBCOLOR, {8, 48, 113, 17},   L"1&6 Millions", nullptr, win::NoFlags, 0},
};
// clang-format on

inline constexpr win::FormLayout kMainWindow =
    win::MakeLayout(L"Tarvelle - Version " TARVELLE_VERSION_W L" (ZLV)", 430, 437, win::Frame::Single, true, 0, 0, kMainWindowItems);

}  // namespace layout
