// DPI functions that newer Windows offers, looked up at run time so the program still starts
// on systems without them; and the scale a window or box is laid out at, which is its dpi where
// it fits its monitor's work area, and less where it would not.
#pragma once
#include <windows.h>

#include <utility>

namespace win {

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

UINT SystemDpi();
UINT DpiForWindow(HWND window);
// Window rectangle for a client size, at a given DPI.
RECT AdjustForDpi(RECT client, DWORD style, DWORD exStyle, UINT dpi);
// The work area of the monitor that `r` is nearest.
RECT WorkAreaNear(const RECT& r);
// `r` moved, where it stands partly off `work`, inside it; one larger than the area keeps its
// top left, and so its caption, on it.
RECT MovedInside(RECT r, const RECT& work);
// The same for the work area of the monitor it is nearest.
RECT InsideWorkArea(RECT window);
// Asks for per-monitor awareness where the manifest could not give it; harmless when it did.
void BecomeDpiAware();
// The minimum pixel count for a length laid out at 96 dpi.
inline int Scale(int value, UINT dpi) { return MulDiv(value, static_cast<int>(dpi), 96); }

// A window or box is never laid out smaller than this, fitting or not. Every screen from 800 by
// 600 up holds each window at 96 dpi, so only smaller ones need less; there a window stands
// partly off rather than smaller than the designer's face's smallest size, 13 px, which is within
// a pixel of 8 points from here up.
constexpr UINT kSmallestScale = 90;

inline bool Fits(SIZE frame, const RECT& work) {
  return frame.cx <= work.right - work.left && frame.cy <= work.bottom - work.top;
}

// `make(scale)` lays a window out at a scale, in dots per inch as a dpi is, and gives what it made
// with its frame's size in `frame`. Returns what it makes at the largest scale from `dpi` down to
// kSmallestScale at which the frame fits inside `work`, or at kSmallestScale where none does. A
// frame does not grow exactly in step with the scale (its caption and edges stay as the dpi has
// them, a label may need a line more), so each try is a guess in proportion to what the last one
// lacked or left over, and the search ends between a scale that fits and the next, which does not.
template <class Make>
auto LargestThatFits(UINT dpi, const RECT& work, Make make) -> decltype(make(dpi)) {
  auto made = make(dpi);
  if (Fits(made.frame, work) || dpi <= kSmallestScale) return made;
  const LONG roomX = work.right - work.left, roomY = work.bottom - work.top;
  auto guess = [&](UINT scale, SIZE frame) {
    const int x = MulDiv(static_cast<int>(scale), roomX, frame.cx > 0 ? frame.cx : 1);
    const int y = MulDiv(static_cast<int>(scale), roomY, frame.cy > 0 ? frame.cy : 1);
    return static_cast<UINT>(x < y ? x : y);
  };
  UINT fits = kSmallestScale - 1, fitsNot = dpi;  // the best known either way
  auto best = decltype(made){};
  bool found = false;
  UINT next = guess(dpi, made.frame);
  while (fitsNot - fits > 1) {
    const UINT scale = next <= fits ? fits + 1 : next >= fitsNot ? fitsNot - 1 : next;
    auto at = make(scale);
    next = guess(scale, at.frame);
    if (Fits(at.frame, work)) {
      fits = scale;
      best = std::move(at);
      found = true;
      if (next <= scale) next = scale + 1;
    } else {
      fitsNot = scale;
      if (next >= scale) next = scale - 1;
    }
  }
  return found ? std::move(best) : make(kSmallestScale);
}

}  // namespace win
