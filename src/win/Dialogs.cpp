#include "win/Dialogs.h"

#include <windows.h>

#include <vector>

#include "win/Application.h"

namespace win {
namespace {

MessageDlgPresenter& Presenter() {
  static MessageDlgPresenter presenter;
  return presenter;
}

thread_local HHOOK centreHook = nullptr;

// Centres the box on the screen as it is about to appear.
LRESULT CALLBACK CentreOnScreen(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    RECT r;
    if (GetWindowRect(box, &r)) {
      const int w = r.right - r.left, h = r.bottom - r.top;
      SetWindowPos(box, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0,
                   0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Hooks set before ours, such as accessibility tools', still see the box activate.
    HHOOK hook = centreHook;
    centreHook = nullptr;
    const LRESULT next = CallNextHookEx(hook, code, wParam, lParam);
    UnhookWindowsHookEx(hook);
    return next;
  }
  return CallNextHookEx(centreHook, code, wParam, lParam);
}

BOOL CALLBACK CollectEnabled(HWND window, LPARAM list) {
  if (IsWindowVisible(window) && IsWindowEnabled(window))
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

struct Kind {
  TMsgDlgType type;
  UINT icon;
  const wchar_t* title;
};
constexpr Kind kKinds[] = {
    {mtError, MB_ICONERROR, L"Erreur"},
    {mtInformation, MB_ICONINFORMATION, L"Information"},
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
  // A box opened from a handler while another box is open leaves the other's hook as it was.
  const HHOOK outer = centreHook;
  centreHook = SetWindowsHookExW(WH_CBT, CentreOnScreen, nullptr, GetCurrentThreadId());
  MessageBoxW(owner, text.c_str(), kind->title, MB_OK | kind->icon | MB_SETFOREGROUND);
  if (centreHook) UnhookWindowsHookEx(centreHook);
  centreHook = outer;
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
