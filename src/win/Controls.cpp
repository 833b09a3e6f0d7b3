#include "win/Controls.h"

#include <algorithm>

#include "config/Failure.h"
#include "win/Classes.h"
#include "win/Dpi.h"
#include "win/Form.h"
#include "win/Pictures.h"

namespace win {
namespace {

struct KindClass {
  Kind kind;
  const wchar_t* name;
  WNDPROC ownProc;      // the layer's own class, registered on first use; nullptr for the system's
  DWORD style;
  DWORD exStyle;
  DWORD firstInParent;  // added to the first control of its kind in each container
};

// clang-format off
const KindClass kKindClasses[] = {
  {Kind::Button,      L"BUTTON", nullptr,       WS_TABSTOP | BS_PUSHBUTTON,    0,                   0},
  // The first option of each container starts its group, so arrow keys stay inside it.
  {Kind::RadioButton, L"BUTTON", nullptr,       BS_AUTORADIOBUTTON,            0,                   WS_GROUP},
  {Kind::Edit,        L"EDIT",   nullptr,       WS_TABSTOP | ES_AUTOHSCROLL,   WS_EX_CLIENTEDGE,    0},
  {Kind::Label,       L"STATIC", nullptr,       SS_NOPREFIX,                   0,                   0},
  {Kind::Panel,       L"TPanel", TPanel::Proc,  WS_CLIPSIBLINGS,               WS_EX_CONTROLPARENT, 0},
  {Kind::Image,       L"TImage", TImage::Proc,  0,                             0,                   0},
};

struct FlagStyle {
  Kind kind;
  unsigned mask, value;
  DWORD style;
};
// Styles that follow an item's flags: each is added where (flags & mask) == value.
const FlagStyle kFlagStyles[] = {
  {Kind::RadioButton, Selected,           Selected, WS_TABSTOP},  // Tab enters a group at its selected option
  {Kind::Label,       Centred,            Centred,  SS_CENTER},
  {Kind::Label,       Centred | WordWrap, 0,        SS_LEFTNOWORDWRAP},  // else SS_LEFT, which is 0
};
// clang-format on

const KindClass& ClassOf(Kind kind) {
  for (const KindClass& c : kKindClasses)
    if (c.kind == kind) return c;
  throw tarvelle::Failure("control kind without a class");
}

void SetStyleBit(HWND window, LONG_PTR bit, bool on) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  const LONG_PTR wanted = on ? (style | bit) : (style & ~bit);
  if (wanted != style) SetWindowLongPtrW(window, GWL_STYLE, wanted);
}

}  // namespace

ControlClass ControlClassFor(const FormLayout& layout, int index) {
  static const bool registered = [] {
    for (const KindClass& c : kKindClasses)
      if (c.ownProc) RegisterClassOnce(c.name, c.ownProc, 0, false);
    return true;
  }();
  (void)registered;
  const LayoutItem& item = layout.items[index];
  const KindClass& kind = ClassOf(item.kind);
  DWORD style = WS_CHILD | WS_VISIBLE | kind.style;
  for (const FlagStyle& f : kFlagStyles)
    if (f.kind == item.kind && (item.flags & f.mask) == f.value) style |= f.style;
  const bool first = std::none_of(layout.items, layout.items + index, [&](const LayoutItem& o) {
    return o.kind == item.kind && o.parent == item.parent;
  });
  if (first) style |= kind.firstInParent;
  return ControlClass{kind.name, style, kind.exStyle};
}

TControl::TControl(TForm& owner, int id) : owner_(owner), id_(id) { owner.Register(this); }

bool TControl::Enabled() const { return IsWindowEnabled(handle_) != FALSE; }

void TControl::SetEnabled(bool value) {
  if (Enabled() == value) return;
  EnableWindow(handle_, value ? TRUE : FALSE);
}

void TControl::SetCaption(const std::wstring& value) {
  if (caption_ == value) return;
  caption_ = value;
  SetWindowTextW(handle_, caption_.c_str());
}

void TControl::Attach(HWND handle, TControl* parent, const LayoutItem& item) {
  handle_ = handle;
  parent_ = parent;
  caption_ = item.text ? item.text : L"";
}

void TControl::Command(int code) {
  if (code == BN_CLICKED && OnClick) OnClick(this);
}

void TButton::Click() { SendMessageW(Handle(), BM_CLICK, 0, 0); }

void TRadioButton::Attach(HWND handle, TControl* parent, const LayoutItem& item) {
  TControl::Attach(handle, parent, item);
  checked_ = (item.flags & Selected) != 0;
  if (checked_) SendMessageW(handle, BM_SETCHECK, BST_CHECKED, 0);
}

std::vector<TRadioButton*> TRadioButton::Siblings() const {
  std::vector<TRadioButton*> result;
  for (TControl* c : Owner().ControlsIn(Parent())) {
    auto* radio = dynamic_cast<TRadioButton*>(c);
    if (radio && radio != this) result.push_back(radio);
  }
  return result;
}

void TRadioButton::Store(bool value) {
  SendMessageW(Handle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
  checked_ = value;
  // Tab enters a group at its selected option only.
  SetStyleBit(Handle(), WS_TABSTOP, value);
}

void TRadioButton::SetChecked(bool value) {
  if (checked_ == value) return;
  Store(value);
  if (!value) return;
  for (TRadioButton* sibling : Siblings())
    if (sibling->checked_) sibling->Store(false);
}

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
  TControl::Command(code);
}

void TEdit::Attach(HWND handle, TControl* parent, const LayoutItem& item) {
  TControl::Attach(handle, parent, item);
  SendMessageW(handle, EM_SETLIMITTEXT, 0, 0);  // no 30 000 character cap
}

std::wstring TEdit::Text() const {
  const int length = GetWindowTextLengthW(Handle());
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(Handle(), &text[0], length + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

void TEdit::SetText(const std::wstring& value) {
  if (Text() == value) return;
  SetWindowTextW(Handle(), value.c_str());
}

// Containers pass their children's notifications on to the window that owns the handlers.
LRESULT CALLBACK TPanel::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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

void TImage::Attach(HWND handle, TControl* parent, const LayoutItem& item) {
  TControl::Attach(handle, parent, item);
  centred_ = (item.flags & Centred) != 0;
  picture_ = item.picture;
  bitmap_.reset(static_cast<HBITMAP>(
      LoadImageW(Instance(), MAKEINTRESOURCEW(item.picture), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  BITMAP info{};
  if (bitmap_ && GetObjectW(bitmap_.get(), sizeof info, &info)) size_ = SIZE{info.bmWidth, info.bmHeight};
  // Attached before its window is first shown, so the first paint already has the picture.
  SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TImage::~TImage() {
  if (Handle()) SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);
}

void TImage::Paint(HDC dc) {
  if (!bitmap_) return;
  // At the scale its window is laid out at, which is its dpi unless the window had to shrink.
  const UINT scale = Owner().LayoutScale();
  const int w = Scale(size_.cx, scale), h = Scale(size_.cy, scale);
  RECT box{};
  GetClientRect(Handle(), &box);
  const int x = centred_ ? (box.right - w) / 2 : 0;
  const int y = centred_ ? (box.bottom - h) / 2 : 0;
  UniqueDC source(CreateCompatibleDC(dc));
  if (!source) return;
  if (w != size_.cx || h != size_.cy) {
    if (scaledAt_ != scale) scaled_ = PictureAt(picture_, bitmap_.get(), scale), scaledAt_ = scale;
    if (scaled_) {
      SelectedObject selected(source.get(), scaled_.get());
      BitBlt(dc, x, y, w, h, source.get(), 0, 0, SRCCOPY);
      return;
    }
  }
  SelectedObject selected(source.get(), bitmap_.get());
  if (w == size_.cx && h == size_.cy) {
    BitBlt(dc, x, y, w, h, source.get(), 0, 0, SRCCOPY);
  } else {
    // Only when the picture for this scale could not be made, with memory short.
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, x, y, w, h, source.get(), 0, 0, size_.cx, size_.cy, SRCCOPY);
  }
}

LRESULT CALLBACK TImage::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PaintDC paint(window);
    if (auto* self = reinterpret_cast<TImage*>(GetWindowLongPtrW(window, GWLP_USERDATA))) self->Paint(paint.get());
    return 0;
  }
  // Drawn into another's device context, for PrintWindow and those that picture windows.
  if (message == WM_PRINTCLIENT) {
    if (auto* self = reinterpret_cast<TImage*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
      self->Paint(reinterpret_cast<HDC>(wParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace win
