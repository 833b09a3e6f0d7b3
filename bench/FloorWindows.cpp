// The floor Tarvelle's start-up is measured against: the windows the program must have, made
// at start in the same order by direct CreateWindowExW calls, so that what is left over in
// Tarvelle is the cost of its layer. They are the zero-sized application window that stands for
// the program on the taskbar and owns the others; the timer's message-only window with the 1 ms
// timer; the three windows with the same controls (read from the same layout tables), one font
// and the two bitmaps; and the main window's tooltip control with the same hints.
#include <windows.h>
#include <commctrl.h>

#include "layout/Unit1.h"
#include "layout/Unit2.h"
#include "layout/Unit3.h"
#include "version.h"

namespace {

using win::FormLayout;
using win::Kind;
using win::LayoutItem;

HINSTANCE instance;
UINT dpi = 96;
HFONT font;

// MulDiv rounds to the nearest whole pixel: at 120 dpi a width of 345 gives 431.25, so 431. It
// reads the global dpi, which wWinMain must set before the first call.
int Scaled(int v) { return MulDiv(v, static_cast<int>(dpi), 96); }

// Four of the five classes share this procedure. WM_CLOSE only posts the quit message and destroys
// nothing, so closing any of these windows ends the loop and the process.
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      return 0;
    case WM_CLOSE:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// Option containers hand their buttons' notifications to the window.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A button sends WM_COMMAND to its immediate parent, which for a radio button is the panel, so
  // without this step the frame would not hear of the click.
  if (message == WM_COMMAND) return SendMessageW(GetParent(window), message, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

void Register(const wchar_t* name, WNDPROC proc, HICON icon) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour passed as a brush needs the added 1, so that colour index 0 is not taken for a
  // null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

HWND MakeToolTip(HWND owner) {
  return CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance, nullptr);
}

// Builds one window from its table and returns it still hidden: the frame lacks WS_VISIBLE, so its
// visible children appear only once the caller shows it.
HWND Make(const wchar_t* className, const FormLayout& layout, bool dialogFrame, HWND owner, bool hints = false) {
  const DWORD style = (dialogFrame ? WS_POPUP : WS_OVERLAPPED | WS_MINIMIZEBOX) | WS_CAPTION | WS_SYSMENU;
  const DWORD exStyle = WS_EX_CONTROLPARENT | (dialogFrame ? WS_EX_DLGMODALFRAME : 0);
  // The layout gives the client size. The adjusted rectangle starts at negative coordinates, so
  // the outer size is the difference of its edges: with borders of 3, a client width of 362 runs
  // from -3 to 365, giving 368.
  RECT r{0, 0, Scaled(layout.clientWidth), Scaled(layout.clientHeight)};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int x = layout.centred ? (GetSystemMetrics(SM_CXSCREEN) - w) / 2 : Scaled(layout.left);
  const int y = layout.centred ? (GetSystemMetrics(SM_CYSCREEN) - h) / 2 : Scaled(layout.top);
  HWND frame = CreateWindowExW(exStyle, className, layout.caption, style, x, y, w, h, owner, nullptr, instance,
                               nullptr);
  // Handles by item index, used below to find parents and attach hints. A layout may therefore
  // hold at most 64 items; the main window has 22.
  HWND made[64] = {};
  for (int i = 0; i < layout.count; ++i) {
    const LayoutItem& item = layout.items[i];
    const wchar_t* cls = L"BUTTON";
    DWORD controlStyle = WS_CHILD | WS_VISIBLE, controlEx = 0;
    switch (item.kind) {
      case Kind::Button: controlStyle |= WS_TABSTOP | BS_PUSHBUTTON; break;
      // Automatic radio buttons clear the others in their group under the same parent, which is
      // why each set of choices has its own panel.
      case Kind::RadioButton: controlStyle |= BS_AUTORADIOBUTTON; break;
      case Kind::Edit:
        cls = L"EDIT";
        controlStyle |= WS_TABSTOP | ES_AUTOHSCROLL;
        controlEx = WS_EX_CLIENTEDGE;
        break;
      case Kind::Label: cls = L"STATIC"; controlStyle |= SS_NOPREFIX | SS_CENTER; break;
      case Kind::Panel: cls = L"FloorPanel"; controlEx = WS_EX_CONTROLPARENT; break;
      case Kind::Image: cls = L"STATIC"; controlStyle |= SS_BITMAP | SS_CENTERIMAGE; break;
    }
    HWND parent = frame;
    // Only earlier items are searched, so a container must precede its contents in the table.
    // IDC_RBTN16BIT, at index 12, finds IDC_PANELVERS at 11; a parent of 0 matches no item and
    // leaves the frame.
    for (int j = 0; j < i; ++j)
      if (layout.items[j].id == item.parent) parent = made[j];
    const win::Bounds& b = item.bounds;
    made[i] = CreateWindowExW(controlEx, cls, item.text ? item.text : L"", controlStyle, Scaled(b.left),
                              Scaled(b.top), Scaled(b.width), Scaled(b.height), parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, nullptr);
    SendMessageW(made[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (item.picture)
      SendMessageW(made[i], STM_SETIMAGE, IMAGE_BITMAP,
                   reinterpret_cast<LPARAM>(LoadImageW(instance, MAKEINTRESOURCEW(item.picture), IMAGE_BITMAP, 0, 0,
                                                       LR_CREATEDIBSECTION)));
    if (item.flags & win::Selected) SendMessageW(made[i], BM_SETCHECK, BST_CHECKED, 0);
  }
  if (!hints) return frame;
  HWND tooltip = MakeToolTip(frame);
  for (int i = 0; i < layout.count; ++i) {
    if (!layout.items[i].hint) continue;
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    // The first flag makes uId a control's handle rather than a number. The second lets the
    // tooltip watch that control's mouse messages itself, so the message loop need not relay them.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = frame;
    ti.uId = reinterpret_cast<UINT_PTR>(made[i]);
    ti.lpszText = const_cast<wchar_t*>(layout.items[i].hint);
    SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  return frame;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE self, HINSTANCE, PWSTR, int) {
  instance = self;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  HDC screen = GetDC(nullptr);
  dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  LOGFONTW lf{};
  // A negative height asks for the character height without internal leading: -11 at 96 dpi, and
  // -14 at 120 dpi, where 13.75 rounds up.
  lf.lfHeight = -Scaled(11);
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
  font = CreateFontIndirectW(&lf);
  const HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_MAIN));
  // All five classes come before the first window, since Make creates FloorPanel children as well
  // as the frames.
  Register(L"FloorApplication", FrameProc, icon);
  Register(L"FloorTimer", FrameProc, nullptr);
  Register(L"FloorMain", FrameProc, icon);
  Register(L"FloorDialog", FrameProc, nullptr);
  Register(L"FloorPanel", PanelProc, nullptr);

  HWND application = CreateWindowExW(0, L"FloorApplication", L"Tarvelle " TARVELLE_VERSION_W,
                                     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, GetSystemMetrics(SM_CXSCREEN) / 2,
                                     GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr, instance, nullptr);
  HWND timer = CreateWindowExW(0, L"FloorTimer", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  HWND main = Make(L"FloorMain", layout::kMainWindow, false, application, true);
  Make(L"FloorDialog", layout::kHelpWindow, true, application);
  Make(L"FloorDialog", layout::kAboutWindow, true, application);
  SetTimer(timer, 1, 1, nullptr);
  // SWP_NOSIZE is left out on purpose of the call's effect: the zero width and height are applied
  // again as the window is shown.
  SetWindowPos(application, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Bench.cpp takes the moment FloorMain becomes visible as the end of start-up, so the work above
  // is inside the measured time.
  ShowWindow(main, SW_SHOW);
  SetFocus(GetDlgItem(main, layout::IDC_BTNCONF));

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Handles Tab, arrows and accelerators for the main window. A message it has processed must
    // not be dispatched again; the timer's messages belong to another window and go on to
    // FrameProc.
    if (IsDialogMessageW(main, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
