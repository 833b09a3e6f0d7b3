#include "win/Dialogs.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "win/Application.h"
#include "win/Classes.h"
#include "win/Dpi.h"
#include "win/Fonts.h"
#include "win/Gdi.h"
#include "sys/Lookup.h"

// The box is the program's own dialog rather than the system's MessageBoxW, which lays its text
// out in its own font and, under Wine above 96 dpi, cuts words off. It keeps what the system's
// box gives: the dialog class and the text's control id (0xFFFF), which screen readers know, the
// kind's icon and sound, one "OK" that Enter and Escape press, and Ctrl+C.
namespace win {
namespace {

MessageDlgPresenter& Presenter() {
  static MessageDlgPresenter presenter;
  return presenter;
}

BOOL CALLBACK CollectEnabled(HWND window, LPARAM list) {
  if (IsWindowVisible(window) && IsWindowEnabled(window))
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

struct Kind {
  TMsgDlgType type;
  UINT sound;
  WORD icon;  // IDI_ERROR, IDI_INFORMATION
  const wchar_t* title;
};
constexpr Kind kKinds[] = {
    {mtError, MB_ICONERROR, 32513, L"Erreur"},
    {mtInformation, MB_ICONINFORMATION, 32516, L"Information"},
};

constexpr int kTextId = 0xFFFF, kIconId = 20;

// The box's measures at 96 dpi, those of the system's box.
constexpr int kMargin = 11, kIconSize = 32, kIconGap = 10, kButtonWidth = 75, kButtonHeight = 23;
// The text wraps at this width, or at 5/8 of the work area where that is narrower.
constexpr int kWrapWidth = 330;
// How a static control without SS_EDITCONTROL lays out its text.
constexpr UINT kTextFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFOREGROUND;

struct Box {
  const std::wstring& text;
  const Kind& kind;
  UINT dpi = 0;
  UniqueFont font;
  UniqueIcon icon;
};

UniqueIcon LoadKindIcon(WORD id, int size) {
  using Fn = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
  static const Fn scaleDown = tarvelle::sys::Lookup<Fn>(L"comctl32.dll", "LoadIconWithScaleDown");
  HICON icon = nullptr;
  if (scaleDown && SUCCEEDED(scaleDown(nullptr, MAKEINTRESOURCEW(id), size, size, &icon)) && icon)
    return UniqueIcon(icon);
  return UniqueIcon(static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0)));
}

void Place(HWND control, const RECT& r) {
  SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT WorkAreaOf(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  return monitor.rcWork;
}

// The box's lengths at a scale, in dots per inch as a dpi is, with the font made for it.
struct BoxPlan {
  UniqueFont font;
  int margin = 0, iconSize = 0, gap = 0, buttonWidth = 0, buttonHeight = 0;
  SIZE text{}, client{}, frame{};
};

BoxPlan PlanBox(HWND dialog, const Box& box, UINT dpi, UINT scale, const RECT& work) {
  BoxPlan p;
  p.font = MakeWindowFont(scale);
  p.margin = Scale(kMargin, scale), p.iconSize = Scale(kIconSize, scale), p.gap = Scale(kIconGap, scale);
  const int wrap = std::min(Scale(kWrapWidth, scale),
                            static_cast<int>((work.right - work.left) * 5 / 8) - 2 * p.margin - p.iconSize - p.gap);
  RECT text{0, 0, std::max(wrap, 1), 0};
  {
    // Measured in the face the system gave, in the font as selected.
    WindowDC screen;
    SelectedObject measuring(screen.get(), p.font.get());
    RECT line{0, 0, 0, 0};
    DrawTextW(screen.get(), box.text.c_str(), -1, &line, kTextFormat | DT_SINGLELINE | DT_CALCRECT);
    if (line.right < text.right) text.right = line.right;
    DrawTextW(screen.get(), box.text.c_str(), -1, &text, kTextFormat | DT_CALCRECT);
  }
  p.text = SIZE{text.right, text.bottom};
  const int content = std::max<int>(p.iconSize, p.text.cy);
  p.buttonWidth = Scale(kButtonWidth, scale), p.buttonHeight = Scale(kButtonHeight, scale);
  p.client = SIZE{std::max<LONG>(p.margin + p.iconSize + p.gap + p.text.cx + p.margin, p.buttonWidth + 2 * p.margin),
                  p.margin + content + p.margin + p.buttonHeight + p.margin};
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE));
  const RECT frame = AdjustForDpi(RECT{0, 0, p.client.cx, p.client.cy}, kStyle, exStyle, dpi);
  p.frame = SIZE{frame.right - frame.left, frame.bottom - frame.top};
  return p;
}

// Makes the font and icon for the dpi and lays the box out around its text, at the largest
// scale from the dpi down at which it fits the work area. Centred on the screen, or with its top
// left at `at`.
void LayOut(HWND dialog, Box& box, UINT dpi, const POINT* at) {
  box.dpi = dpi;
  const RECT work = at ? WorkAreaNear(RECT{at->x, at->y, at->x + 1, at->y + 1}) : WorkAreaOf(dialog);
  BoxPlan p = LargestThatFits(dpi, work, [&](UINT scale) { return PlanBox(dialog, box, dpi, scale, work); });
  const int content = std::max<int>(p.iconSize, p.text.cy);
  const int buttonTop = p.margin + content + p.margin;

  HWND iconControl = GetDlgItem(dialog, kIconId), textControl = GetDlgItem(dialog, kTextId);
  HWND button = GetDlgItem(dialog, IDOK);
  for (HWND control : {textControl, button}) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(p.font.get()), FALSE);
  UniqueIcon icon = LoadKindIcon(box.kind.icon, p.iconSize);
  SendMessageW(iconControl, STM_SETICON, reinterpret_cast<WPARAM>(icon.get()), 0);
  // Only now that the controls hold the new ones may the old font and icon go.
  box.font = std::move(p.font);
  box.icon = std::move(icon);

  const int iconTop = p.margin + (content - p.iconSize) / 2;
  Place(iconControl, RECT{p.margin, iconTop, p.margin + p.iconSize, iconTop + p.iconSize});
  const int textLeft = p.margin + p.iconSize + p.gap, textTop = p.margin + (content - p.text.cy) / 2;
  Place(textControl, RECT{textLeft, textTop, textLeft + p.text.cx, textTop + p.text.cy});
  const int buttonLeft = (p.client.cx - p.buttonWidth) / 2;
  Place(button, RECT{buttonLeft, buttonTop, buttonLeft + p.buttonWidth, buttonTop + p.buttonHeight});

  const LONG w = p.frame.cx, h = p.frame.cy;
  const POINT topLeft = at ? *at
                           : POINT{(GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2};
  Place(dialog, MovedInside(RECT{topLeft.x, topLeft.y, topLeft.x + w, topLeft.y + h}, work));
  InvalidateRect(dialog, nullptr, TRUE);
}

// What the system's box puts on the clipboard for Ctrl+C.
std::wstring ClipboardText(const Box& box) {
  const std::wstring rule = L"---------------------------\r\n";
  return rule + box.kind.title + L"\r\n" + rule + box.text + L"\r\n" + rule + L"OK   \r\n" + rule;
}

void Copy(HWND dialog, const std::wstring& text) {
  if (!OpenClipboard(dialog)) return;
  EmptyClipboard();
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* to = GlobalLock(memory)) {
      CopyMemory(to, text.c_str(), bytes);
      GlobalUnlock(memory);
      if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);  // else the clipboard owns it
    } else {
      GlobalFree(memory);
    }
  }
  CloseClipboard();
}

// Ctrl+C reaches the button, which has the focus; the box answers it.
LRESULT CALLBACK ButtonKeys(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (message == WM_KEYDOWN && (wParam == 'C' || wParam == VK_INSERT) && GetKeyState(VK_CONTROL) < 0) {
    SendMessageW(GetParent(button), WM_COPY, 0, 0);
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(button, ButtonKeys, 0);
  return DefSubclassProc(button, message, wParam, lParam);
}

HWND MakeControl(HWND dialog, const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
  return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, dialog,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
}

// The box lays itself out again at each dpi; Windows' own re-scaling of dialogs would undo that.
void KeepWindowsScalingOff(HWND dialog) {
  using Fn = BOOL(WINAPI*)(HWND, int, int);
  static const Fn setBehaviour = tarvelle::sys::Lookup<Fn>(L"user32.dll", "SetDialogDpiChangeBehavior");
  constexpr int kDisableAll = 0x0001;  // DDC_DISABLE_ALL
  if (setBehaviour) setBehaviour(dialog, kDisableAll, kDisableAll);
}

void Create(HWND dialog, Box& box) {
  KeepWindowsScalingOff(dialog);
  SetWindowTextW(dialog, box.kind.title);
  MakeControl(dialog, L"Static", nullptr, SS_ICON | SS_REALSIZECONTROL, kIconId);
  MakeControl(dialog, L"Static", box.text.c_str(), SS_LEFT | SS_NOPREFIX, kTextId);
  HWND ok = MakeControl(dialog, L"Button", L"OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK);
  SetWindowSubclass(ok, ButtonKeys, 0, 0);
  SendMessageW(dialog, DM_SETDEFID, IDOK, 0);
  LayOut(dialog, box, DpiForWindow(dialog), nullptr);
  SetFocus(ok);
  MessageBeep(box.kind.sound);
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
  auto* box = reinterpret_cast<Box*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!box) return FALSE;
  INT_PTR result = FALSE;
  Guarded([&] {
    switch (message) {
      case WM_INITDIALOG:
        Create(dialog, *box);
        result = FALSE;  // the focus is set
        break;
      case WM_COMMAND:
        // OK, Enter, Escape and the close box alike.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
          EndDialog(dialog, IDOK);
          result = TRUE;
        }
        break;
      case WM_COPY:
        Copy(dialog, ClipboardText(*box));
        result = TRUE;
        break;
      case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        const POINT at{suggested->left, suggested->top};
        LayOut(dialog, *box, HIWORD(wParam), &at);
        result = TRUE;
        break;
      }
      default:
        break;
    }
  });
  return result;
}

// An empty dialog, filled in at WM_INITDIALOG: menu, class and title follow as empty words.
struct alignas(4) EmptyTemplate {
  DLGTEMPLATE dialog;
  WORD menu, windowClass, title;
};

void ShowBox(const std::wstring& text, TMsgDlgType type) {
  HWND owner = nullptr;
  if (Application && Application->MainForm()) owner = Application->MainForm()->Handle();
  // Like the program's own modal windows, the box holds every window of the program, not
  // only the main one.
  std::vector<HWND> disabled;
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&disabled));
  for (HWND w : disabled)
    if (w != owner) EnableWindow(w, FALSE);
  const Kind* kind = &kKinds[0];
  for (const Kind& k : kKinds)
    if (k.type == type) kind = &k;
  Box box{text, *kind, 0, nullptr, nullptr};
  const EmptyTemplate made{{kStyle, WS_EX_DLGMODALFRAME, 0, 0, 0, 0, 0}, 0, 0, 0};
  DialogBoxIndirectParamW(Instance(), &made.dialog, owner, BoxProc, reinterpret_cast<LPARAM>(&box));
  for (HWND w : disabled)
    if (w != owner && IsWindow(w)) EnableWindow(w, TRUE);
}

}  // namespace

void MessageDlg(const std::wstring& Msg, TMsgDlgType DlgType) {
  if (Presenter())
    Presenter()(Msg, DlgType);
  else
    ShowBox(Msg, DlgType);
}

MessageDlgPresenter SetMessageDlgPresenter(MessageDlgPresenter presenter) {
  MessageDlgPresenter previous = std::move(Presenter());
  Presenter() = std::move(presenter);
  return previous;
}

}  // namespace win
