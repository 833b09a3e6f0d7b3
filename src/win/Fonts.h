// The one font every window and box of the program draws with.
#pragma once
#include <windows.h>

#include "win/Gdi.h"

namespace win {

// The designer's "MS Sans Serif" at 8 points: 11 px high characters in a 13 px cell at 96 dpi.
constexpr int kFontEmHeight = 11;
constexpr int kFontCellHeight = 13;
constexpr wchar_t kFontFace[] = L"MS Sans Serif";

// That font at the dpi. "MS Sans Serif" is a bitmap face, which stops at its largest size; where
// it has none within a pixel of the cell at this dpi, the scalable face that Windows maps it onto
// stands in, made to a cell within that pixel.
UniqueFont MakeWindowFont(UINT dpi);

}  // namespace win
