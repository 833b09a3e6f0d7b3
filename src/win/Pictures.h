// The image control's picture at a window's dpi: the one rendered for that scaling where there
// is one, else the next larger reduced to the size, so no picture is ever enlarged by a stretch.
#pragma once
#include <windows.h>

#include "win/Gdi.h"

namespace win {

// A 24-bit DIB section of `picture` (a bitmap resource as drawn at 96 dpi, `at96` once loaded)
// scaled to `dpi`, as Scale rounds its size; null if it could not be made.
UniqueBitmap PictureAt(int picture, HBITMAP at96, UINT dpi);

}  // namespace win
