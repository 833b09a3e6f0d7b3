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

// The letters dialog units are measured with.
constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// How wide a face runs, by those letters.
int SampleWidth(HDC dc, HFONT font) {
  SelectedObject selected(dc, font);
  SIZE extent{};
  return GetTextExtentPoint32W(dc, kLetters, lstrlenW(kLetters), &extent) ? extent.cx : 0;
}

// Whether the font draws those letters within the width the system measures for them, or a
// pixel past, as a smoothed glyph's edge may be. Some
// faces come at some sizes as bitmaps of their own that are drawn wider than measured (under
// Wine, the face standing in for the designer's at 17 px runs 4 % past its measure): every text
// laid out by that measure would be cut at its end.
bool DrawsWithinItsMeasure(HDC dc, HFONT font) {
  SelectedObject selected(dc, font);
  SIZE extent{};
  TEXTMETRICW tm{};
  const int count = lstrlenW(kLetters);
  if (!GetTextExtentPoint32W(dc, kLetters, count, &extent) || !GetTextMetricsW(dc, &tm)) return false;
  const Canvas canvas = WhiteCanvas(extent.cx + 2 * tm.tmHeight, tm.tmHeight);
  UniqueDC memory(CreateCompatibleDC(dc));
  if (!canvas.bitmap || !memory) return true;  // no way to tell: the measure stands
  {
    SelectedObject drawnOn(memory.get(), canvas.bitmap.get()), drawnWith(memory.get(), font);
    SetBkMode(memory.get(), TRANSPARENT);
    SetTextColor(memory.get(), RGB(0, 0, 0));
    TextOutW(memory.get(), 0, 0, kLetters, count);
    GdiFlush();
  }
  for (int x = canvas.width - 1; x > extent.cx; --x)
    for (int y = 0; y < canvas.height; ++y)
      if (canvas.Inked(x, y)) return false;
  return true;
}

// Within a pixel of the designer's cell scaled.
bool CellFits(int cell, UINT dpi) {
  return std::abs(cell * 96 - kFontCellHeight * static_cast<int>(dpi)) <= 96;
}

// The face at the cell, of those within a pixel of the designer's and no taller than a line's box
// scaled, whose text runs as wide as the designer's scaled: a face wider than the designer's
// would need more lines in the labels. A pixel taller only where no such size draws within its
// measure.
UniqueFont AtTheDesignersWidth(HDC dc, const wchar_t* face, UINT dpi) {
  const UniqueFont designer = Make(kFontFace, -kFontEmHeight);
  const int wanted = Scale(SampleWidth(dc, designer.get()), dpi);
  const int scaled = Scale(kFontCellHeight, dpi);
  UniqueFont best;
  int bestMiss = 0;
  for (const int cell : {scaled, scaled - 1, scaled + 1}) {
    if (best && cell > scaled) break;
    if (!CellFits(cell, dpi)) continue;
    UniqueFont font = Make(face, cell);
    if (!font || !CellFits(CellHeight(dc, font.get()), dpi) || !DrawsWithinItsMeasure(dc, font.get())) continue;
    const int miss = std::abs(SampleWidth(dc, font.get()) - wanted);
    if (!best || miss < bestMiss) {
      best = std::move(font);
      bestMiss = miss;
    }
  }
  return best;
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
  WindowDC screen;
  if (!font || CellFits(CellHeight(screen.get(), font.get()), dpi)) return font;
  // Windows draws "MS Sans Serif" with "Microsoft Sans Serif" where the bitmaps end, and maps its
  // dialogs' logical face "MS Shell Dlg" onto the same; a system without that face (Wine) maps
  // "MS Shell Dlg" onto the sans-serif face it has instead.
  for (const wchar_t* face : {L"Microsoft Sans Serif", L"MS Shell Dlg"})
    if (HasScalable(screen.get(), face))
      if (UniqueFont scalable = AtTheDesignersWidth(screen.get(), face, dpi)) return scalable;
  return font;
}

}  // namespace win
