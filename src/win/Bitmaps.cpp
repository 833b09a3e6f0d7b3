/*
 * Moves pixels between GDI bitmaps and tightly packed 24-bit rows, and decodes PNG resources into
 * the same form. Reading and making a bitmap share one format and one stride, so the two sides
 * differ only in row padding.
 */
#include "win/Bitmaps.h"

#include <algorithm>
#include <vector>

namespace win {
namespace {

using tarvelle::picture::Pixels;

BITMAPINFO TopDown24(int width, int height) { return TopDownFormat(width, height, 24); }

// DIB rows are padded to four bytes; Pixels' rows are not.
size_t Stride(int width) { return (static_cast<size_t>(width) * 3 + 3) / 4 * 4; }

}  // namespace

bool ReadBitmap(HBITMAP bitmap, Pixels& out) {
  BITMAP info{};
  if (!GetObjectW(bitmap, sizeof info, &info)) return false;
  BITMAPINFO format = TopDown24(info.bmWidth, info.bmHeight);
  // A bitmap 5 pixels wide has 15 colour bytes a row but takes 16 here; the copy below leaves the
  // last one behind.
  std::vector<unsigned char> rows(Stride(info.bmWidth) * static_cast<size_t>(info.bmHeight));
  WindowDC screen;
  // Checked before out is touched, so a failed or partial read leaves it alone.
  if (GetDIBits(screen.get(), bitmap, 0, static_cast<UINT>(info.bmHeight), rows.data(), &format, DIB_RGB_COLORS) !=
      info.bmHeight)
    return false;
  out.width = info.bmWidth, out.height = info.bmHeight;
  out.bgr.resize(static_cast<size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y)
    std::copy_n(&rows[y * Stride(out.width)], out.width * 3, &out.bgr[static_cast<size_t>(y) * out.width * 3]);
  return true;
}

bool ReadPngResource(HMODULE module, int id, Pixels& out) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  // A null from any step above reaches data, so the size is asked only of a resource that was
  // found.
  return data && tarvelle::picture::DecodePng(static_cast<const unsigned char*>(data), SizeofResource(module, found),
                                              out);
}

UniqueBitmap BitmapOf(const Pixels& pixels) {
  const BITMAPINFO format = TopDown24(pixels.width, pixels.height);
  void* bits = nullptr;
  UniqueBitmap bitmap(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return nullptr;
  // These bytes belong to the bitmap, so filling them is what draws the picture.
  auto* rows = static_cast<unsigned char*>(bits);
  for (int y = 0; y < pixels.height; ++y)
    std::copy_n(&pixels.bgr[static_cast<size_t>(y) * pixels.width * 3], pixels.width * 3,
                rows + y * Stride(pixels.width));
  GdiFlush();
  return bitmap;
}

}  // namespace win
