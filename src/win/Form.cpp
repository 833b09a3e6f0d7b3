#include "win/Form.h"

#include <commctrl.h>

#include <algorithm>

#include "config/Failure.h"
#include "win/Application.h"
#include "win/Classes.h"
#include "win/Dpi.h"

namespace win {
namespace {

DWORD FrameStyle(Frame frame) {
  return frame == Frame::Single ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN
                                : WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
}

DWORD FrameExStyle(Frame frame) {
  return WS_EX_CONTROLPARENT | (frame == Frame::Dialog ? WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE : 0);
}

UniqueFont MakeFont(UINT dpi) {
  LOGFONTW lf{};
  lf.lfHeight = -Scale(11, dpi);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(lf.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
  return UniqueFont(CreateFontIndirectW(&lf));
}

void Move(HWND window, const RECT& r) {
  SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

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
  const LONG w = Scale(layout_.clientWidth, dpi), h = Scale(layout_.clientHeight, dpi);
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
  return RECT{x, y, x + outerW, y + outerH};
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
  dpi_ = DpiForWindow(created);
  font_ = MakeFont(dpi_);

  WindowDC screen;
  SelectedObject measuringFont(screen.get(), font_.get());
  for (int i = 0; i < layout_.count; ++i) {
    const LayoutItem& item = layout_.items[i];
    TControl* parent = item.parent ? FindControl(item.parent) : nullptr;
    const ControlClass cls = ControlClassFor(layout_, i);
    const RECT r = ControlRect(item, screen.get());
    HWND control = CreateWindowExW(cls.exStyle, cls.name, item.text ? item.text : L"", cls.style, r.left, r.top,
                                   r.right - r.left, r.bottom - r.top, parent ? parent->Handle() : created,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), Instance(), nullptr);
    if (!control) throw tarvelle::Failure("control creation failed");
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    TControl* wrapper = FindControl(item.id);
    if (!wrapper) throw tarvelle::Failure("layout item without a control");
    wrapper->Attach(control, parent, item);
  }
  for (TControl* c : controls_)
    if (!c->Handle()) throw tarvelle::Failure("control missing from the layout");

  if (dpi_ != made) Move(created, WindowRectFor(dpi_));
  CreateToolTip();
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
  dpi_ = dpi;
  font_ = MakeFont(dpi_);
  WindowDC screen;
  SelectedObject measuringFont(screen.get(), font_.get());
  for (int i = 0; i < layout_.count; ++i) {
    const LayoutItem& item = layout_.items[i];
    HWND control = FindControl(item.id)->Handle();
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
    Move(control, ControlRect(item, screen.get()));
  }
  RECT r = WindowRectFor(dpi);
  if (suggested) OffsetRect(&r, suggested->left - r.left, suggested->top - r.top);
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
      if (!from && LOWORD(wParam) == IDCANCEL) {
        CancelRequested();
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
