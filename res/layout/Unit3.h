// The About window, laid out at 96 dpi. No accelerators: Enter presses "OK", which has the focus.
#pragma once
#include "resource.h"
#include "version.h"
#include "win/Layout.h"

namespace layout {

enum AboutWindowIds {
  IDC_BTNOK = 1200,
  IDC_LOGO,
  IDC_LBLABOUT1,
  IDC_LBLABOUT2,
  IDC_LBLABOUT3,
};

using namespace win;

// clang-format off
inline constexpr LayoutItem kAboutWindowItems[] = {
  {IDC_BTNOK,     Kind::Button, 0, {8, 312, 185, 25}, L"OK", nullptr, NoFlags, 0},
  {IDC_LOGO,      Kind::Image,  0, {8, 8, 185, 225},  nullptr, nullptr, Centred, IDB_LOGO},
  {IDC_LBLABOUT1, Kind::Label,  0, {8, 240, 187, 13}, L"Tarvelle", nullptr, Centred, 0},
  {IDC_LBLABOUT2, Kind::Label,  0, {8, 264, 188, 13}, L"Version 1.1 (ZLV) pour Windows 32 bits", nullptr, Centred, 0},
  {IDC_LBLABOUT3, Kind::Label,  0, {8, 288, 184, 13}, TARVELLE_COPYRIGHT_W, nullptr, Centred, 0},
};
// clang-format on

inline constexpr FormLayout kAboutWindow =
    MakeLayout(L"A propos de...", 203, 348, Frame::Dialog, false, 570, 140, kAboutWindowItems);

}  // namespace layout
