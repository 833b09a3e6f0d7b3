#include "win/Fonts.h"

#include <cstdlib>
#include <initializer_list>

#include "win/Dpi.h"

namespace win {
namespace {

// A negative height asks for the characters' height, a positive one for the cell's.
UniqueFont Make(const wchar_t* face, int height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  return UniqueFont(CreateFontIndirectW(&lf));
}

int CellHeight(HDC dc, HFONT font) {
  SelectedObject selected(dc, font);
  TEXTMETRICW tm{};
  return GetTextMetricsW(dc, &tm) ? tm.tmHeight : 0;
}

int CALLBACK NoteScalable(const LOGFONTW*, const TEXTMETRICW*, DWORD type, LPARAM found) {
  if (!(type & RASTER_FONTTYPE)) *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// Whether the system has a scalable face by that name, its own substitutes included.
bool HasScalable(HDC dc, const wchar_t* face) {
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(query.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  EnumFontFamiliesExW(dc, &query, NoteScalable, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

}  // namespace

UniqueFont MakeWindowFont(UINT dpi) {
  UniqueFont font = Make(kFontFace, -Scale(kFontEmHeight, dpi));
  const int cell = Scale(kFontCellHeight, dpi);
  WindowDC screen;
  if (!font || std::abs(CellHeight(screen.get(), font.get()) - cell) <= 1) return font;
  // Windows draws "MS Sans Serif" with "Microsoft Sans Serif" where the bitmaps end, and maps its
  // dialogs' logical face "MS Shell Dlg" onto the same; a system without that face (Wine) maps
  // "MS Shell Dlg" onto the sans-serif face it has instead.
  for (const wchar_t* face : {L"Microsoft Sans Serif", L"MS Shell Dlg"})
    if (HasScalable(screen.get(), face))
      if (UniqueFont scalable = Make(face, cell)) return scalable;
  return font;
}

}  // namespace win
