#include "win/Pictures.h"

#include <new>

#include "picture/Picture.h"
#include "resource.h"
#include "win/Bitmaps.h"
#include "win/Classes.h"
#include "win/Dpi.h"

namespace win {
namespace {

using tarvelle::picture::Pixels;

struct Rendered {
  int picture;
  UINT dpi;
  int resource;
};
// Larger scalings later in the table.
const Rendered kRendered[] = {
    {IDB_BANNER, 120, IDB_BANNER_120}, {IDB_BANNER, 144, IDB_BANNER_144}, {IDB_BANNER, 192, IDB_BANNER_192},
    {IDB_LOGO, 120, IDB_LOGO_120},     {IDB_LOGO, 144, IDB_LOGO_144},     {IDB_LOGO, 192, IDB_LOGO_192},
};

}  // namespace

UniqueBitmap PictureAt(int picture, HBITMAP at96, UINT dpi) {
  BITMAP info{};
  if (!at96 || !GetObjectW(at96, sizeof info, &info)) return nullptr;
  const int width = Scale(info.bmWidth, dpi), height = Scale(info.bmHeight, dpi);
  try {
    // The first rendered at this scaling or above, the largest past them all; at 96 dpi or below,
    // and should a resource not decode, the 96-dpi bitmap.
    const Rendered* chosen = nullptr;
    for (const Rendered& r : kRendered) {
      if (r.picture != picture || dpi <= 96) continue;
      chosen = &r;
      if (r.dpi >= dpi) break;
    }
    Pixels source;
    if (!(chosen && ReadPngResource(Instance(), chosen->resource, source)) && !ReadBitmap(at96, source))
      return nullptr;
    return BitmapOf(tarvelle::picture::Resample(source, width, height));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace win
