// Where the windows and their controls must be at a dpi, for the tests inside the program and
// those that look at it from outside. At 96 dpi that is the layout tables themselves. At 144 dpi
// it is written out below: each of left, top, width and height times 1.5, halves rounded up,
// then right and bottom from those. Nothing here scales, so a scaling fault in the layer cannot
// be repeated by the check.
#pragma once
#include <windows.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

#include "layout/Unit1.h"
#include "layout/Unit2.h"
#include "layout/Unit3.h"
#include "win/Layout.h"

namespace layout_check {

// The face every window asks for, and its character height at each dpi checked.
constexpr wchar_t kFontFace[] = L"MS Sans Serif";
constexpr int kFontHeight96 = 11, kFontHeight144 = 17;

struct Window144 {
  const win::FormLayout* layout;
  SIZE client;
  POINT place;  // the frame's top left, for a window that is not centred
};

// clang-format off
inline const Window144 kWindows144[] = {
  {&layout::kMainWindow,  {645, 656}, {0, 0}},
  {&layout::kHelpWindow,  {543, 597}, {194, 30}},
  {&layout::kAboutWindow, {305, 522}, {855, 210}},
};

struct Control144 {
  int id;
  RECT rect;  // within the parent's client area
};

inline const Control144 kControls144[] = {
  {layout::IDC_IMAGE,        {12, 12, 638, 122}},
  {layout::IDC_LBLCHOOSE,    {12, 144, 641, 164}},
  {layout::IDC_LBLDIR,       {15, 324, 224, 344}},
  {layout::IDC_LBLFILE,      {264, 324, 429, 344}},
  {layout::IDC_BTNCONF,      {12, 408, 626, 458}},
  {layout::IDC_BTNAIDE,      {12, 468, 626, 518}},
  {layout::IDC_BTNABOUT,     {12, 527, 626, 578}},
  {layout::IDC_BTNQUITTER,   {12, 588, 626, 638}},
  {layout::IDC_EDITOPTIONS1, {12, 360, 230, 392}},
  {layout::IDC_EDITOPTIONS2, {264, 360, 434, 392}},
  {layout::IDC_BTNDEFAUT,    {468, 348, 614, 386}},
  {layout::IDC_PANELVERS,    {12, 192, 218, 290}},
  {layout::IDC_RBTN16BIT,    {12, 0, 206, 26}},
  {layout::IDC_RBTN32BIT,    {12, 36, 206, 62}},
  {layout::IDC_PANELDRV,     {252, 192, 434, 290}},
  {layout::IDC_RBDRV1,       {12, 0, 182, 26}},
  {layout::IDC_RBDRV2,       {12, 36, 182, 62}},
  {layout::IDC_RBDRV3,       {12, 72, 182, 98}},
  {layout::IDC_RBCOLOR,      {480, 192, 602, 290}},
  {layout::IDC_RBC256,       {12, 0, 98, 26}},
  {layout::IDC_RBC32K,       {12, 36, 98, 62}},
  {layout::IDC_RBC16M,       {12, 72, 182, 98}},

  {layout::IDC_BTNFERMER,    {12, 528, 530, 578}},
  {layout::IDC_LBLHELP1,     {12, 12, 510, 71}},
  {layout::IDC_LBLHELP2,     {12, 84, 519, 143}},
  {layout::IDC_LBLHELP3,     {12, 156, 518, 215}},
  {layout::IDC_LBLHELP4,     {12, 228, 524, 287}},
  {layout::IDC_LBLHELP5,     {12, 300, 530, 378}},
  {layout::IDC_LABEL1,       {12, 396, 530, 470}},
  {layout::IDC_LBLHELP6,     {12, 468, 506, 507}},

  {layout::IDC_BTNOK,        {12, 468, 290, 506}},
  {layout::IDC_LOGO,         {12, 12, 290, 350}},
  {layout::IDC_LBLABOUT1,    {12, 360, 293, 380}},
  {layout::IDC_LBLABOUT2,    {12, 396, 294, 416}},
  {layout::IDC_LBLABOUT3,    {12, 432, 288, 452}},
};
// clang-format on

[[noreturn]] inline void NoExpectation(UINT dpi) {
  throw std::logic_error("no layout written out for " + std::to_string(dpi) + " dpi");
}

inline int FontHeight(UINT dpi) {
  if (dpi == 96) return kFontHeight96;
  if (dpi == 144) return kFontHeight144;
  NoExpectation(dpi);
}

inline const Window144& WindowAt144(const win::FormLayout& layout) {
  for (const Window144& w : kWindows144)
    if (w.layout == &layout) return w;
  throw std::logic_error("a window missing from the 144-dpi table");
}

inline SIZE ClientSize(const win::FormLayout& layout, UINT dpi) {
  if (dpi == 96) return SIZE{layout.clientWidth, layout.clientHeight};
  if (dpi == 144) return WindowAt144(layout).client;
  NoExpectation(dpi);
}

// Where a window that is not centred puts its frame's top left.
inline POINT Place(const win::FormLayout& layout, UINT dpi) {
  if (dpi == 96) return POINT{layout.left, layout.top};
  if (dpi == 144) return WindowAt144(layout).place;
  NoExpectation(dpi);
}

// The control's box, as its table gives it, at the dpi.
inline RECT Box(const win::LayoutItem& item, UINT dpi) {
  if (dpi == 96) {
    const win::Bounds& b = item.bounds;
    return RECT{b.left, b.top, b.left + b.width, b.top + b.height};
  }
  if (dpi != 144) NoExpectation(dpi);
  for (const Control144& c : kControls144)
    if (c.id == item.id) return c.rect;
  throw std::logic_error("control " + std::to_string(item.id) + " missing from the 144-dpi table");
}

inline const win::LayoutItem& ItemOf(const win::FormLayout& layout, int id) {
  for (int i = 0; i < layout.count; ++i)
    if (layout.items[i].id == id) return layout.items[i];
  throw std::logic_error("no item " + std::to_string(id));
}

// The box; but a one-line label whose text is wider in the window's font than its box grows to
// the text, by as much on each side (the odd pixel to the right), no wider than its container
// and moved back inside the container where it would cross an edge. `textWidth` measures a text
// in that font at that dpi.
inline RECT Bounds(const win::FormLayout& layout, const win::LayoutItem& item, UINT dpi,
                   const std::function<int(const wchar_t*)>& textWidth) {
  RECT r = Box(item, dpi);
  if (item.kind != win::Kind::Label || (item.flags & win::WordWrap) || !item.text) return r;
  const int box = r.right - r.left, text = textWidth(item.text);
  if (text <= box) return r;
  const RECT container = item.parent ? Box(ItemOf(layout, item.parent), dpi) : RECT{0, 0, ClientSize(layout, dpi).cx, 0};
  const int room = container.right - container.left;
  const int wanted = std::min(text, room);
  r.left = std::clamp(r.left - (wanted - box) / 2, 0L, static_cast<LONG>(room - wanted));
  r.right = r.left + wanted;
  return r;
}

// A control's rectangle within its parent's client area, as the table gives bounds.
inline RECT BoundsInParent(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// All four sides in one text, so that a failure shows them together.
inline std::string Describe(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "}";
}

}  // namespace layout_check
