// A window held to its layout table at a given dpi, for the tests inside the program and
// those that look at it from outside: where each control must be, and where it is.
#pragma once
#include <windows.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

#include "win/Layout.h"

namespace layout_check {

// The face every window asks for, and its character height at a dpi.
constexpr wchar_t kFontFace[] = L"MS Sans Serif";
inline int FontHeight(UINT dpi) { return MulDiv(11, static_cast<int>(dpi), 96); }

inline RECT Scaled(const win::Bounds& b, UINT dpi) {
  auto scale = [dpi](int v) { return MulDiv(v, static_cast<int>(dpi), 96); };
  return RECT{scale(b.left), scale(b.top), scale(b.left) + scale(b.width), scale(b.top) + scale(b.height)};
}

inline const win::LayoutItem& ItemOf(const win::FormLayout& layout, int id) {
  for (int i = 0; i < layout.count; ++i)
    if (layout.items[i].id == id) return layout.items[i];
  throw std::logic_error("no item " + std::to_string(id));
}

// The scaled bounds; but a one-line label whose text is wider in the window's font grows to
// it, about its centre, as far as its container allows. `textWidth` measures a text in that
// font at that dpi.
inline RECT Bounds(const win::FormLayout& layout, const win::LayoutItem& item, UINT dpi,
                   const std::function<int(const wchar_t*)>& textWidth) {
  RECT r = Scaled(item.bounds, dpi);
  if (item.kind != win::Kind::Label || (item.flags & win::WordWrap) || !item.text) return r;
  const int text = textWidth(item.text);
  const int left = r.left, width = r.right - r.left;
  if (text <= width) return r;
  const int room = MulDiv(item.parent ? ItemOf(layout, item.parent).bounds.width : layout.clientWidth,
                          static_cast<int>(dpi), 96);
  const int wanted = std::min(text, room);
  r.left = std::max(0, std::min(left + (width - wanted) / 2, room - wanted));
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
