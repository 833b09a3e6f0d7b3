#include "win/Pictures.h"

#include <algorithm>
#include <new>
#include <vector>

#include "picture/Picture.h"
#include "resource.h"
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

bool FromResource(int id, Pixels& out) {
  HRSRC found = FindResourceW(Instance(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL loaded = found ? LoadResource(Instance(), found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  return data && tarvelle::picture::DecodePng(static_cast<const unsigned char*>(data),
                                              SizeofResource(Instance(), found), out);
}

BITMAPINFO TopDown24(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// DIB rows are padded to four bytes; Pixels' rows are not.
size_t Stride(int width) { return (static_cast<size_t>(width) * 3 + 3) / 4 * 4; }

bool FromBitmap(HBITMAP bitmap, Pixels& out) {
  BITMAP info{};
  if (!GetObjectW(bitmap, sizeof info, &info)) return false;
  BITMAPINFO format = TopDown24(info.bmWidth, info.bmHeight);
  std::vector<unsigned char> rows(Stride(info.bmWidth) * static_cast<size_t>(info.bmHeight));
  WindowDC screen;
  if (GetDIBits(screen.get(), bitmap, 0, static_cast<UINT>(info.bmHeight), rows.data(), &format, DIB_RGB_COLORS) !=
      info.bmHeight)
    return false;
  out.width = info.bmWidth, out.height = info.bmHeight;
  out.bgr.resize(static_cast<size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y)
    std::copy_n(&rows[y * Stride(out.width)], out.width * 3, &out.bgr[static_cast<size_t>(y) * out.width * 3]);
  return true;
}

UniqueBitmap ToBitmap(const Pixels& pixels) {
  const BITMAPINFO format = TopDown24(pixels.width, pixels.height);
  void* bits = nullptr;
  UniqueBitmap bitmap(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return nullptr;
  auto* rows = static_cast<unsigned char*>(bits);
  for (int y = 0; y < pixels.height; ++y)
    std::copy_n(&pixels.bgr[static_cast<size_t>(y) * pixels.width * 3], pixels.width * 3,
                rows + y * Stride(pixels.width));
  GdiFlush();
  return bitmap;
}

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
    if (!(chosen && FromResource(chosen->resource, source)) && !FromBitmap(at96, source)) return nullptr;
    return ToBitmap(tarvelle::picture::Resample(source, width, height));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace win
