// The control wrappers: each holds its control's handle and keeps what it shows in step. A
// setter given the value already shown changes nothing, so the continual rule pass causes no
// redraw and no notification: most compare with what they keep and send nothing at all;
// TEdit::SetText reads the text back first, since the user may have typed since.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

#include "win/Gdi.h"
#include "win/Layout.h"

namespace win {

class TForm;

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

  // Called by the window as it builds its layout: takes over the control just made for the item.
  virtual void Attach(HWND handle, TControl* parent, const LayoutItem& item);
  // Called by the window with each WM_COMMAND notification from the control.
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
  void Attach(HWND handle, TControl* parent, const LayoutItem& item) override;
};

class TLabel : public TControl {
 public:
  using TControl::TControl;
};

// A container of options; its children's notifications reach the window.
class TPanel : public TControl {
 public:
  using TControl::TControl;
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
};

class TImage : public TControl {
 public:
  using TControl::TControl;
  ~TImage() override;
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  void Attach(HWND handle, TControl* parent, const LayoutItem& item) override;

 private:
  void Paint(HDC dc);
  int picture_ = 0;
  UniqueBitmap bitmap_;  // as drawn at 96 dpi
  SIZE size_{};
  bool centred_ = false;
  UniqueBitmap scaled_;  // made for scaledAt_, on the first paint at that scale
  UINT scaledAt_ = 0;
};

// What the control of a layout item is made as.
struct ControlClass {
  const wchar_t* name;
  DWORD style;
  DWORD exStyle;
};
// For the item at `index` of the layout; the first call registers the layer's own classes.
ControlClass ControlClassFor(const FormLayout& layout, int index);

}  // namespace win
