// DPI functions that newer Windows offers, looked up at run time so the program still starts
// on systems without them.
#pragma once
#include <windows.h>

namespace win {

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

UINT SystemDpi();
UINT DpiForWindow(HWND window);
// Window rectangle for a client size, at a given DPI.
RECT AdjustForDpi(RECT client, DWORD style, DWORD exStyle, UINT dpi);
// A window's rectangle moved, where it stands partly off the work area of the monitor it is
// nearest, inside that area; one larger than the area keeps its top left, and so its caption, on it.
RECT InsideWorkArea(RECT window);
// Asks for per-monitor awareness where the manifest could not give it; harmless when it did.
void BecomeDpiAware();
// The minimum pixel count for a length laid out at 96 dpi.
inline int Scale(int value, UINT dpi) { return MulDiv(value, static_cast<int>(dpi), 96); }

}  // namespace win
