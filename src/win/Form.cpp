#include "win/Form.h"

#include <commctrl.h>

#include <algorithm>

#include "config/Failure.h"
#include "win/Application.h"
#include "win/Classes.h"
#include "win/Dpi.h"
#include "win/Fonts.h"

namespace win {
namespace {

DWORD FrameStyle(Frame frame) {
  return frame == Frame::Single ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN
                                : WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
}

DWORD FrameExStyle(Frame frame) {
  return WS_EX_CONTROLPARENT | (frame == Frame::Dialog ? WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE : 0);
}

void Move(HWND window, const RECT& r) {
  SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The height of a text word-wrapped at `width` in the font the device context holds, as a static
// control draws it.
int WrappedHeight(HDC dc, const wchar_t* text, int width) {
  RECT r{0, 0, width, 0};
  DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_CENTER);
  return r.bottom;
}

bool Wraps(const LayoutItem& item) { return item.kind == Kind::Label && (item.flags & WordWrap) && item.text; }

// How far apart texts stay where a label grows, at 96 dpi: a label grown across keeps the
// window's margin from the controls beside it, and one grown down this much from a label below.
constexpr int kBesideGap = 8, kParagraphGap = 4;

}  // namespace

TForm::TForm(const wchar_t* className, const FormLayout& layout) : className_(className), layout_(layout) {}

TForm::~TForm() {
  if (HWND h = handle_.get()) SetWindowLongPtrW(h, GWLP_USERDATA, 0);
}

TControl* TForm::FindControl(int id) const {
  for (TControl* c : controls_)
    if (c->Id() == id) return c;
  return nullptr;
}

std::vector<TControl*> TForm::ControlsIn(const TControl* container) const {
  std::vector<TControl*> inside;
  for (TControl* c : controls_)
    if (c->Parent() == container) inside.push_back(c);
  return inside;
}

TControl* TForm::FromHandle(HWND handle) const {
  for (TControl* c : controls_)
    if (c->Handle() == handle) return c;
  return nullptr;
}

RECT TForm::DesignedFrame(SIZE frame, UINT dpi) const {
  LONG x, y;
  if (layout_.centred) {
    x = (GetSystemMetrics(SM_CXSCREEN) - frame.cx) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - frame.cy) / 2;
  } else {
    x = Scale(layout_.left, dpi);
    y = Scale(layout_.top, dpi);
  }
  return RECT{x, y, x + frame.cx, y + frame.cy};
}

SIZE TForm::FrameSize(SIZE client, UINT dpi) const {
  const RECT r =
      AdjustForDpi(RECT{0, 0, client.cx, client.cy}, FrameStyle(layout_.frame), FrameExStyle(layout_.frame), dpi);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void TForm::Build() {
  // Dialog frames show no icon, which takes the class having none: Wine draws a class icon in any caption.
  RegisterClassOnce(className_.c_str(), Proc, DLGWINDOWEXTRA, layout_.frame == Frame::Single);

  // The window and its controls are made where they go, at the DPI the window will most likely
  // have, rather than moved there afterwards: each move is a round of messages per window.
  dpi_ = SystemDpi();
  work_ = WorkAreaNear(DesignedFrame(SIZE{1, 1}, dpi_));
  Plan plan = PlanFor(dpi_, work_);
  const RECT at = MovedInside(DesignedFrame(plan.frame, dpi_), work_);
  HWND owner = Application ? Application->Handle() : nullptr;
  HWND created = CreateWindowExW(FrameExStyle(layout_.frame), className_.c_str(), layout_.caption,
                                 FrameStyle(layout_.frame), at.left, at.top, at.right - at.left, at.bottom - at.top,
                                 owner, nullptr, Instance(), this);
  if (!created) throw tarvelle::Failure("CreateWindowEx failed");
  const UINT dpi = DpiForWindow(created);
  if (dpi == dpi_)
    Apply(std::move(plan));
  else
    Fit(dpi, nullptr);
  for (TControl* c : controls_)
    if (!c->Handle()) throw tarvelle::Failure("control missing from the layout");
  CreateToolTip();
}

void TForm::Fit(UINT dpi, const RECT* at) {
  const RECT work = WorkAreaNear(at ? *at : DesignedFrame(SIZE{1, 1}, dpi));
  Plan plan = PlanFor(dpi, work);
  const SIZE frame = plan.frame;
  dpi_ = dpi;
  work_ = work;
  Apply(std::move(plan));
  const RECT r = at ? RECT{at->left, at->top, at->left + frame.cx, at->top + frame.cy} : DesignedFrame(frame, dpi);
  placing_ = true;
  Move(Handle(), MovedInside(r, work));
  placing_ = false;
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TForm::Refit() {
  if (!font_ || placing_ || moving_) return;
  RECT r{};
  GetWindowRect(Handle(), &r);
  const RECT work = WorkAreaNear(r);
  if (!EqualRect(&work, &work_)) Fit(dpi_, &r);
}

TForm::Plan TForm::PlanFor(UINT dpi, const RECT& work) const {
  return LargestThatFits(dpi, work, [&](UINT scale) { return PlanAt(dpi, scale); });
}

TForm::Plan TForm::PlanAt(UINT dpi, UINT scale) const {
  Plan plan;
  plan.font = MakeWindowFont(scale);
  WindowDC screen;
  SelectedObject measuring(screen.get(), plan.font.get());
  // Measured in the font as selected, so in the face the system really gave, which may run wider
  // than the one asked for: it is the one the controls will draw with.
  const std::vector<Extent> need = OneLineExtents(screen.get(), dpi);
  plan.scaling = Scaling{scale, AcrossFor(scale, need), DownFor(scale, need)};
  LONG taller = 0;
  plan.at = Placements(screen.get(), plan.scaling, need, taller);
  plan.client = SIZE{Scale(layout_.clientWidth, plan.scaling.across), Scale(layout_.clientHeight, plan.scaling.down) + taller};
  plan.frame = FrameSize(plan.client, dpi);
  return plan;
}

void TForm::Apply(Plan&& plan) {
  for (int i = 0; i < layout_.count; ++i) {
    const LayoutItem& item = layout_.items[i];
    TControl* wrapper = FindControl(item.id);
    if (!wrapper) throw tarvelle::Failure("layout item without a control");
    const RECT& r = plan.at[i];
    if (HWND control = wrapper->Handle()) {
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(plan.font.get()), TRUE);
      Move(control, r);
      continue;
    }
    TControl* parent = item.parent ? FindControl(item.parent) : nullptr;
    const ControlClass cls = ControlClassFor(layout_, i);
    HWND control = CreateWindowExW(cls.exStyle, cls.name, item.text ? item.text : L"", cls.style, r.left, r.top,
                                   r.right - r.left, r.bottom - r.top, parent ? parent->Handle() : Handle(),
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), Instance(), nullptr);
    if (!control) throw tarvelle::Failure("control creation failed");
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(plan.font.get()), FALSE);
    wrapper->Attach(control, parent, item);
  }
  // Only now that every control holds the new font may the old one go.
  font_ = std::move(plan.font);
  scaling_ = plan.scaling;
}

std::vector<TForm::Extent> TForm::OneLineExtents(HDC measuring, UINT dpi) const {
  // The controls' edges and glyphs are drawn at the window's dpi, whatever the scale of its text.
  const auto atDpi = [&](int metric) { return MulDiv(GetSystemMetrics(metric), static_cast<int>(dpi), SystemDpi()); };
  const LONG edge = atDpi(SM_CXEDGE), glyph = atDpi(SM_CXMENUCHECK);
  TEXTMETRICW tm{};
  GetTextMetricsW(measuring, &tm);
  SIZE blank{};
  GetTextExtentPoint32W(measuring, L" ", 1, &blank);
  std::vector<Extent> need;
  for (int i = 0; i < layout_.count; ++i) {
    const LayoutItem& item = layout_.items[i];
    Extent e;
    if (item.text && !Wraps(item)) {
      // Captions hide their accelerators' "&"; labels and fields show every character.
      const bool caption = item.kind == Kind::Button || item.kind == Kind::RadioButton;
      RECT r{0, 0, 0, 0};
      DrawTextW(measuring, item.text, -1, &r, DT_CALCRECT | DT_SINGLELINE | (caption ? 0 : DT_NOPREFIX));
      e = Extent{r.right, r.bottom};
      switch (item.kind) {
        case Kind::Button: e.cx += 4 * edge; break;                 // the raised edge and the focus rectangle
        case Kind::RadioButton: e.cx += glyph + blank.cx; break;   // the glyph and a blank beside it
        case Kind::Edit:                                           // the sunken edge and the margins
          e.cx += 2 * edge + tm.tmAveCharWidth;
          e.cy += 2 * edge;
          break;
        default: break;
      }
    }
    need.push_back(e);
  }
  return need;
}

UINT TForm::AcrossFor(UINT scale, const std::vector<Extent>& need) const {
  // No face runs four times the designer's width; past that, the widest tried stands.
  UINT across = scale;
  while (across < 4 * scale && !FitsAcross(Scaling{scale, across, scale}, need)) ++across;
  return across;
}

bool TForm::FitsAcross(const Scaling& scaling, const std::vector<Extent>& need) const {
  std::vector<RECT> at, box;
  for (int i = 0; i < layout_.count; ++i) {
    at.push_back(ControlRect(layout_.items[i], scaling, need[i]));
    box.push_back(ControlRect(layout_.items[i], scaling, Extent{}));
  }
  for (int i = 0; i < layout_.count; ++i) {
    const LayoutItem& item = layout_.items[i];
    if (!need[i].cx) continue;
    LONG shown = at[i].right - at[i].left;
    // An option wider than its container is cut by it.
    if (item.parent) shown = std::min<LONG>(shown, Scale(ItemFor(item.parent).bounds.width, scaling.across) - at[i].left);
    if (shown < need[i].cx) return false;
    if (item.kind != Kind::Label || EqualRect(&at[i], &box[i])) continue;
    // A label grown to its text must stay as far as the margin from the controls beside it, but
    // those the design put nearer.
    const LONG gap = Scale(kBesideGap, scaling.across);
    RECT grown = at[i], designed = box[i];
    InflateRect(&grown, gap, 0);
    InflateRect(&designed, gap, 0);
    for (int j = 0; j < layout_.count; ++j) {
      RECT both{};
      if (j != i && layout_.items[j].parent == item.parent && IntersectRect(&both, &grown, &at[j]) &&
          !IntersectRect(&both, &designed, &box[j]))
        return false;
    }
  }
  return true;
}

UINT TForm::DownFor(UINT scale, const std::vector<Extent>& need) const {
  UINT down = scale;
  for (int i = 0; i < layout_.count; ++i)
    while (need[i].cy && Scale(layout_.items[i].bounds.height, down) < need[i].cy && down < 4 * scale) ++down;
  return down;
}

std::vector<RECT> TForm::Placements(HDC measuring, const Scaling& scaling, const std::vector<Extent>& need,
                                    LONG& taller) const {
  std::vector<RECT> at;
  taller = 0;
  for (int i = 0; i < layout_.count; ++i) at.push_back(ControlRect(layout_.items[i], scaling, need[i]));
  // A font is not exactly as much wider as the dpi is higher, so a word-wrapped label can need a
  // line more than its box scaled holds. It grows downward to its text, as labels that size
  // themselves do, as far as the control below it. Where that is not far enough, it widens about
  // its centre until its text takes a line less, as far as its margin from its container's edges
  // allows. Where no width is enough either, as where the face standing in for the designer's runs
  // wider, everything of the window below it moves down and the window grows by what it lacks.
  // (A smaller font would not do: at 120 dpi, Wine's face draws every height up to 14 px alike.)
  for (int i = 0; i < layout_.count; ++i) {
    const LayoutItem& item = layout_.items[i];
    if (!Wraps(item)) continue;
    RECT& r = at[i];
    const LONG room = RoomBelow(i, at, scaling, taller) - r.top;
    const LONG across = Scale(item.parent ? ItemFor(item.parent).bounds.width : layout_.clientWidth, scaling.across);
    const LONG margin = r.left, widest = across - 2 * margin, narrowest = r.right - r.left;
    LONG width = narrowest, height = WrappedHeight(measuring, item.text, width);
    while (height > room && width < widest) height = WrappedHeight(measuring, item.text, ++width);
    if (height <= room && width > narrowest) {
      r.left = std::clamp(r.left - (width - narrowest) / 2, margin, across - margin - width);
      r.right = r.left + width;
    }  // else no width helps: it keeps its width
    if (height > room && !item.parent) {
      const LONG lacking = height - room, below = r.top + room;
      for (int j = 0; j < layout_.count; ++j)
        if (j != i && !layout_.items[j].parent && at[j].top >= below) OffsetRect(&at[j], 0, lacking);
      taller += lacking;
    }
    r.bottom = std::max(r.bottom, r.top + (item.parent ? std::min(height, room) : height));
  }
  return at;
}

LONG TForm::RoomBelow(int index, const std::vector<RECT>& at, const Scaling& scaling, LONG taller) const {
  const LayoutItem& item = layout_.items[index];
  LONG limit = item.parent ? Scale(ItemFor(item.parent).bounds.height, scaling.down)
                           : Scale(layout_.clientHeight, scaling.down) + taller;
  const RECT& r = at[index];
  for (int j = 0; j < layout_.count; ++j) {
    const RECT& other = at[j];
    if (j == index || layout_.items[j].parent != item.parent || other.top <= r.top || other.left >= r.right ||
        r.left >= other.right)
      continue;
    const LONG apart = layout_.items[j].kind == Kind::Label ? Scale(kParagraphGap, scaling.down) : 0;
    limit = std::min(limit, other.top - apart);
  }
  return limit;
}

RECT TForm::ControlRect(const LayoutItem& item, const Scaling& scaling, const Extent& need) const {
  const Bounds& b = item.bounds;
  LONG left = Scale(b.left, scaling.across), width = Scale(b.width, scaling.across);
  // A one-line label grows to its text, about its centre, as labels that size themselves do:
  // fonts wider than the designer's must not cut it off. It stays as far from its container's
  // edges as its box is from the nearer one.
  if (item.kind == Kind::Label && need.cx > width) {
    const LONG room = Scale(item.parent ? ItemFor(item.parent).bounds.width : layout_.clientWidth, scaling.across);
    const LONG margin = std::max<LONG>(0, std::min(left, room - left - width));
    const LONG wanted = std::min(need.cx, room - 2 * margin);
    left = std::clamp(left + (width - wanted) / 2, margin, room - margin - wanted);
    width = wanted;
  }
  const LONG top = Scale(b.top, scaling.down);
  return RECT{left, top, left + width, top + Scale(b.height, scaling.down)};
}

const LayoutItem& TForm::ItemFor(int id) const {
  for (int i = 0; i < layout_.count; ++i)
    if (layout_.items[i].id == id) return layout_.items[i];
  throw tarvelle::Failure("no layout item");
}

void TForm::CreateToolTip() {
  tooltip_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                                 Instance(), nullptr));
  if (!tooltip_) return;  // hints are a comfort, not a reason to fail
  for (int i = 0; i < layout_.count; ++i) {
    const LayoutItem& item = layout_.items[i];
    if (!item.hint) continue;
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = Handle();
    ti.uId = reinterpret_cast<UINT_PTR>(FindControl(item.id)->Handle());
    ti.lpszText = const_cast<wchar_t*>(item.hint);
    SendMessageW(tooltip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  // Long hints stay on one line, as far as the screen allows.
  SendMessageW(tooltip_.get(), TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN));
}

void TForm::Show() {
  HWND h = Handle();
  // Hidden, it may have missed a change of the screen around it.
  if (!Visible()) Refit();
  if (Application && IsIconic(Application->Handle())) Application->Restore();
  ShowWindow(h, IsIconic(h) ? SW_RESTORE : SW_SHOW);
  SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(h);
  if (!shownOnce_) {
    shownOnce_ = true;
    if (GetActiveWindow() == h) RestoreFocus();
  }
}

void TForm::CloseRequested() {
  if (Application && Application->MainForm() == this)
    Application->Terminate();
  else
    Hide();
}

void TForm::RestoreFocus() {
  HWND target = lastFocus_ && IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_) ? lastFocus_ : nullptr;
  if (!target && initialFocus_) target = initialFocus_->Handle();
  if (!target) target = GetNextDlgTabItem(Handle(), nullptr, FALSE);
  if (target) SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
}

void TForm::Hide() { ShowWindow(Handle(), SW_HIDE); }

void TForm::Close() { SendMessageW(Handle(), WM_CLOSE, 0, 0); }

bool TForm::Visible() const { return IsWindowVisible(Handle()) != FALSE; }

LRESULT CALLBACK TForm::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->handle_.reset(window);
  }
  auto* self = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCDESTROY && self) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->handle_.release();
    self = nullptr;
  }
  if (!self) return DefDlgProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  bool handled = false;
  Guarded([&] {
    result = self->HandleMessage(message, wParam, lParam);
    handled = true;
  });
  return handled ? result : 0;
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lParam);
      if (TControl* control = from ? FromHandle(from) : nullptr) {
        control->Command(HIWORD(wParam));
        return 0;
      }
      // Escape, in a window whose cancel button has an id of its own.
      if (!from && LOWORD(wParam) == IDCANCEL && cancelButton_) {
        cancelButton_->Command(BN_CLICKED);
        return 0;
      }
      break;
    }
    case WM_CLOSE:
      CloseRequested();
      return 0;
    case WM_SYSCOMMAND:
      // Minimising goes through the taskbar window, which hides every window of the program.
      if ((wParam & 0xFFF0) == SC_MINIMIZE && Application) {
        Application->Minimize();
        return 0;
      }
      break;
    case WM_ACTIVATE:
      // Focus is kept per window here rather than by the dialog manager, which on a first
      // activation hands it to the first tab stop whatever was set before.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(Handle(), focus)) lastFocus_ = focus;
      } else if (!HIWORD(wParam)) {
        RestoreFocus();
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus();
      return 0;
    case WM_DPICHANGED:
      if (HIWORD(wParam) != dpi_) Fit(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    // Moved onto another monitor, or the monitor's size or taskbar changed: the window may fit
    // there at a larger scale, or only at a smaller one. Not while the user drags it: at the end.
    case WM_WINDOWPOSCHANGED:
    case WM_DISPLAYCHANGE:
      Refit();
      break;
    case WM_SETTINGCHANGE:
      if (wParam == SPI_SETWORKAREA) Refit();
      break;
    case WM_ENTERSIZEMOVE:
      moving_ = true;
      break;
    case WM_EXITSIZEMOVE:
      moving_ = false;
      Refit();
      break;
    default:
      break;
  }
  return DefDlgProcW(Handle(), message, wParam, lParam);
}

}  // namespace win
