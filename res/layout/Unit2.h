// The help window, laid out at 96 dpi. Accelerators: F Fermer.
#pragma once
#include "win/Layout.h"

namespace layout {

// The values run on from 1100, so IDC_LABEL1 is 1106 and IDC_LBLHELP6 is 1107, and a name inserted
// in the middle shifts those after it. They stay clear of the main window's 1000 to 1020 and the
// About window's 1200 to 1204. None may be 0, which in an item's parent column stands for the
// window itself.
enum HelpWindowIds {
  IDC_BTNFERMER = 1100,
  IDC_LBLHELP1,
  IDC_LBLHELP2,
  IDC_LBLHELP3,
  IDC_LBLHELP4,
  IDC_LBLHELP5,
  // Follows the table, where this warning sits between the fifth and sixth help texts.
  IDC_LABEL1,
  IDC_LBLHELP6,
};

// Shared by the seven labels, whose texts each need several lines. One-line labels in the other
// layouts are 13 high, so a height of 39 leaves room for three lines and 52 for four; a longer
// text needs a taller box and the items below it moved down. FloorWindows.cpp tests only
// win::Selected, so these flags change nothing there.
constexpr unsigned kHelpText = win::Centred | win::WordWrap;

// clang-format off
inline constexpr win::LayoutItem kHelpWindowItems[] = {
  {IDC_BTNFERMER, win::Kind::Button, 0, {8, 352, 345, 33}, L"&Fermer", nullptr, win::NoFlags, 0},
  {IDC_LBLHELP1,  win::Kind::Label,  0, {8, 8, 332, 39},
   L"Bienvenue dans ce programme. Il va vous permettre, comme son nom l'indique, de configurer le gestionnaire "
   L"graphique utilisé par les applications Zelvane.", nullptr, kHelpText, 0},
  {IDC_LBLHELP2,  win::Kind::Label,  0, {8, 56, 338, 39},
   L"En effet, Zelvane et les applications créées avec ce logiciel utilisent un gestionnaire graphique spécial, "
   L"divisé en fonction de la plate-forme du programme, du type de gestionnaire et des couleurs.", nullptr, kHelpText, 0},
  {IDC_LBLHELP3,  win::Kind::Label,  0, {8, 104, 337, 39},
   L"Il y a d'abord deux gestionnaires communs aux versions 16 et 32 bits du logiciel, WinG et standard, puis un "
   L"gestionnaire spécifique à chacune des plate-formes : Zelvane (16 bits) et DirectDraw (32 bits).", nullptr,
   kHelpText, 0},
  {IDC_LBLHELP4,  win::Kind::Label,  0, {8, 152, 341, 39},
   L"Vous devez choisir le gestionnaire à utiliser en fonction de la plate-forme requise par ZLV ou vos "
   L"applications ZLV (16-32 bits), le pilote que vous voulez utiliser et le nombre de couleurs dont vous avez "
   L"besoin.", nullptr, kHelpText, 0},
  {IDC_LBLHELP5,  win::Kind::Label,  0, {8, 200, 345, 52},
   L"Pour choisir un gestionnaire, sélectionnez-le et cliquez sur Configurer. Vous pouvez également redéfinir dans "
   L"quel répertoire et quel fichier vous voulez enregistrer la configuration (l'extension .ini est ajoutée "
   L"automatiquement après le nom du fichier).", nullptr, kHelpText, 0},
  {IDC_LABEL1,    win::Kind::Label,  0, {8, 264, 345, 49},
   L"Attention : pour que ZLV et ses applications fonctionnent correctement, les données doivent être écrites "
   L"dans un fichier \"Zelva.ini\" qui doit être placé dans votre répertoire Windows.", nullptr, kHelpText, 0},
  {IDC_LBLHELP6,  win::Kind::Label,  0, {8, 312, 329, 26},
   L"Pour plus d'informations sur ce programme et sur son fonctionnement, consultez la documentation qui "
   L"accompagne le logiciel.", nullptr, kHelpText, 0},
};
// clang-format on

inline constexpr win::FormLayout kHelpWindow =
    win::MakeLayout(L"Aide sur le programme", 362, 398, win::Frame::Dialog, false, 129, 20, kHelpWindowItems);

}  // namespace layout
