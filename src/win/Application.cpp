#include "win/Application.h"

#include <commctrl.h>

#include <algorithm>

#include "config/Failure.h"
#include "win/Classes.h"
#include "win/Dialogs.h"
#include "win/Dpi.h"
#include "sys/Exception.h"

namespace win {

TApplication* Application = nullptr;

namespace {
const wchar_t kApplicationClass[] = L"TApplication";
}

TApplication::TApplication() { Application = this; }

TApplication::~TApplication() {
  forms_.clear();
  window_.reset();
  // A quit request the loop never took must not end the next application on this thread.
  MSG quit;
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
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

void TApplication::SetTitle(const std::wstring& value) {
  if (title_ == value) return;
  title_ = value;
  if (window_) SetWindowTextW(window_.get(), title_.c_str());
}

bool TApplication::IsOwnForm(HWND window) const {
  return std::any_of(forms_.begin(), forms_.end(), [&](const std::unique_ptr<TForm>& f) { return f->Handle() == window; });
}

bool TApplication::Dispatch(MSG& message) {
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
    if (got == 0 || got == -1) break;
    Dispatch(message);
  }
  for (auto& form : forms_) ShowWindow(form->Handle(), SW_HIDE);
}

bool TApplication::ProcessMessages() {
  MSG message;
  while (!terminated_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      terminated_ = true;
      break;
    }
    Dispatch(message);
  }
  return !terminated_;
}

void TApplication::Terminate() {
  if (terminated_) return;
  terminated_ = true;
  // The program ends at once: every window disappears with it.
  for (auto& form : forms_) ShowWindow(form->Handle(), SW_HIDE);
  PostQuitMessage(0);
}

void TApplication::Minimize() {
  if (IsIconic(window_.get())) return;
  hiddenByMinimize_.clear();
  for (auto& form : forms_)
    if (form->Visible()) {
      hiddenByMinimize_.push_back(form->Handle());
      ShowWindow(form->Handle(), SW_HIDE);
    }
  ShowWindow(window_.get(), SW_MINIMIZE);
}

void TApplication::Restore() {
  if (IsIconic(window_.get())) ShowWindow(window_.get(), SW_RESTORE);
  for (HWND w : hiddenByMinimize_)
    if (IsWindow(w)) ShowWindow(w, SW_SHOWNA);
  hiddenByMinimize_.clear();
  if (mainForm_) SetActiveWindow(mainForm_->Handle());
}

void TApplication::ShowException(const std::exception* error) {
  // The box's modal loop goes on delivering messages; a handler failing in there again must
  // not open a box inside the box.
  if (showingException_) return;
  std::wstring text = L"Une erreur inattendue s'est produite.";
  if (auto* own = dynamic_cast<const tarvelle::sys::Exception*>(error)) text = own->Message();
  showingException_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{showingException_};
  MessageDlg(text, mtError);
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
      return 0;
    case WM_ACTIVATE:
      // Activating the taskbar button activates the main window in its place.
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(window) && self && self->mainForm_)
        PostMessageW(window, WM_APP, 0, 0);
      return 0;
    case WM_APP:
      if (self && self->mainForm_ && IsWindowVisible(self->mainForm_->Handle()))
        SetActiveWindow(self->mainForm_->Handle());
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace win
