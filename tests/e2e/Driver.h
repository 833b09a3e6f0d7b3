// Works the real program from outside: starts it, finds its windows by class and its controls
// by id, and acts on them with messages and key presses, as a person at the keyboard would.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../shared/Click.h"
#include "../shared/LayoutCheck.h"
#include "../shared/TestFiles.h"
#include "sys/Handles.h"

namespace e2e {

// Long enough for a loaded Wine; conditions normally hold within a few steps.
constexpr DWORD kPatience = 10000;

// Polls the condition every 20 ms; false when it still does not hold after the timeout.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kPatience);

// The layer's owners: processes and threads (null for none), and files (INVALID_HANDLE_VALUE).
using tarvelle::sys::UniqueFile;
using tarvelle::sys::UniqueHandle;

// A Unix path as the build system gives it, as Windows programs under Wine reach it: through drive Z:.
std::wstring WindowsPath(const char* path);

// A program started as a child process, for the tests and the bench alike. The destructor
// kills it if it is still alive, so that no run leaves a window behind for the next one.
class Child {
 public:
  // Starts it with the arguments, in the given folder or in the caller's own when none is given.
  explicit Child(const std::wstring& path, const std::wstring& arguments = std::wstring(),
                 const std::wstring& workingFolder = std::wstring());
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  HANDLE Process() const { return process_.get(); }
  DWORD ThreadId() const { return threadId_; }
  // Top-level windows of the program's thread with this class, hidden ones included.
  std::vector<HWND> Windows(const wchar_t* className) const;
  // The first visible one, or nullptr.
  HWND Visible(const wchar_t* className) const;
  // Waits for one to be visible, looking every millisecond: the bench times this wait.
  HWND WaitVisible(const wchar_t* className, double timeoutSeconds = 30) const;
  bool Running() const;
  bool WaitForExit(DWORD timeoutMs = kPatience) const;
  // The exit code once it has ended.
  DWORD ExitCode() const;

 protected:
  void Kill();

 private:
  UniqueHandle process_;
  UniqueHandle thread_;
  DWORD threadId_ = 0;
};

// One run of Tarvelle.exe, once its main window is up and ready for input.
class Program : public Child {
 public:
  // Starts the program and waits until its main window is in front, ready for input. It
  // works in the given folder, or in the driver's own when none is given.
  explicit Program(const std::wstring& workingFolder = std::wstring());

  // The single window of that class; nullptr unless there is exactly one.
  HWND Window(const wchar_t* className) const;
  HWND Main() const { return Window(L"TFormPrincipal"); }
  // The visible message box, or nullptr.
  HWND Box() const { return Visible(L"#32770"); }
  // Waits for a message box to appear; nullptr after the timeout.
  HWND WaitForBox() const;
  // Once the program has handled everything sent to it so far: nothing pending shows up later.
  bool Settled() const;
  // The control that has the keyboard focus in the program.
  HWND Focus() const;
};

// The control with this id anywhere inside the window (options sit inside panels).
HWND Control(HWND root, int id);
std::wstring ClassName(HWND window);
// WM_GETTEXT, which other processes' controls answer with their current text.
std::wstring Text(HWND window);
void SetText(HWND edit, const std::wstring& text);
bool Checked(HWND button);
// Posted: a press may open a modal box, which must not hold up the driver.
inline void Click(HWND button) { test_input::ClickFromOutside(button); }

// Key presses through the system's input queue, so they reach whatever has the focus.
void PressKey(WORD vk);
void PressAlt(WORD vk);

// The height of a line and the width of the text in an edit control, as drawn with its font.
struct TextMetrics {
  int lineHeight;
  int textWidth;
};
TextMetrics EditTextMetrics(HWND edit);
// The same for a font made here, with this face and character height.
TextMetrics FontTextMetrics(const wchar_t* face, int height, const std::wstring& text);
// The width of the whole text in that font.
int TextExtent(const wchar_t* face, int height, const std::wstring& text);

// The title of a top-level window, as the system keeps it.
std::wstring Title(HWND window);

// A window's client area size, and a control's rectangle within its parent's client area.
SIZE ClientSize(HWND window);
using layout_check::BoundsInParent;
bool IsCentredOnScreen(HWND window);

// The dpi the display is expected to run at (TARVELLE_E2E_DPI, 96 when unset); what the windows
// must look like at it is in layout_check.
UINT ExpectedDpi();
// Whether the run's prefix was made without Wine's own fonts (TARVELLE_E2E_FONTS=none), as
// Debian's Wine makes one, so that the designer's face is missing and another stands in.
bool WithoutWinesFonts();
// The screen tests/e2e/at-dpi started the run on (TARVELLE_E2E_SCREEN), empty when it chose none.
std::wstring ScreenName();

// The folder and file helpers, shared with the in-process tests.
using test_files::Exists;
using test_files::ReadBytes;
using test_files::RemoveTree;
using test_files::TempFolder;
using test_files::WriteBytes;

}  // namespace e2e
