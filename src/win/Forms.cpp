/*
 * Builds windows from layout tables, wraps their native controls in objects and runs the message
 * loop behind them. Wrappers register with their form first; Build then creates a native control
 * for each table item and attaches it to the wrapper with the same id. Input travels from the
 * application's loop, by way of IsDialogMessageW for its own forms, to the form's window
 * procedure, which finds its object in GWLP_USERDATA and passes notifications to the control's
 * Command and on to OnClick. The global Application pointer ties the parts together: forms take
 * their owner window from it and leave minimising and termination to it.
 */
#include "win/Forms.h"

#include <commctrl.h>

#include <algorithm>

#include "config/Failure.h"
#include "win/Dialogs.h"
#include "win/Dpi.h"
#include "win/SysUtils.h"

namespace win {

// Set by TApplication's constructor and cleared by its destructor, unless a later instance has
// replaced it by then. Forms can be built while it is null; they then have no owner window.
TApplication* Application = nullptr;

namespace {

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

const wchar_t kPanelClass[] = L"TPanel";
const wchar_t kImageClass[] = L"TImage";
const wchar_t kTimerClass[] = L"TTimer";
const wchar_t kApplicationClass[] = L"TApplication";
// The main icon's resource id, shared by every window of the program.
const int kMainIcon = 1;

// Containers pass their children's notifications on to the window that owns the handlers.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Native controls notify their direct parent, so without this a click inside a panel would stop
  // here and never reach the form. lParam still names the control, which is how the form finds its
  // wrapper. The messages are sent, not posted, because the colour messages must bring a brush
  // back to the control.
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      return SendMessageW(GetParent(window), message, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// Does nothing where the name is already registered, so each form can call it for the shared
// classes. The first registration decides: a later call with another procedure or icon changes
// nothing.
void RegisterClassOnce(const wchar_t* name, WNDPROC proc, int extraBytes, bool withIcon) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(Instance(), name, &existing)) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  // Form classes pass DLGWINDOWEXTRA here, because DefDlgProcW keeps its own state in those bytes.
  wc.cbWndExtra = extraBytes;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  // A system colour is given as its index plus one, which keeps colour 0 apart from a null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name;
  if (withIcon) {
    // LR_SHARED leaves the icons to the system, so nobody here may destroy them.
    wc.hIcon = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(kMainIcon), IMAGE_ICON, 0, 0,
                                             LR_DEFAULTSIZE | LR_SHARED));
    wc.hIconSm = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(kMainIcon), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                               LR_SHARED));
  }
  if (!RegisterClassExW(&wc)) throw tarvelle::Failure("RegisterClassEx failed");
}

// Both window creation and WindowRectFor take the style from here. Were the two to differ, the
// client area would not come out at the designed size.
DWORD FrameStyle(Frame frame) {
  return frame == Frame::Single ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN
                                : WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
}

DWORD FrameExStyle(Frame frame) {
  return WS_EX_CONTROLPARENT | (frame == Frame::Dialog ? WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE : 0);
}

UniqueFont MakeFont(UINT dpi) {
  LOGFONTW lf{};
  // A negative height asks for the height of the characters, a positive one for the whole cell
  // with its internal leading.
  lf.lfHeight = -Scale(11, dpi);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(lf.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
  return UniqueFont(CreateFontIndirectW(&lf));
}

// Changes only the given bit and keeps the rest of the style; an unchanged style is not written
// back.
void SetStyleBit(HWND window, LONG_PTR bit, bool on) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  const LONG_PTR wanted = on ? (style | bit) : (style & ~bit);
  if (wanted != style) SetWindowLongPtrW(window, GWL_STYLE, wanted);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Controls

TControl::TControl(TForm& owner, int id) : owner_(owner), id_(id) { owner.Register(this); }

// Asks the window itself rather than a stored flag, so a change made directly on the window is
// seen too.
bool TControl::Enabled() const { return IsWindowEnabled(handle_) != FALSE; }

void TControl::SetEnabled(bool value) {
  if (Enabled() == value) return;
  EnableWindow(handle_, value ? TRUE : FALSE);
}

// Compares with the stored caption, not the window's text, so setting the same caption again
// causes no repaint. A text put on the window directly would go unnoticed here.
void TControl::SetCaption(const std::wstring& value) {
  if (caption_ == value) return;
  caption_ = value;
  SetWindowTextW(handle_, caption_.c_str());
}

// The stored caption starts as the text the window was created with, null counting as empty;
// otherwise the first SetCaption would compare with the wrong text.
void TControl::Attach(HWND handle, TControl* parent, const LayoutItem& item) {
  handle_ = handle;
  parent_ = parent;
  caption_ = item.text ? item.text : L"";
}

// Receives the notification code from the high word of WM_COMMAND's wParam. Codes other than a
// click are dropped, as is a click with no handler set.
void TControl::Command(int code) {
  if (code == BN_CLICKED && OnClick) OnClick(this);
}

// Takes the same way as a user's click: the button notifies its parent, the form finds the
// wrapper, and OnClick has run before this returns.
void TButton::Click() { SendMessageW(Handle(), BM_CLICK, 0, 0); }

void TRadioButton::Attach(HWND handle, TControl* parent, const LayoutItem& item) {
  TControl::Attach(handle, parent, item);
  // Reads the state back from the button, so Build has to set the designed selection before it
  // attaches the wrapper.
  checked_ = SendMessageW(handle, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The group is every radio button with the same container, or directly on the form where the
// parent is null, without this one. It relies on parents set by Attach.
std::vector<TRadioButton*> TRadioButton::Siblings() const {
  std::vector<TRadioButton*> result;
  for (TControl* c : Owner().controls_) {
    auto* radio = dynamic_cast<TRadioButton*>(c);
    if (radio && radio != this && radio->Parent() == Parent()) result.push_back(radio);
  }
  return result;
}

// Changes this one option in the window, the stored flag and the tab stop together. It leaves the
// siblings alone and raises no OnClick, since BM_SETCHECK sends no click notification.
void TRadioButton::Store(bool value) {
  SendMessageW(Handle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
  checked_ = value;
  // Tab enters a group at its selected option only.
  SetStyleBit(Handle(), WS_TABSTOP, value);
}

// Selecting an option clears the others; clearing one selects nothing in its place, so a group can
// end up with no selection. With A selected out of A, B and C, SetChecked(true) on C stores C,
// then clears A, and skips B, which is already clear.
void TRadioButton::SetChecked(bool value) {
  if (checked_ == value) return;
  Store(value);
  if (!value) return;
  for (TRadioButton* sibling : Siblings())
    if (sibling->checked_) sibling->Store(false);
}

// A click on another option normally changes two flags, the old selection's and the new one's. A
// click on the option already selected changes none, yet still reaches OnClick.
void TRadioButton::Command(int code) {
  if (code == BN_CLICKED) {
    // The control has changed its group itself: take the new state from it.
    std::vector<TRadioButton*> group = Siblings();
    group.push_back(this);
    for (TRadioButton* r : group) {
      const bool now = SendMessageW(r->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
      if (now != r->checked_) {
        r->checked_ = now;
        SetStyleBit(r->Handle(), WS_TABSTOP, now);
      }
    }
  }
  // Comes last so that a handler reading the group finds the flags already brought up to date.
  TControl::Command(code);
}

// The buffer has room for the terminator that GetWindowTextW writes, and is then cut to the count
// it returns, because the length asked for beforehand may be larger than the real one. For "abc"
// that is a buffer of 4, cut to 3; an empty field or a failed call gives an empty string.
std::wstring TEdit::Text() const {
  const int length = GetWindowTextLengthW(Handle());
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(Handle(), &text[0], length + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

// Compares with the live text, as the user may have typed since. Leaving an equal text alone keeps
// the caret and selection where they are and sends no change notification.
void TEdit::SetText(const std::wstring& value) {
  if (Text() == value) return;
  SetWindowTextW(Handle(), value.c_str());
}

void TImage::Attach(HWND handle, TControl* parent, const LayoutItem& item) {
  TControl::Attach(handle, parent, item);
  centred_ = (item.flags & Centred) != 0;
  // The picture keeps its own colour format instead of being converted to the screen's. Where
  // loading fails bitmap_ stays empty and Paint draws nothing.
  bitmap_.reset(static_cast<HBITMAP>(
      LoadImageW(Instance(), MAKEINTRESOURCEW(item.picture), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  BITMAP info{};
  if (bitmap_ && GetObjectW(bitmap_.get(), sizeof info, &info)) size_ = SIZE{info.bmWidth, info.bmHeight};
  // Proc can find the object only from here on. A paint that came earlier drew no picture, hence
  // the repaint requested next.
  SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  InvalidateRect(handle, nullptr, TRUE);
}

TImage::~TImage() {
  // The native window can outlive its wrapper; with the pointer cleared, a late WM_PAINT no longer
  // reaches a destroyed object.
  if (Handle()) SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);
}

// Scales the picture by the form's dpi and draws it centred or from the top left corner. It is not
// fitted to the box: what goes beyond the client area is clipped.
void TImage::Paint(HDC dc) {
  if (!bitmap_) return;
  const UINT dpi = Owner().Dpi();
  const int w = Scale(size_.cx, dpi), h = Scale(size_.cy, dpi);
  RECT box{};
  GetClientRect(Handle(), &box);
  // May be negative: a picture 120 wide in a box of 100 starts at -10 and loses 10 on either side.
  const int x = centred_ ? (box.right - w) / 2 : 0;
  const int y = centred_ ? (box.bottom - h) / 2 : 0;
  HDC source = CreateCompatibleDC(dc);
  if (!source) return;
  HGDIOBJ old = SelectObject(source, bitmap_.get());
  // At its own size the picture is copied pixel for pixel; only another size goes through the
  // slower, smoothing stretch.
  if (w == size_.cx && h == size_.cy) {
    BitBlt(dc, x, y, w, h, source, 0, 0, SRCCOPY);
  } else {
    SetStretchBltMode(dc, HALFTONE);
    // Windows asks for the brush origin to be set again after HALFTONE is chosen, or brushes may
    // be misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, x, y, w, h, source, 0, 0, size_.cx, size_.cy, SRCCOPY);
  }
  // The bitmap has to leave the device context before that is deleted: GDI does not delete a
  // bitmap that is still selected into one.
  SelectObject(source, old);
  DeleteDC(source);
}

LRESULT CALLBACK TImage::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even without an object, because they mark the area as painted;
    // otherwise WM_PAINT would keep coming.
    HDC dc = BeginPaint(window, &ps);
    if (auto* self = reinterpret_cast<TImage*>(GetWindowLongPtrW(window, GWLP_USERDATA))) self->Paint(dc);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Timer: a message-only window of its own, so the ticks need no form.

TTimer::TTimer() {
  RegisterClassOnce(kTimerClass, Proc, 0, false);
  window_.reset(CreateWindowExW(0, kTimerClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Instance(), nullptr));
  if (!window_) throw tarvelle::Failure("timer window");
  // The procedure ignores ticks until this pointer is set, so it comes before Restart can start
  // the timer.
  SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  Restart();
}

TTimer::~TTimer() {
  if (window_) {
    // KillTimer does not remove a WM_TIMER already queued; clearing the pointer as well keeps such
    // a tick from reaching the object.
    KillTimer(window_.get(), 1);
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  }
}

// An interval of 0 stops the ticks, even while the timer is enabled.
void TTimer::SetInterval(UINT value) {
  if (interval_ == value) return;
  interval_ = value;
  Restart();
}

void TTimer::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  Restart();
}

// Every change starts the count anew: going from 1000 to 250 ms gives a first tick about 250 ms
// after the call, whatever had already elapsed. With no timer running, KillTimer just returns
// FALSE.
void TTimer::Restart() {
  KillTimer(window_.get(), 1);
  // Windows raises intervals under 10 ms to 10 ms; the tick only has to come continually.
  if (enabled_ && interval_ > 0) SetTimer(window_.get(), 1, interval_, nullptr);
}

LRESULT CALLBACK TTimer::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    auto* self = reinterpret_cast<TTimer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // enabled_ is checked again because a tick queued before the timer was disabled can still
    // arrive.
    if (self && self->enabled_ && self->OnTimer) Guarded([&] { self->OnTimer(self); });
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Forms

TForm::TForm(const wchar_t* className, const FormLayout& layout) : className_(className), layout_(layout) {}

TForm::~TForm() {
  // Once the pointer is cleared, messages sent while the window is being destroyed go to
  // DefDlgProcW instead of a form that is partly gone.
  if (HWND h = handle_.get()) SetWindowLongPtrW(h, GWLP_USERDATA, 0);
}

TControl* TForm::FindControl(int id) const {
  for (TControl* c : controls_)
    if (c->Id() == id) return c;
  return nullptr;
}

// Gives nullptr for windows that have no wrapper; the form then leaves their notifications to the
// default handling.
TControl* TForm::FromHandle(HWND handle) const {
  for (TControl* c : controls_)
    if (c->Handle() == handle) return c;
  return nullptr;
}

// The layout states the client area, so the frame is added around it at this dpi. Centring uses
// that outer size on the primary screen: 800 wide on a screen of 1920 starts at 560.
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

// The wrappers must have registered before this runs, and a container must stand before its
// contents in the table. A child listed first would find its container without a handle, and its
// creation would fail.
void TForm::Build() {
  RegisterClassOnce(L"TPanel", PanelProc, 0, false);
  RegisterClassOnce(kImageClass, TImage::Proc, 0, false);
  // Dialog frames show no icon, which takes the class having none: Wine draws a class icon in any caption.
  RegisterClassOnce(className_.c_str(), Proc, DLGWINDOWEXTRA, layout_.frame == Frame::Single);

  // An owned window gets no taskbar button of its own, which leaves that to the application
  // window.
  HWND owner = Application ? Application->Handle() : nullptr;
  // `this` reaches Proc with WM_NCCREATE, which stores it and fills handle_ before this call
  // returns. The size stays zero until the dpi is known.
  HWND created = CreateWindowExW(FrameExStyle(layout_.frame), className_.c_str(), layout_.caption,
                                 FrameStyle(layout_.frame), CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner, nullptr,
                                 Instance(), this);
  if (!created) throw tarvelle::Failure("CreateWindowEx failed");
  // The font and every placement below depend on dpi_, so it is read as soon as the window exists.
  dpi_ = DpiForWindow(created);
  font_ = MakeFont(dpi_);

  std::vector<HWND> lastOfParent;
  for (int i = 0; i < layout_.count; ++i) {
    const LayoutItem& item = layout_.items[i];
    TControl* parent = item.parent ? FindControl(item.parent) : nullptr;
    HWND parentHandle = parent ? parent->Handle() : created;
    const wchar_t* cls = L"BUTTON";
    DWORD style = WS_CHILD | WS_VISIBLE, ex = 0;
    switch (item.kind) {
      case Kind::Button: style |= WS_TABSTOP | BS_PUSHBUTTON; break;
      case Kind::RadioButton: {
        style |= BS_AUTORADIOBUTTON | ((item.flags & Selected) ? WS_TABSTOP : 0);
        // The first option of each container starts its group, so arrow keys stay inside it.
        const bool first = !std::any_of(layout_.items, layout_.items + i, [&](const LayoutItem& o) {
          return o.kind == Kind::RadioButton && o.parent == item.parent;
        });
        // With options at positions 3, 4 and 5 of the table in one panel, only the one at 3 gets
        // this style.
        if (first) style |= WS_GROUP;
        break;
      }
      case Kind::Edit:
        cls = L"EDIT";
        style |= WS_TABSTOP | ES_AUTOHSCROLL;
        ex = WS_EX_CLIENTEDGE;
        break;
      case Kind::Label:
        cls = L"STATIC";
        style |= SS_NOPREFIX | ((item.flags & Centred) ? SS_CENTER : SS_LEFT);
        // One-line labels at the left must not wrap, or a text slightly too wide would drop its
        // last word onto a second line outside the box.
        if (!(item.flags & WordWrap) && !(item.flags & Centred)) style = (style & ~SS_LEFT) | SS_LEFTNOWORDWRAP;
        break;
      case Kind::Panel:
        cls = kPanelClass;
        style |= WS_CLIPSIBLINGS;
        // Lets Tab go into the panel and reach the controls inside it.
        ex = WS_EX_CONTROLPARENT;
        break;
      case Kind::Image: cls = kImageClass; break;
    }
    // For a child window the menu argument carries its id.
    HWND control = CreateWindowExW(ex, cls, item.text ? item.text : L"", style, 0, 0, 0, 0, parentHandle,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), Instance(), nullptr);
    if (!control) throw tarvelle::Failure("control creation failed");
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    Place(control, item);
    if (item.kind == Kind::Edit) SendMessageW(control, EM_SETLIMITTEXT, 0, 0);  // no 30 000 character cap
    // Has to come before Attach, which reads the check state from the button.
    if (item.kind == Kind::RadioButton && (item.flags & Selected)) SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
    TControl* wrapper = FindControl(item.id);
    if (!wrapper) throw tarvelle::Failure("layout item without a control");
    wrapper->Attach(control, parent, item);
  }
  // The reverse of the check in the loop: that one catches a table item without a wrapper, this
  // one a wrapper whose id is not in the table.
  for (TControl* c : controls_)
    if (!c->Handle()) throw tarvelle::Failure("control missing from the layout");

  const RECT r = WindowRectFor(dpi_);
  SetWindowPos(created, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // Needs the handles of the controls, so it follows their creation.
  CreateToolTip();
}

void TForm::Place(HWND control, const LayoutItem& item) {
  const Bounds& b = item.bounds;
  int left = Scale(b.left, dpi_), width = Scale(b.width, dpi_);
  // A one-line label grows to its text, about its centre and within its container, as
  // labels that size themselves do: fonts wider than the designer's must not cut it off.
  if (item.kind == Kind::Label && !(item.flags & WordWrap) && item.text) {
    // Text has to be measured in the font it will be drawn with, so font_ must already be the one
    // for dpi_.
    ScreenDC dc;
    HGDIOBJ old = SelectObject(dc.get(), font_.get());
    SIZE extent{};
    GetTextExtentPoint32W(dc.get(), item.text, lstrlenW(item.text), &extent);
    SelectObject(dc.get(), old);
    const int room = Scale(item.parent ? ItemFor(item.parent).bounds.width : layout_.clientWidth, dpi_);
    if (extent.cx > width) {
      const int wanted = std::min<int>(extent.cx, room);
      // Widens about the centre, then pushes the label back inside. A label at 100, 40 wide, with
      // a text of 60 in a room of 140: centring gives 90, but it may start at 80 at most, so it
      // covers 80 to 140. A text wider than the room gets the whole room and is cut.
      left = std::max(0, std::min(left + (width - wanted) / 2, room - wanted));
      width = wanted;
    }
  }
  SetWindowPos(control, nullptr, left, Scale(b.top, dpi_), width, Scale(b.height, dpi_), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Throws instead of returning null, so callers use the reference unchecked. They ask only for a
// parent id that is not 0.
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
    // The tool is identified by the control's window, and the tooltip subclasses that window to
    // see its mouse messages, so the message loop need not relay them.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = Handle();
    ti.uId = reinterpret_cast<UINT_PTR>(FindControl(item.id)->Handle());
    // The structure wants a pointer to writable text although adding a tool only reads it.
    ti.lpszText = const_cast<wchar_t*>(item.hint);
    SendMessageW(tooltip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  // Long hints stay on one line, as far as the screen allows.
  SendMessageW(tooltip_.get(), TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN));
}

// Works from the table's designed numbers, not from the current pixels, so rounding does not add
// up when the window goes back and forth between monitors.
void TForm::ApplyDpi(UINT dpi, const RECT* suggested) {
  if (dpi == dpi_) return;
  dpi_ = dpi;
  font_ = MakeFont(dpi_);
  for (int i = 0; i < layout_.count; ++i) {
    const LayoutItem& item = layout_.items[i];
    HWND control = FindControl(item.id)->Handle();
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
    Place(control, item);
  }
  RECT r = WindowRectFor(dpi);
  // Only the top left corner of the suggestion is used; the size comes from the layout at the new
  // dpi.
  if (suggested) OffsetRect(&r, suggested->left - r.left, suggested->top - r.top);
  SetWindowPos(Handle(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TForm::Show() {
  HWND h = Handle();
  // Restore ends by activating the main form, so it must run before this window is brought to the
  // front.
  if (Application && IsIconic(Application->Handle())) Application->Restore();
  ShowWindow(h, IsIconic(h) ? SW_RESTORE : SW_SHOW);
  SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(h);
  if (!shownOnce_) {
    shownOnce_ = true;
    // Windows may refuse to bring the window to the foreground; the focus is then set when
    // WM_ACTIVATE arrives.
    if (GetActiveWindow() == h) RestoreFocus();
  }
}

void TForm::CloseRequested() {
  if (Application && Application->MainForm() == this)
    Application->Terminate();
  else
    Hide();
}

// Tries the control that last had the focus, if it still exists and is enabled, then the initial
// one, then the first tab stop.
void TForm::RestoreFocus() {
  HWND target = lastFocus_ && IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_) ? lastFocus_ : nullptr;
  if (!target && initialFocus_) target = initialFocus_->Handle();
  if (!target) target = GetNextDlgTabItem(Handle(), nullptr, FALSE);
  // Unlike a bare SetFocus, this message also lets the dialog code move the default button's
  // border.
  if (target) SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
}

void TForm::Hide() { ShowWindow(Handle(), SW_HIDE); }

// Goes through WM_CLOSE, so the result is the same as with the close box, CloseRequested included.
void TForm::Close() { SendMessageW(Handle(), WM_CLOSE, 0, 0); }

bool TForm::Visible() const { return IsWindowVisible(Handle()) != FALSE; }

LRESULT CALLBACK TForm::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive before this one find no object and go to DefDlgProcW.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->handle_.reset(window);
  }
  auto* self = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCDESTROY && self) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    // Windows is already destroying the window here, so handle_ gives it up rather than destroy it
    // a second time.
    self->handle_.release();
    self = nullptr;
  }
  if (!self) return DefDlgProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  bool handled = false;
  Guarded([&] {
    result = self->Handle(message, wParam, lParam);
    handled = true;
  });
  // Where the handler is left by an exception and Guarded still returns, the message is answered
  // with 0.
  return handled ? result : 0;
}

LRESULT TForm::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lParam);
      if (TControl* control = from ? FromHandle(from) : nullptr) {
        control->Command(HIWORD(wParam));
        return 0;
      }
      // IsDialogMessageW turns Escape into this command; without a control of that id no window
      // handle comes with it.
      if (!from && LOWORD(wParam) == IDCANCEL) {
        CancelRequested();
        return 0;
      }
      break;
    }
    case WM_CLOSE:
      CloseRequested();
      return 0;
    // Windows uses the low four bits of wParam itself, so they are masked off before comparing.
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
        // The focus is remembered only when it lies on a control inside this window, not on the
        // form itself or elsewhere.
        HWND focus = GetFocus();
        if (focus && IsChild(Handle(), focus)) lastFocus_ = focus;
      } else if (!HIWORD(wParam)) {
        // Not reached while the window is minimised, which the high word of wParam tells.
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

// ---------------------------------------------------------------------------------------------
// Application

TApplication::TApplication() { Application = this; }

TApplication::~TApplication() {
  // Forms go before the application window that owns theirs, since destroying an owner destroys
  // its owned windows too.
  forms_.clear();
  window_.reset();
  // A quit request the loop never took must not end the next application on this thread.
  MSG quit;
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  // Has to come before the first window is created, because the process's dpi awareness can no
  // longer be changed after that.
  BecomeDpiAware();
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  RegisterClassOnce(kApplicationClass, Proc, 0, true);
  // A zero-sized window stands for the program on the taskbar, under the application title.
  window_.reset(CreateWindowExW(0, kApplicationClass, title_.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr,
                                nullptr, Instance(), nullptr));
  if (!window_) throw tarvelle::Failure("application window");
}

// A title set before Initialize is only stored and is used when the window is created.
void TApplication::SetTitle(const std::wstring& value) {
  if (title_ == value) return;
  title_ = value;
  if (window_) SetWindowTextW(window_.get(), title_.c_str());
}

bool TApplication::IsOwnForm(HWND window) const {
  return std::any_of(forms_.begin(), forms_.end(), [&](const std::unique_ptr<TForm>& f) { return f->Handle() == window; });
}

bool TApplication::Dispatch(MSG& message) {
  // Climbs from the control that has the message to its top-level window. Messages for the thread
  // have no window and go straight to dispatching.
  HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (root && IsOwnForm(root) && IsDialogMessageW(root, &message)) return true;
  TranslateMessage(&message);
  DispatchMessageW(&message);
  return true;
}

void TApplication::Run() {
  if (!mainForm_) return;
  // Shown without a size of its own, it only carries the taskbar button.
  SetWindowPos(window_.get(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  mainForm_->Show();
  MSG message;
  while (!terminated_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // 0 means WM_QUIT and -1 an error, after which the message holds nothing to dispatch.
    if (got == 0 || got == -1) break;
    Dispatch(message);
  }
  for (auto& form : forms_) ShowWindow(form->Handle(), SW_HIDE);
}

// Handles what is queued without waiting for more. The result is false once the program is ending,
// which tells the caller to stop its work.
bool TApplication::ProcessMessages() {
  MSG message;
  while (!terminated_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The quit message has now left the queue, so this flag is what ends the loop in Run.
      terminated_ = true;
      break;
    }
    Dispatch(message);
  }
  return !terminated_;
}

void TApplication::Terminate() {
  if (terminated_) return;
  // Set before the windows are hidden, so that a second call made meanwhile returns at once.
  terminated_ = true;
  // The program ends at once: every window disappears with it.
  for (auto& form : forms_) ShowWindow(form->Handle(), SW_HIDE);
  // Wakes a loop waiting in GetMessageW. If the loop ends on the flag first, the message stays
  // queued until the destructor removes it.
  PostQuitMessage(0);
}

void TApplication::Minimize() {
  // A second call would otherwise clear the list with every form already hidden, and Restore would
  // have nothing to show.
  if (IsIconic(window_.get())) return;
  hiddenByMinimize_.clear();
  for (auto& form : forms_)
    if (form->Visible()) {
      // Only forms visible now are noted, so one the user had closed stays hidden after Restore.
      hiddenByMinimize_.push_back(form->Handle());
      ShowWindow(form->Handle(), SW_HIDE);
    }
  ShowWindow(window_.get(), SW_MINIMIZE);
}

void TApplication::Restore() {
  if (IsIconic(window_.get())) ShowWindow(window_.get(), SW_RESTORE);
  // Shows the forms without activating them; the main form alone is activated, at the end.
  for (HWND w : hiddenByMinimize_)
    if (IsWindow(w)) ShowWindow(w, SW_SHOWNA);
  hiddenByMinimize_.clear();
  if (mainForm_) SetActiveWindow(mainForm_->Handle());
}

// Only the program's own Exception type supplies the text shown. Other errors, and a null pointer,
// get the general sentence.
void TApplication::ShowException(const std::exception* error) {
  std::wstring text = L"Une erreur inattendue s'est produite.";
  if (auto* own = dynamic_cast<const Exception*>(error)) text = own->Message();
  MessageDlg(text, mtError, MsgDlgButtons(mbOK), 0);
}

LRESULT CALLBACK TApplication::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TApplication* self = Application;
  switch (message) {
    case WM_SYSCOMMAND:
      // The taskbar button restores the whole program.
      if ((wParam & 0xFFF0) == SC_RESTORE && self) {
        self->Restore();
        return 0;
      }
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_CLOSE:
      // "Close" from the taskbar button.
      if (self && self->mainForm_) self->mainForm_->Close();
      // Returning without the default handling keeps the application window alive, as
      // DefWindowProcW would destroy it.
      return 0;
    case WM_ACTIVATE:
      // Activating the taskbar button activates the main window in its place.
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(window) && self && self->mainForm_)
        PostMessageW(window, WM_APP, 0, 0);
      return 0;
    // Posted by WM_ACTIVATE so that the activation under way finishes before another window is
    // made active. A hidden main form is left alone.
    case WM_APP:
      if (self && self->mainForm_ && IsWindowVisible(self->mainForm_->Handle()))
        SetActiveWindow(self->mainForm_->Handle());
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace win
