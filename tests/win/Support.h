// Helpers for the tests that run under Wine against real windows.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "../shared/Click.h"
#include "../shared/TestFiles.h"
#include "win/Dialogs.h"
#include "win/Forms.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace testing_support {

// The program as its entry routine builds it: the application and its three windows, the
// main one shown. The windows' global names are cleared again when it goes.
class Program {
 public:
  Program();
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  win::TApplication app;
};

// Records every message a set of controls receives, as Wine's own control tests do.
class MessageLog {
 public:
  MessageLog() = default;
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;
  ~MessageLog();
  void Watch(HWND window);
  const std::vector<UINT>& Messages() const { return messages_; }
  void Clear() { messages_.clear(); }
  bool Saw(UINT message) const;

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  struct Watched {
    HWND window;
    WNDPROC original;
  };
  std::vector<Watched> watched_;
  std::vector<UINT> messages_;
};

// Has the main window's timer run `then` after each of its rule passes, for the program's life.
void AfterEachRulePass(std::function<void()> then);

// The window's text as the system holds it, which is what is drawn.
std::wstring TextOf(HWND window);

// A user's click on one of the program's controls, handled by the time it returns.
inline void Click(win::TControl& control) { test_input::Click(control.Handle()); }

// Dispatches messages until the condition holds or the time is up; returns the condition.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 5000);

// A box the program would have shown.
struct ShownBox {
  std::wstring text;
  win::TMsgDlgType type;
};

// Catches the boxes instead of showing them, for the life of the object.
class BoxRecorder {
 public:
  BoxRecorder();
  ~BoxRecorder();
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;
  std::vector<ShownBox> boxes;
  // Runs while a box is "open", before it is dismissed.
  std::function<void(const ShownBox&)> whileOpen;

 private:
  win::MessageDlgPresenter previous_;
};

// Real message boxes, seen as the user sees them: calls `onBox` each time one of this thread's
// boxes becomes active, for the life of the object.
class BoxWatch {
 public:
  struct Box {
    HWND window;
    std::wstring title;
    std::wstring text;
  };
  explicit BoxWatch(std::function<void(const Box&)> onBox);
  ~BoxWatch();
  BoxWatch(const BoxWatch&) = delete;
  BoxWatch& operator=(const BoxWatch&) = delete;
  // Whether the window is a message box.
  static bool IsBox(HWND window);

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
  std::function<void(const Box&)> onBox_;
  BoxWatch* outer_;
  HHOOK hook_ = nullptr;
};

// The folder and file helpers, shared with the end-to-end tests.
using TempDir = test_files::TempFolder;

// The drive tests/win/unix-files maps to a folder of the run's own, made the current drive for the
// life of the object: what a path from "the root of the current drive" names lands in that
// folder, not at the root of the machine the tests run on.
class RunDriveAsCurrent {
 public:
  RunDriveAsCurrent();
  ~RunDriveAsCurrent();
  RunDriveAsCurrent(const RunDriveAsCurrent&) = delete;
  RunDriveAsCurrent& operator=(const RunDriveAsCurrent&) = delete;
  // "T:", or empty when the run has no such drive.
  const std::wstring& Drive() const { return drive_; }
  // The drive's root as the folder it is, on drive Z:.
  const std::wstring& Root() const { return root_; }

 private:
  std::wstring drive_;
  std::wstring root_;
  std::wstring previous_;
};
using test_files::Exists;
using test_files::ReadBytes;
using test_files::WriteBytes;

}  // namespace testing_support
