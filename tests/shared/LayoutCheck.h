// Where the windows and their controls must be at a dpi, for the tests inside the program and
// those that look at it from outside. At 96 dpi that is the layout tables themselves. At 144 dpi
// it is written out below: each of left, top, width and height times 1.5, halves rounded up,
// then right and bottom from those. Nothing here scales, so a scaling fault in the layer cannot
// be repeated by the check.
#pragma once
#include <windows.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "layout/Unit1.h"
#include "layout/Unit2.h"
#include "layout/Unit3.h"
#include "win/Fonts.h"
#include "win/Gdi.h"
#include "win/Layout.h"

namespace layout_check {

// The face the windows are designed in, and what 8 points of it measure at each dpi checked:
// the character height asked for, the cell (13 px at 96 dpi, times dpi / 96), which a font may
// miss by a pixel, and the width of kSample, 92 px at 96 dpi, times dpi / 96.
constexpr wchar_t kFontFace[] = L"MS Sans Serif";
constexpr wchar_t kSample[] = L"ZLV Version 16 bits";
struct FontAt {
  UINT dpi;
  int height;
  double cell;
  double sample;
};
// The common scalings: 100, 125, 150, 175 and 200 %.
inline constexpr FontAt kFontHeights[] = {
    {96, 11, 13, 92}, {120, 14, 16.25, 115}, {144, 17, 19.5, 138}, {168, 19, 22.75, 161}, {192, 22, 26, 184}};
// How far the sample's width may stray from its share: faces differ a little in width.
constexpr double kSampleSlack = 0.05;

// The help and About windows' frames' top left at each dpi: 129, 20 and 570, 140 at 96, times
// dpi / 96, halves rounded up; where that stands partly off the work area, moved inside it.
struct PlacesAt {
  UINT dpi;
  POINT help, about;
};
inline constexpr PlacesAt kPlaces[] = {{96, {129, 20}, {570, 140}},  {120, {161, 25}, {713, 175}},
                                       {144, {194, 30}, {855, 210}}, {168, {226, 35}, {998, 245}},
                                       {192, {258, 40}, {1140, 280}}};

struct Window144 {
  const win::FormLayout* layout;
  SIZE client;
  POINT place;  // the frame's top left, for a window that is not centred
};

// clang-format off
inline const Window144 kWindows144[] = {
  {&layout::kMainWindow,  {645, 656}, {0, 0}},
  {&layout::kHelpWindow,  {543, 597}, {194, 30}},
  {&layout::kAboutWindow, {305, 522}, {855, 210}},
};

struct Control144 {
  int id;
  RECT rect;  // within the parent's client area
};

inline const Control144 kControls144[] = {
  {layout::IDC_IMAGE,        {12, 12, 638, 122}},
  {layout::IDC_LBLCHOOSE,    {12, 144, 641, 164}},
  {layout::IDC_LBLDIR,       {15, 324, 224, 344}},
  {layout::IDC_LBLFILE,      {264, 324, 429, 344}},
  {layout::IDC_BTNCONF,      {12, 408, 626, 458}},
  {layout::IDC_BTNAIDE,      {12, 468, 626, 518}},
  {layout::IDC_BTNABOUT,     {12, 527, 626, 578}},
  {layout::IDC_BTNQUITTER,   {12, 588, 626, 638}},
  {layout::IDC_EDITOPTIONS1, {12, 360, 230, 392}},
  {layout::IDC_EDITOPTIONS2, {264, 360, 434, 392}},
  {layout::IDC_BTNDEFAUT,    {468, 348, 614, 386}},
  {layout::IDC_PANELVERS,    {12, 192, 218, 290}},
  {layout::IDC_RBTN16BIT,    {12, 0, 206, 26}},
  {layout::IDC_RBTN32BIT,    {12, 36, 206, 62}},
  {layout::IDC_PANELDRV,     {252, 192, 434, 290}},
  {layout::IDC_RBDRV1,       {12, 0, 182, 26}},
  {layout::IDC_RBDRV2,       {12, 36, 182, 62}},
  {layout::IDC_RBDRV3,       {12, 72, 182, 98}},
  {layout::IDC_RBCOLOR,      {480, 192, 602, 290}},
  {layout::IDC_RBC256,       {12, 0, 98, 26}},
  {layout::IDC_RBC32K,       {12, 36, 98, 62}},
  {layout::IDC_RBC16M,       {12, 72, 182, 98}},

  {layout::IDC_BTNFERMER,    {12, 528, 530, 578}},
  {layout::IDC_LBLHELP1,     {12, 12, 510, 71}},
  {layout::IDC_LBLHELP2,     {12, 84, 519, 143}},
  {layout::IDC_LBLHELP3,     {12, 156, 518, 215}},
  {layout::IDC_LBLHELP4,     {12, 228, 524, 287}},
  {layout::IDC_LBLHELP5,     {12, 300, 530, 378}},
  {layout::IDC_LABEL1,       {12, 396, 530, 470}},
  {layout::IDC_LBLHELP6,     {12, 468, 506, 507}},

  {layout::IDC_BTNOK,        {12, 468, 290, 506}},
  {layout::IDC_LOGO,         {12, 12, 290, 350}},
  {layout::IDC_LBLABOUT1,    {12, 360, 293, 380}},
  {layout::IDC_LBLABOUT2,    {12, 396, 294, 416}},
  {layout::IDC_LBLABOUT3,    {12, 432, 288, 452}},
};
// clang-format on

[[noreturn]] inline void NoExpectation(UINT dpi) {
  throw std::logic_error("no layout written out for " + std::to_string(dpi) + " dpi");
}

// At a scale the table does not name, such as one a window shrank to so as to fit its screen, the
// same shares of 96 dpi's measures, with no character height written out.
inline FontAt FontFor(UINT dpi) {
  for (const FontAt& f : kFontHeights)
    if (f.dpi == dpi) return f;
  return FontAt{dpi, 0, 13.0 * dpi / 96, 92.0 * dpi / 96};
}

inline int FontHeight(UINT dpi) {
  const FontAt f = FontFor(dpi);
  if (!f.height) NoExpectation(dpi);
  return f.height;
}

// Whether the system has the designer's face itself, rather than another it maps the name onto,
// as a Wine prefix without Wine's own fonts does.
inline bool HasDesignersFace() {
  LOGFONTW lf{};
  lf.lfHeight = -11;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, kFontFace, LF_FACESIZE);
  win::UniqueFont font(CreateFontIndirectW(&lf));
  win::WindowDC dc;
  win::SelectedObject selected(dc.get(), font.get());
  wchar_t face[LF_FACESIZE] = L"";
  GetTextFaceW(dc.get(), LF_FACESIZE, face);
  return std::wstring(face) == kFontFace;
}

inline const PlacesAt& PlacesFor(UINT dpi) {
  for (const PlacesAt& p : kPlaces)
    if (p.dpi == dpi) return p;
  NoExpectation(dpi);
}

// What is wrong with a font's size at the dpi, given its cell's height and the width it draws
// kSample in; empty when it is 8 points there. A face other than the designer's runs as wide as
// it runs, and so does the face standing in for it at a scale none of the common ones, such as
// one a window shrank to: then only the cell is held to 8 points.
inline std::string FontMisfit(UINT dpi, int cell, int sampleWidth, bool designersFace = true) {
  const FontAt want = FontFor(dpi);
  std::string found;
  if (cell < want.cell - 1 || cell > want.cell + 1)
    found += "a cell of " + std::to_string(cell) + " px for " + std::to_string(want.cell) + "; ";
  if (designersFace && want.height &&
      (sampleWidth < want.sample * (1 - kSampleSlack) || sampleWidth > want.sample * (1 + kSampleSlack)))
    found += "the sample " + std::to_string(sampleWidth) + " px wide for " + std::to_string(want.sample);
  return found;
}

// The same for a font of this process.
inline std::string FontMisfit(UINT dpi, HFONT font, bool designersFace = true) {
  win::WindowDC dc;
  win::SelectedObject selected(dc.get(), font);
  TEXTMETRICW tm{};
  SIZE sample{};
  GetTextMetricsW(dc.get(), &tm);
  GetTextExtentPoint32W(dc.get(), kSample, lstrlenW(kSample), &sample);
  return FontMisfit(dpi, tm.tmHeight, sample.cx, designersFace);
}

// Where a frame of this size stands when asked for at `wanted`: moved inside the work area of
// the monitor, or to its top left on an axis along which it is larger than the area.
inline POINT MovedInside(POINT wanted, SIZE frame, const RECT& work) {
  POINT p = wanted;
  if (p.x + frame.cx > work.right) p.x = work.right - frame.cx;
  if (p.x < work.left) p.x = work.left;
  if (p.y + frame.cy > work.bottom) p.y = work.bottom - frame.cy;
  if (p.y < work.top) p.y = work.top;
  return p;
}

inline RECT WorkAreaOf(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  return monitor.rcWork;
}

inline const Window144& WindowAt144(const win::FormLayout& layout) {
  for (const Window144& w : kWindows144)
    if (w.layout == &layout) return w;
  throw std::logic_error("a window missing from the 144-dpi table");
}

inline SIZE ClientSize(const win::FormLayout& layout, UINT dpi) {
  if (dpi == 96) return SIZE{layout.clientWidth, layout.clientHeight};
  if (dpi == 144) return WindowAt144(layout).client;
  NoExpectation(dpi);
}

// Where a window that is not centred puts its frame's top left.
inline POINT Place(const win::FormLayout& layout, UINT dpi) {
  if (dpi == 96) return POINT{layout.left, layout.top};
  if (dpi == 144) return WindowAt144(layout).place;
  NoExpectation(dpi);
}

// The control's box, as its table gives it, at the dpi.
inline RECT Box(const win::LayoutItem& item, UINT dpi) {
  if (dpi == 96) {
    const win::Bounds& b = item.bounds;
    return RECT{b.left, b.top, b.left + b.width, b.top + b.height};
  }
  if (dpi != 144) NoExpectation(dpi);
  for (const Control144& c : kControls144)
    if (c.id == item.id) return c.rect;
  throw std::logic_error("control " + std::to_string(item.id) + " missing from the 144-dpi table");
}

inline const win::LayoutItem& ItemOf(const win::FormLayout& layout, int id) {
  for (int i = 0; i < layout.count; ++i)
    if (layout.items[i].id == id) return layout.items[i];
  throw std::logic_error("no item " + std::to_string(id));
}

// The text's rectangle as DrawTextW lays it out from the top left within `width` (0 for one line).
inline RECT TextRect(HFONT font, const std::wstring& text, int width, UINT format) {
  win::WindowDC dc;
  win::SelectedObject selected(dc.get(), font);
  RECT r{0, 0, width, 0};
  DrawTextW(dc.get(), text.c_str(), -1, &r, format | DT_CALCRECT);
  return r;
}

// How a static control lays out a label's text.
constexpr UINT kLabelFormat = DT_WORDBREAK | DT_NOPREFIX | DT_CENTER;

// The box; but a one-line label whose text is wider in `font` than its box grows to the text, by
// as much on each side (the odd pixel to the right), keeping from its container's edges at least
// the box's distance from the nearer one, and moved back where it would come closer; and a
// word-wrapped label whose text needs more lines than its box holds grows downward to the text's
// height.
inline RECT Bounds(const win::FormLayout& layout, const win::LayoutItem& item, UINT dpi, HFONT font) {
  RECT r = Box(item, dpi);
  if (item.kind != win::Kind::Label || !item.text) return r;
  if (item.flags & win::WordWrap) {
    r.bottom = std::max(r.bottom, r.top + TextRect(font, item.text, r.right - r.left, kLabelFormat).bottom);
    return r;
  }
  const int box = r.right - r.left, text = TextRect(font, item.text, 0, DT_SINGLELINE | DT_NOPREFIX).right;
  if (text <= box) return r;
  const RECT container =
      item.parent ? Box(ItemOf(layout, item.parent), dpi) : RECT{0, 0, ClientSize(layout, dpi).cx, 0};
  const LONG room = container.right - container.left;
  const LONG margin = std::max(0L, std::min(r.left, room - r.right));
  const LONG wanted = std::min<LONG>(text, room - 2 * margin);
  r.left = std::clamp(r.left - (wanted - box) / 2, margin, room - margin - wanted);
  r.right = r.left + wanted;
  return r;
}

// A control's rectangle within its parent's client area, as the table gives bounds.
inline RECT BoundsInParent(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// All four sides in one text, so that a failure shows them together.
inline std::string Describe(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "}";
}

// The control of a layout item in a window, inside its panel where it has one.
inline HWND ControlOf(HWND window, const win::LayoutItem& item) {
  return GetDlgItem(item.parent ? GetDlgItem(window, item.parent) : window, item.id);
}

inline std::wstring TextOf(HWND control) {
  std::wstring text(static_cast<size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  text.resize(static_cast<size_t>(
      SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]))));
  return text;
}

inline RECT Client(HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  return r;
}

// A length the system gives at its own dpi, at the window's.
inline int AtDpi(int systemLength, UINT dpi) {
  win::WindowDC screen;
  return MulDiv(systemLength, static_cast<int>(dpi), GetDeviceCaps(screen.get(), LOGPIXELSY));
}

// What a control paints its text on, within its parent: a label draws from its top down as far as
// its text goes, and the rest of its box shows only the window's face (the help window's table
// has one label's box reach a pixel into the next one's); the others use their box. Every box is
// cut to its container, which clips it.
inline RECT Painted(HWND control, const win::LayoutItem& item, HFONT font) {
  RECT r = BoundsInParent(control);
  if (item.kind == win::Kind::Label)
    r.bottom = std::min(r.bottom, r.top + TextRect(font, TextOf(control), r.right - r.left, kLabelFormat).bottom);
  RECT container = Client(GetParent(control)), inside{};
  IntersectRect(&inside, &r, &container);
  return inside;
}

// How many pixels past its measure (DrawTextW's, on one line) the text is drawn in the font, as
// some faces' small sizes are, from bitmaps of their own; 0 when it is drawn within it, or a
// pixel past, as a smoothed glyph's edge may be. Every text laid out by that measure would
// otherwise be cut at its end.
inline int DrawnPastItsMeasure(HFONT font, const std::wstring& text, UINT format) {
  const RECT measure = TextRect(font, text, 0, format | DT_SINGLELINE);
  const win::Canvas canvas = win::WhiteCanvas(measure.right + 2 * measure.bottom, measure.bottom);
  win::WindowDC screen;
  win::UniqueDC memory(CreateCompatibleDC(screen.get()));
  if (!canvas.bitmap || !memory) return 0;
  {
    win::SelectedObject on(memory.get(), canvas.bitmap.get()), with(memory.get(), font);
    SetBkMode(memory.get(), TRANSPARENT);
    SetTextColor(memory.get(), RGB(0, 0, 0));
    RECT r{0, 0, canvas.width, canvas.height};
    DrawTextW(memory.get(), text.c_str(), -1, &r, format | DT_SINGLELINE);
    GdiFlush();
  }
  for (int x = canvas.width - 1; x > measure.right; --x)
    for (int y = 0; y < canvas.height; ++y)
      if (canvas.Inked(x, y)) return x + 1 - measure.right;
  return 0;
}

// Texts cut off and controls drawn over one another in a window as it is now, one line for each;
// none when every word of every text shows. Labels are measured as a static control draws them,
// word-wrapped at their width; the captions of buttons and options, and the fields' texts, on one
// line, an option's beside its glyph. `fontOf` gives the font a control draws with: its
// WM_GETFONT in the program's own process, one made alike from outside. `grown`, when given,
// hears of each label wider or taller than `dpi` makes its box, by how many pixels.
inline std::vector<std::string> CutOrCrowded(HWND window, const win::FormLayout& layout, UINT dpi,
                                            const std::function<HFONT(HWND)>& fontOf,
                                            const std::function<void(int id, int wider, int taller)>& grown = {}) {
  std::vector<std::string> found;
  auto say = [&](const win::LayoutItem& item, const std::string& what) {
    found.push_back("control " + std::to_string(item.id) + ": " + what);
  };
  for (int i = 0; i < layout.count; ++i) {
    const win::LayoutItem& item = layout.items[i];
    HWND control = ControlOf(window, item);
    if (!control) {
      say(item, "missing");
      continue;
    }
    const HFONT font = fontOf(control);
    const std::wstring text = TextOf(control);
    const RECT box = Client(control), painted = Painted(control, item, font);
    const int width = box.right, height = box.bottom;
    const int shown = painted.right - painted.left;  // what its container lets show
    RECT need{};
    switch (item.kind) {
      case win::Kind::Label:
        need = TextRect(font, text, width, kLabelFormat);
        if (grown && item.flags & win::WordWrap) {
          const int wider = width - MulDiv(item.bounds.width, static_cast<int>(dpi), 96);
          const int taller = height - MulDiv(item.bounds.height, static_cast<int>(dpi), 96);
          if (wider || taller) grown(item.id, wider, taller);
        }
        break;
      case win::Kind::Button:
        need = TextRect(font, text, 0, DT_SINGLELINE);
        // The raised edge and the focus rectangle inside it, on each side.
        need.right += 4 * AtDpi(GetSystemMetrics(SM_CXEDGE), dpi);
        break;
      case win::Kind::RadioButton:
        need = TextRect(font, text, 0, DT_SINGLELINE);
        // The glyph, and a blank's width between it and the caption.
        need.right += AtDpi(GetSystemMetrics(SM_CXMENUCHECK), dpi) + TextRect(font, L" ", 0, DT_SINGLELINE).right;
        break;
      case win::Kind::Edit: {
        need = TextRect(font, text, 0, DT_SINGLELINE | DT_NOPREFIX);
        const LRESULT margins = SendMessageW(control, EM_GETMARGINS, 0, 0);
        need.right += LOWORD(margins) + HIWORD(margins);
        break;
      }
      case win::Kind::Panel:
      case win::Kind::Image:
        continue;
    }
    if (need.right > std::min(width, shown) || need.bottom > height)
      say(item, "its text needs " + std::to_string(need.right) + " by " + std::to_string(need.bottom) +
                    " and shows in " + std::to_string(std::min(width, shown)) + " by " + std::to_string(height));
    if (const int past = DrawnPastItsMeasure(font, text, item.kind == win::Kind::Label ? DT_NOPREFIX : 0))
      say(item, "its text is drawn " + std::to_string(past) + " px past its measure");
    const RECT whole = BoundsInParent(control), container = Client(GetParent(control));
    RECT inside{};
    IntersectRect(&inside, &whole, &container);
    if (item.kind != win::Kind::RadioButton && !EqualRect(&inside, &whole))
      say(item, Describe(whole) + " crosses its container's edge");
  }
  for (int i = 0; i < layout.count; ++i)
    for (int j = i + 1; j < layout.count; ++j) {
      const win::LayoutItem &a = layout.items[i], &b = layout.items[j];
      if (a.parent != b.parent) continue;
      HWND ca = ControlOf(window, a), cb = ControlOf(window, b);
      if (!ca || !cb) continue;
      const RECT ra = Painted(ca, a, fontOf(ca)), rb = Painted(cb, b, fontOf(cb));
      RECT both{};
      if (IntersectRect(&both, &ra, &rb))
        say(a, Describe(ra) + " overlaps control " + std::to_string(b.id) + " at " + Describe(rb));
    }
  return found;
}

// A font like the window's at a dpi, made in this process as the program makes it: the texts are
// measured in it. Whether it is the right size FontMisfit says.
inline win::UniqueFont WindowFont(UINT dpi) { return win::MakeWindowFont(dpi); }

// The least a window or box is shrunk to; none is read back below it.
constexpr UINT kSmallestScale = 24;

// The scale a window is laid out at, read back from its controls: the largest, up to its dpi, at
// which each button, field, option, panel and picture is as tall as its table's height at that
// scale, and as wide, where such a scale is; else the largest at which they are as tall, since a
// face wider than the designer's widens the window. 0 when there is none. (Down, the window
// keeps its scale but where a label needs more lines.)
inline UINT LaidOutScale(HWND window, const win::FormLayout& layout, UINT dpi) {
  UINT tall = 0;
  for (UINT scale = dpi; scale >= kSmallestScale; --scale) {
    bool heights = true, widths = true;
    for (int i = 0; i < layout.count && heights; ++i) {
      const win::LayoutItem& item = layout.items[i];
      if (item.kind == win::Kind::Label) continue;
      const RECT r = BoundsInParent(ControlOf(window, item));
      heights = r.bottom - r.top == MulDiv(item.bounds.height, static_cast<int>(scale), 96);
      widths = widths && r.right - r.left == MulDiv(item.bounds.width, static_cast<int>(scale), 96);
    }
    if (heights && widths) return scale;
    if (heights && !tall) tall = scale;
  }
  return tall;
}

// The same for a message box, from its OK button and its icon, 75 by 23 and 32 by 32 at 96 dpi.
inline UINT BoxScale(HWND box, UINT dpi) {
  const RECT ok = BoundsInParent(GetDlgItem(box, IDOK));
  RECT icon{};
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetDlgCtrlID(child) != IDOK && GetDlgCtrlID(child) != 0xFFFF) icon = BoundsInParent(child);
  for (UINT scale = dpi; scale >= kSmallestScale; --scale) {
    const auto at = [&](int length) { return MulDiv(length, static_cast<int>(scale), 96); };
    if (ok.right - ok.left == at(75) && ok.bottom - ok.top == at(23) && icon.right - icon.left == at(32)) return scale;
  }
  return 0;
}

// What is wrong with where a window or box stands, one line each: its frame crossing the edge of
// its monitor's work area; shrunk to `scale` below its dpi while a larger scale would have fitted
// too. A scale more may bring a larger font (its size comes in whole pixels), so a window shrunk
// as far as it must may leave some room; no more than a share of the work area, across or down.
constexpr double kShrunkFills = 0.85;
inline std::vector<std::string> OffOrShrunkTooFar(HWND window, UINT scale, UINT dpi) {
  std::vector<std::string> found;
  RECT frame{}, inside{};
  GetWindowRect(window, &frame);
  const RECT work = WorkAreaOf(window);
  IntersectRect(&inside, &frame, &work);
  if (!EqualRect(&inside, &frame)) found.push_back("the frame " + Describe(frame) + " is not inside " + Describe(work));
  if (scale && scale < dpi && frame.right - frame.left < kShrunkFills * (work.right - work.left) &&
      frame.bottom - frame.top < kShrunkFills * (work.bottom - work.top))
    found.push_back("shrunk to " + std::to_string(scale) + " for " + std::to_string(dpi) + " dpi, yet " +
                    Describe(frame) + " leaves room in " + Describe(work));
  return found;
}

// The message box's text control, by the id the system's box gives it too.
constexpr int kBoxTextId = 0xFFFF;

// What is wrong with a message box as it is now, one line each: its text or its button's caption
// cut, in `font`; a control outside it or over another; the box standing off the work area.
inline std::vector<std::string> BoxCutOrOff(HWND box, UINT dpi, HFONT font) {
  std::vector<std::string> found;
  HWND text = GetDlgItem(box, kBoxTextId), ok = GetDlgItem(box, IDOK);
  if (!text || !ok) return {"no text or no OK button"};
  const RECT textBox = Client(text);
  const RECT need = TextRect(font, TextOf(text), textBox.right, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  if (need.right > textBox.right || need.bottom > textBox.bottom)
    found.push_back("the text needs " + std::to_string(need.right) + " by " + std::to_string(need.bottom) +
                    " and shows in " + Describe(textBox));
  const RECT okBox = Client(ok);
  RECT caption = TextRect(font, TextOf(ok), 0, DT_SINGLELINE);
  caption.right += 4 * AtDpi(GetSystemMetrics(SM_CXEDGE), dpi);
  if (caption.right > okBox.right || caption.bottom > okBox.bottom)
    found.push_back("OK needs " + Describe(caption) + " and shows in " + Describe(okBox));
  std::vector<RECT> controls;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsWindowVisible(child)) controls.push_back(BoundsInParent(child));
  const RECT client = Client(box);
  for (size_t i = 0; i < controls.size(); ++i) {
    RECT inside{};
    IntersectRect(&inside, &controls[i], &client);
    if (!EqualRect(&inside, &controls[i])) found.push_back(Describe(controls[i]) + " crosses the box's edge");
    for (size_t j = i + 1; j < controls.size(); ++j)
      if (IntersectRect(&inside, &controls[i], &controls[j]))
        found.push_back(Describe(controls[i]) + " overlaps " + Describe(controls[j]));
  }
  RECT frame{}, onScreen{};
  GetWindowRect(box, &frame);
  const RECT work = WorkAreaOf(box);
  IntersectRect(&onScreen, &frame, &work);
  if (!EqualRect(&onScreen, &frame)) found.push_back("the box " + Describe(frame) + " stands off " + Describe(work));
  return found;
}

}  // namespace layout_check
