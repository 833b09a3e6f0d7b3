/*
 * Answers questions of dpi, window frames and work areas through newer user32 functions where the
 * lookup finds them, and through older calls otherwise. BecomeDpiAware has to run before the
 * process creates windows, since the dpi and coordinates Windows reports to the rest depend on the
 * awareness set.
 */
#include "win/Dpi.h"

#include "win/Gdi.h"
#include "sys/Lookup.h"

namespace win {
namespace {

template <class F>
F User32(const char* name) { return tarvelle::sys::Lookup<F>(L"user32.dll", name); }

}  // namespace

UINT SystemDpi() {
  WindowDC dc;
  const int dpi = dc.get() ? GetDeviceCaps(dc.get(), LOGPIXELSY) : 96;
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

UINT DpiForWindow(HWND window) {
  using Fn = UINT(WINAPI*)(HWND);
  static const Fn getDpiForWindow = User32<Fn>("GetDpiForWindow");
  if (getDpiForWindow && window) {
    const UINT dpi = getDpiForWindow(window);
    // Zero means the handle is not a valid window, so the system's dpi stands in.
    if (dpi) return dpi;
  }
  return SystemDpi();
}

RECT AdjustForDpi(RECT client, DWORD style, DWORD exStyle, UINT dpi) {
  using Fn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const Fn adjustForDpi = User32<Fn>("AdjustWindowRectExForDpi");
  RECT r = client;
  if (!adjustForDpi || !adjustForDpi(&r, style, FALSE, exStyle, dpi)) {
    // Starts again from the client size, as a failed call may have altered r; this fallback takes
    // no account of dpi.
    r = client;
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
  }
  return r;
}

RECT WorkAreaNear(const RECT& r) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &monitor))
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return monitor.rcWork;
}

RECT MovedInside(RECT r, const RECT& work) {
  LONG dx = 0, dy = 0;
  if (r.right > work.right) dx = work.right - r.right;
  // Checked after the right edge so that the left wins: for 100 to 1300 in an area 0 to 1000, dx
  // goes from -300 to -100, leaving 0 to 1200.
  if (r.left + dx < work.left) dx = work.left - r.left;
  if (r.bottom > work.bottom) dy = work.bottom - r.bottom;
  if (r.top + dy < work.top) dy = work.top - r.top;
  OffsetRect(&r, dx, dy);
  return r;
}

RECT InsideWorkArea(RECT r) { return MovedInside(r, WorkAreaNear(r)); }

void BecomeDpiAware() {
  using ContextFn = BOOL(WINAPI*)(HANDLE);
  using AwareFn = BOOL(WINAPI*)();
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, then _PER_MONITOR_AWARE.
  if (auto setContext = User32<ContextFn>("SetProcessDpiAwarenessContext")) {
    if (setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4))) ||
        setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3))))
      return;
    // Other errors fall through to plain system-wide awareness.
    if (GetLastError() == ERROR_ACCESS_DENIED) return;  // already set, by the manifest
  }
  if (auto setAware = User32<AwareFn>("SetProcessDPIAware")) setAware();
}

}  // namespace win
