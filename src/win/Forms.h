// A small layer over Win32 offering the controls, windows and timer the program is built on.
// Setters do nothing at all when the value is unchanged, so the continual rule pass causes
// no redraw and no notification.
#pragma once
#include <windows.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win/Handles.h"
#include "win/Layout.h"

namespace win {

class TForm;
class TPanel;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TControl : public TObject {
 public:
  // Registers with its window; the window gives it its handle when it builds its layout.
  TControl(TForm& owner, int id);

  HWND Handle() const { return handle_; }
  int Id() const { return id_; }
  TForm& Owner() const { return owner_; }
  TControl* Parent() const { return parent_; }

  bool Enabled() const;
  void SetEnabled(bool value);
  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& value);

  TNotifyEvent OnClick;

 protected:
  friend class TForm;
  virtual void Attach(HWND handle, TControl* parent, const LayoutItem& item);
  // WM_COMMAND notification from the control.
  virtual void Command(int code);

 private:
  TForm& owner_;
  int id_;
  HWND handle_ = nullptr;
  TControl* parent_ = nullptr;
  std::wstring caption_;
};

class TButton : public TControl {
 public:
  using TControl::TControl;
  // Presses the button as a click would.
  void Click();
};

class TRadioButton : public TControl {
 public:
  using TControl::TControl;
  // Kept in step with the control, so reading sends it nothing.
  bool Checked() const { return checked_; }
  // True selects this option and deselects the others of the same container, nothing outside it.
  void SetChecked(bool value);

 protected:
  void Attach(HWND handle, TControl* parent, const LayoutItem& item) override;
  void Command(int code) override;

 private:
  std::vector<TRadioButton*> Siblings() const;
  void Store(bool value);
  bool checked_ = false;
};

class TEdit : public TControl {
 public:
  using TControl::TControl;
  std::wstring Text() const;
  void SetText(const std::wstring& value);
};

class TLabel : public TControl {
 public:
  using TControl::TControl;
};

class TPanel : public TControl {
 public:
  using TControl::TControl;
};

class TImage : public TControl {
 public:
  using TControl::TControl;
  ~TImage() override;
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);

 protected:
  void Attach(HWND handle, TControl* parent, const LayoutItem& item) override;

 private:
  void Paint(HDC dc);
  UniqueBitmap bitmap_;
  SIZE size_{};
  bool centred_ = false;
};

class TTimer : public TObject {
 public:
  TTimer();
  ~TTimer() override;
  UINT Interval() const { return interval_; }
  void SetInterval(UINT value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  TNotifyEvent OnTimer;

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  void Restart();
  UniqueWindow window_;
  UINT interval_ = 1000;
  bool enabled_ = true;
};

// A top-level window built from its layout table. Dialog-manager keyboard handling (Tab,
// arrows within option groups, accelerators, Escape as the cancel button) comes from
// Windows' own dialog procedure.
class TForm : public TObject {
 public:
  TForm(const wchar_t* className, const FormLayout& layout);
  ~TForm() override;

  HWND Handle() const { return handle_.get(); }
  const std::wstring& ClassName() const { return className_; }
  // Makes the window visible and brings it to the front, also when it already is visible.
  void Show();
  void Hide();
  void Close();
  bool Visible() const;
  UINT Dpi() const { return dpi_; }
  // The control with this id, or nullptr.
  TControl* FindControl(int id) const;
  HWND ToolTip() const { return tooltip_.get(); }

 protected:
  // Creates the window and every control of the layout; called by the derived constructor.
  void Build();
  // The close box, the system menu or Close(): the main window ends the program,
  // the others only hide.
  virtual void CloseRequested();
  // Escape, when the window has no cancel button.
  virtual void CancelRequested() {}
  void SetInitialFocus(TControl& control) { initialFocus_ = &control; }

 private:
  friend class TControl;
  friend class TRadioButton;
  friend class TApplication;
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Register(TControl* control) { controls_.push_back(control); }
  TControl* FromHandle(HWND handle) const;
  void ApplyDpi(UINT dpi, const RECT* suggested);
  void Place(HWND control, const LayoutItem& item);
  const LayoutItem& ItemFor(int id) const;
  RECT WindowRectFor(UINT dpi) const;
  void CreateToolTip();
  void RestoreFocus();

  std::wstring className_;
  FormLayout layout_;
  UniqueWindow handle_;
  UniqueWindow tooltip_;
  UniqueFont font_;
  UINT dpi_ = 96;
  std::vector<TControl*> controls_;
  TControl* initialFocus_ = nullptr;
  bool shownOnce_ = false;
  HWND lastFocus_ = nullptr;
};

// The application object: owns the taskbar button (titled with the application title) that
// every window belongs to, and runs the message loop.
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
  // The last-chance handler for anything raised inside a message handler.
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
