// A top-level window built from its layout table. Its keyboard handling (Tab, arrows within
// option groups, accelerators, Escape as the cancel button) comes from IsDialogMessageW in the
// application's message loop; DefDlgProcW behind the window keeps its focus and default button.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#include "win/Controls.h"
#include "win/Handles.h"
#include "win/Layout.h"

namespace win {

class TForm : public TObject {
 public:
  TForm(const wchar_t* className, const FormLayout& layout);
  ~TForm() override;

  HWND Handle() const { return handle_.get(); }
  // Makes the window visible and brings it to the front, also when it already is visible.
  void Show();
  void Hide();
  void Close();
  bool Visible() const;
  UINT Dpi() const { return dpi_; }
  // The control with this id, or nullptr.
  TControl* FindControl(int id) const;
  // The controls directly inside a container (nullptr for the window itself), in the order they
  // were declared: what an option needs to know of the others of its group.
  std::vector<TControl*> ControlsIn(const TControl* container) const;
  HWND ToolTip() const { return tooltip_.get(); }
  // Each control's constructor registers it; Build gives it its handle.
  void Register(TControl* control) { controls_.push_back(control); }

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
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  TControl* FromHandle(HWND handle) const;
  void ApplyDpi(UINT dpi, const RECT* suggested);
  // Where the item's control goes at the current DPI; `measuring` holds the window's font.
  RECT ControlRect(const LayoutItem& item, HDC measuring) const;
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

}  // namespace win
