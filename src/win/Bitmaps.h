// The pictures' pixels (picture/Picture.h) in and out of Windows: read from a bitmap or from a
// PNG resource, and made a bitmap again. The program draws with them; its tests read with them
// what it drew.
#pragma once
#include <windows.h>

#include "picture/Picture.h"
#include "win/Gdi.h"

namespace win {

// The pixels of `bitmap`, of any format, as 24-bit rows; false, with `out` as it was, if the
// bitmap can't be read.
bool ReadBitmap(HBITMAP bitmap, tarvelle::picture::Pixels& out);
// The PNG resource `id` (RT_RCDATA) of `module` decoded; false if it is not there or does not decode.
bool ReadPngResource(HMODULE module, int id, tarvelle::picture::Pixels& out);
// A 24-bit DIB section holding `pixels`; null if it could not be made.
UniqueBitmap BitmapOf(const tarvelle::picture::Pixels& pixels);

}  // namespace win
