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

// clang-format off
inline constexpr win::LayoutItem kAboutWindowItems[] = {
  {IDC_BTNOK,     win::Kind::Button, 0, {8, 312, 185, 25}, L"OK", nullptr, win::NoFlags, 0},
  {IDC_LOGO,      win::Kind::Image,  0, {8, 8, 185, 225},  nullptr, nullptr, win::Centred, IDB_LOGO},
  {IDC_LBLABOUT1, win::Kind::Label,  0, {8, 240, 187, 13}, L"Tarvelle", nullptr, win::Centred, 0},
  {IDC_LBLABOUT2, win::Kind::Label,  0, {8, 264, 188, 13}, L"Version " TARVELLE_VERSION_W L" (ZLV) pour Windows 32 bits", nullptr, win::Centred, 0},
  {IDC_LBLABOUT3, win::Kind::Label,  0, {8, 288, 184, 13}, TARVELLE_COPYRIGHT_W, nullptr, win::Centred, 0},
};
// clang-format on

inline constexpr win::FormLayout kAboutWindow =
    win::MakeLayout(L"A propos de...", 203, 348, win::Frame::Dialog, false, 570, 140, kAboutWindowItems);

}  // namespace layout
