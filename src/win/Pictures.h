// The image control's picture at a window's dpi, made from the one rendered for that scaling
// where there is one, else from the next larger, reduced to the size: 120, 144 and 192 dpi have
// renderings of their own, 96 dpi and below the 96-dpi bitmap. Above 192 dpi the 192 rendering
// is enlarged; and should a rendering not decode, the 96-dpi bitmap stands in, enlarged too.
#pragma once
#include <windows.h>

#include "win/Gdi.h"

namespace win {

// A 24-bit DIB section of `picture` (a bitmap resource as drawn at 96 dpi, `at96` once loaded)
// scaled to `dpi`, as Scale rounds its size; null if it could not be made.
UniqueBitmap PictureAt(int picture, HBITMAP at96, UINT dpi);

}  // namespace win
