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

RECT TForm::WindowRectFor(UINT dpi) const {
  const LONG w = Scale(layout_.clientWidth, dpi), h = Scale(layout_.clientHeight, dpi) + (dpi == dpi_ ? taller_ : 0);
  RECT r = AdjustForDpi(RECT{0, 0, w, h}, FrameStyle(layout_.frame), FrameExStyle(layout_.frame), dpi);
  const LONG outerW = r.right - r.left, outerH = r.bottom - r.top;
  LONG x, y;
  if (layout_.centred) {
    x = (GetSystemMetrics(SM_CXSCREEN) - outerW) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - outerH) / 2;
  } else {
    x = Scale(layout_.left, dpi);
    y = Scale(layout_.top, dpi);
  }
  return InsideWorkArea(RECT{x, y, x + outerW, y + outerH});
}

void TForm::Build() {
  // Dialog frames show no icon, which takes the class having none: Wine draws a class icon in any caption.
  RegisterClassOnce(className_.c_str(), Proc, DLGWINDOWEXTRA, layout_.frame == Frame::Single);

  // The window and its controls are made where they go, at the DPI the window will most likely
  // have, rather than moved there afterwards: each move is a round of messages per window.
  dpi_ = SystemDpi();
  const RECT at = WindowRectFor(dpi_);
  HWND owner = Application ? Application->Handle() : nullptr;
  HWND created = CreateWindowExW(FrameExStyle(layout_.frame), className_.c_str(), layout_.caption,
                                 FrameStyle(layout_.frame), at.left, at.top, at.right - at.left, at.bottom - at.top,
                                 owner, nullptr, Instance(), this);
  if (!created) throw tarvelle::Failure("CreateWindowEx failed");
  const UINT made = dpi_;
  LayOut(DpiForWindow(created));
  for (TControl* c : controls_)
    if (!c->Handle()) throw tarvelle::Failure("control missing from the layout");

  if (dpi_ != made || taller_) Move(created, WindowRectFor(dpi_));
  CreateToolTip();
}

void TForm::LayOut(UINT dpi) {
  dpi_ = dpi;
  UniqueFont font = MakeWindowFont(dpi_);
  std::vector<RECT> at;
  {
    WindowDC screen;
    SelectedObject measuring(screen.get(), font.get());
    at = Placements(screen.get(), taller_);
  }
  for (int i = 0; i < layout_.count; ++i) {
    const LayoutItem& item = layout_.items[i];
    TControl* wrapper = FindControl(item.id);
    if (!wrapper) throw tarvelle::Failure("layout item without a control");
    const RECT& r = at[i];
    if (HWND control = wrapper->Handle()) {
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
      Move(control, r);
      continue;
    }
    TControl* parent = item.parent ? FindControl(item.parent) : nullptr;
    const ControlClass cls = ControlClassFor(layout_, i);
    HWND control = CreateWindowExW(cls.exStyle, cls.name, item.text ? item.text : L"", cls.style, r.left, r.top,
                                   r.right - r.left, r.bottom - r.top, parent ? parent->Handle() : Handle(),
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), Instance(), nullptr);
    if (!control) throw tarvelle::Failure("control creation failed");
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    wrapper->Attach(control, parent, item);
  }
  // Only now that every control holds the new font may the old one go.
  font_ = std::move(font);
}

std::vector<RECT> TForm::Placements(HDC measuring, LONG& taller) const {
  std::vector<RECT> at;
  taller = 0;
  for (int i = 0; i < layout_.count; ++i) at.push_back(ControlRect(layout_.items[i], measuring));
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
    const LONG room = RoomBelow(i, at, taller) - r.top;
    const LONG across = Scale(item.parent ? ItemFor(item.parent).bounds.width : layout_.clientWidth, dpi_);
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

LONG TForm::RoomBelow(int index, const std::vector<RECT>& at, LONG taller) const {
  const LayoutItem& item = layout_.items[index];
  LONG limit = item.parent ? Scale(ItemFor(item.parent).bounds.height, dpi_) : Scale(layout_.clientHeight, dpi_) + taller;
  const RECT& r = at[index];
  for (int j = 0; j < layout_.count; ++j) {
    const RECT& other = at[j];
    if (j != index && layout_.items[j].parent == item.parent && other.top > r.top && other.left < r.right &&
        r.left < other.right)
      limit = std::min(limit, other.top);
  }
  return limit;
}

RECT TForm::ControlRect(const LayoutItem& item, HDC measuring) const {
  const Bounds& b = item.bounds;
  int left = Scale(b.left, dpi_), width = Scale(b.width, dpi_);
  // A one-line label grows to its text, about its centre and within its container, as
  // labels that size themselves do: fonts wider than the designer's must not cut it off.
  if (item.kind == Kind::Label && !(item.flags & WordWrap) && item.text) {
    SIZE extent{};
    GetTextExtentPoint32W(measuring, item.text, lstrlenW(item.text), &extent);
    const int room = Scale(item.parent ? ItemFor(item.parent).bounds.width : layout_.clientWidth, dpi_);
    if (extent.cx > width) {
      const int wanted = std::min<int>(extent.cx, room);
      left = std::max(0, std::min(left + (width - wanted) / 2, room - wanted));
      width = wanted;
    }
  }
  const int top = Scale(b.top, dpi_);
  return RECT{left, top, left + width, top + Scale(b.height, dpi_)};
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

void TForm::ApplyDpi(UINT dpi, const RECT* suggested) {
  if (dpi == dpi_) return;
  LayOut(dpi);
  RECT r = WindowRectFor(dpi);
  if (suggested) {
    OffsetRect(&r, suggested->left - r.left, suggested->top - r.top);
    r = InsideWorkArea(r);
  }
  Move(Handle(), r);
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TForm::Show() {
  HWND h = Handle();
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
      ApplyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    default:
      break;
  }
  return DefDlgProcW(Handle(), message, wParam, lParam);
}

}  // namespace win
