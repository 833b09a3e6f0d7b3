// The application object, and the boundary at which message handlers' failures stop.
#pragma once
#include <windows.h>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "win/Form.h"
#include "win/Gdi.h"

namespace win {

// Owns the taskbar button (titled with the application title) that every window belongs to,
// and runs the message loop.
class TApplication : public TObject {
 public:
  TApplication();
  ~TApplication() override;
  void Initialize();
  const std::wstring& Title() const { return title_; }
  void SetTitle(const std::wstring& value);
  HWND Handle() const { return window_.get(); }

  // Creates a window and stores it in `reference`; the first one created is the main window.
  template <class T>
  void CreateForm(T*& reference) {
    auto form = std::make_unique<T>();
    reference = form.get();
    forms_.push_back(std::move(form));
    if (!mainForm_) mainForm_ = reference;
  }
  TForm* MainForm() const { return mainForm_; }
  // Shows the main window and dispatches messages until it has closed.
  void Run();
  // Ends the message loop; the windows go with the application object.
  void Terminate();
  // Minimising goes through the taskbar window and takes every window of the program along.
  void Minimize();
  void Restore();
  bool Terminated() const { return terminated_; }
  // The last-chance handler for anything raised inside a message handler. While its box is
  // open, further failures show nothing: one failure gives one box.
  void ShowException(const std::exception* error);
  bool IsOwnForm(HWND window) const;
  // Dispatches what is queued, for tests; returns false once the application has ended.
  bool ProcessMessages();

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  bool Dispatch(MSG& message);
  std::wstring title_;
  UniqueWindow window_;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
  std::vector<HWND> hiddenByMinimize_;
  bool terminated_ = false;
  bool showingException_ = false;
};

extern TApplication* Application;

// Runs a message handler body, stopping anything it raises at the callback boundary.
template <class F>
void Guarded(F&& body) {
  try {
    body();
  } catch (const std::exception& error) {
    if (Application) Application->ShowException(&error);
  } catch (...) {
    if (Application) Application->ShowException(nullptr);
  }
}

}  // namespace win
