/*
 * Puts hooks between the tests and the running program, and pumps its messages while a test waits.
 * Window procedures, CBT hooks and dialog presenters are process or thread state, so the helper
 * objects here install themselves when constructed or first used and put the earlier state back
 * when destroyed. The static callbacks carry no object pointer and find their owner through the
 * two variables below.
 */
#include "Support.h"

#include <algorithm>

#include "Program.h"

namespace testing_support {
namespace {
MessageLog* activeLog = nullptr;
thread_local BoxWatch* activeWatch = nullptr;
}  // namespace

std::wstring TextOf(HWND window) {
  // The reported length leaves out the terminator, so a text of 5 characters needs a buffer of 6,
  // then shrinks to the 5 copied.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(std::max(GetWindowTextW(window, &text[0], static_cast<int>(text.size())), 0)));
  return text;
}

Program::Program() {
  StartProgram(app);
  FormPrincipal->Show();
}

Program::~Program() {
  // This body runs before the member `app` is destroyed, so the globals are already null by then.
  FormPrincipal = nullptr;
  FormAide = nullptr;
  FormAbout = nullptr;
}

MessageLog::~MessageLog() {
  // A control may have been destroyed before the log; only live windows get their procedure back.
  for (const Watched& w : watched_)
    if (IsWindow(w.window)) SetWindowLongPtrW(w.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(w.original));
  if (activeLog == this) activeLog = nullptr;
}

void MessageLog::Watch(HWND window) {
  activeLog = this;
  auto original = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MessageLog::Proc)));
  watched_.push_back({window, original});
}

bool MessageLog::Saw(UINT message) const {
  return std::find(messages_.begin(), messages_.end(), message) != messages_.end();
}

LRESULT CALLBACK MessageLog::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageLog* log = activeLog;
  WNDPROC original = nullptr;
  if (log) {
    for (const Watched& w : log->watched_)
      if (w.window == window) original = w.original;
    // Recorded before it is forwarded, so messages sent while handling this one come after it in
    // the list.
    log->messages_.push_back(message);
  }
  return original ? CallWindowProcW(original, window, message, wParam, lParam)
                  : DefWindowProcW(window, message, wParam, lParam);
}

void AfterEachRulePass(std::function<void()> then) {
  auto pass = FormPrincipal->Timer1.OnTimer;
  FormPrincipal->Timer1.OnTimer = [pass, then](win::TObject* sender) {
    pass(sender);
    then();
  };
}

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    // Unsigned subtraction survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (GetTickCount() - start > timeoutMs) return false;
    if (win::Application) {
      win::Application->ProcessMessages();
    } else {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
    }
    // Sleeps until input arrives, but 20 ms at most, so a condition that changes without a message
    // is still noticed.
    if (!condition()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

BoxRecorder::BoxRecorder() {
  previous_ = win::SetMessageDlgPresenter([this](const std::wstring& text, win::TMsgDlgType type) {
    boxes.push_back({text, type});
    if (whileOpen) whileOpen(boxes.back());
  });
}

BoxRecorder::~BoxRecorder() { win::SetMessageDlgPresenter(std::move(previous_)); }

// One hook for the thread; a watch made while another is in place takes the boxes over until it goes.
BoxWatch::BoxWatch(std::function<void(const Box&)> onBox) : onBox_(std::move(onBox)), outer_(activeWatch) {
  activeWatch = this;
  // Only the outermost watch owns the hook, so nested watches must be destroyed innermost first.
  if (!outer_) hook_ = SetWindowsHookExW(WH_CBT, &BoxWatch::Hook, nullptr, GetCurrentThreadId());
}

BoxWatch::~BoxWatch() {
  if (hook_) UnhookWindowsHookEx(hook_);
  activeWatch = outer_;
}

bool BoxWatch::IsBox(HWND window) {
  wchar_t name[16] = L"";
  return GetClassNameW(window, name, 16) && std::wstring(name) == L"#32770";
}

LRESULT CALLBACK BoxWatch::Hook(int code, WPARAM wParam, LPARAM lParam) {
  HWND window = reinterpret_cast<HWND>(wParam);
  if (code == HCBT_ACTIVATE && activeWatch && IsBox(window))
    activeWatch->onBox_(Box{window, TextOf(window), TextOf(GetDlgItem(window, 0xFFFF))});
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

RunDriveAsCurrent::RunDriveAsCurrent() {
  const std::wstring made = test_files::MadeForTheRun(L"TARVELLE_UNIX_FILES", L"drive.made");
  if (made.empty()) return;
  const std::string letter = ReadBytes(made + L"\\drive.made").substr(0, 1);
  if (letter.empty()) return;
  // With no buffer the call counts the terminator, and the second call does not: 5, then 4, for
  // `C:\t`.
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  previous_.resize(length);
  previous_.resize(GetCurrentDirectoryW(length, &previous_[0]));
  const std::wstring drive{static_cast<wchar_t>(letter[0]), L':'};
  if (!SetCurrentDirectoryW((drive + L"\\").c_str())) return;
  // Set only once the switch succeeded, since the destructor takes a non-empty drive as the sign
  // to restore the old directory.
  drive_ = drive;
  root_ = made + L"\\drive";
}

RunDriveAsCurrent::~RunDriveAsCurrent() {
  if (!drive_.empty()) SetCurrentDirectoryW(previous_.c_str());
}

}  // namespace testing_support
