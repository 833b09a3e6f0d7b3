#include "Support.h"

#include <algorithm>
#include <stdexcept>

namespace testing_support {
namespace {
MessageLog* activeLog = nullptr;
}

Program::Program() {
  app.Initialize();
  app.SetTitle(L"Tarvelle 1.1");
  app.CreateForm(FormPrincipal);
  app.CreateForm(FormAide);
  app.CreateForm(FormAbout);
  FormPrincipal->Show();
}

Program::~Program() {
  FormPrincipal = nullptr;
  FormAide = nullptr;
  FormAbout = nullptr;
  IniFile.reset();
}

MessageLog::~MessageLog() {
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
    if (!condition()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

BoxRecorder::BoxRecorder() {
  previous_ = win::SetMessageDlgPresenter(
      [this](const std::wstring& text, win::TMsgDlgType type, win::TMsgDlgButtons buttons, int help) {
        boxes.push_back({text, type, buttons, help});
        if (whileOpen) whileOpen(boxes.back());
        return static_cast<int>(win::mrOk);
      });
}

BoxRecorder::~BoxRecorder() { win::SetMessageDlgPresenter(std::move(previous_)); }

TempDir::TempDir() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = std::wstring(base) + L"tarvelle-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter);
    if (CreateDirectoryW(path_.c_str(), nullptr)) return;
  }
  throw std::runtime_error("no temporary folder");
}

std::vector<std::wstring> TempDir::Entries() const {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  win::UniqueFind find(FindFirstFileW((path_ + L"\\*").c_str(), &data));
  if (!find) return names;
  do {
    std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find.get(), &data));
  std::sort(names.begin(), names.end());
  return names;
}

static void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  win::UniqueFind find(FindFirstFileW((path + L"\\*").c_str(), &data));
  if (find) {
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring full = path + L"\\" + name;
      SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(full);
      else
        DeleteFileW(full.c_str());
    } while (FindNextFileW(find.get(), &data));
  }
  RemoveDirectoryW(path.c_str());
}

TempDir::~TempDir() { RemoveTree(path_); }

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadBytes(const std::wstring& path) {
  win::UniqueFile f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) throw std::runtime_error("cannot read test file");
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(f.get(), buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
  return bytes;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  win::UniqueFile f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!f) throw std::runtime_error("cannot write test file");
  DWORD put = 0;
  WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
}

}  // namespace testing_support
