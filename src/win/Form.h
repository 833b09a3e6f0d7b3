// A top-level window built from its layout table. Its keyboard handling (Tab, arrows within
// option groups, accelerators, Escape as the cancel button) comes from IsDialogMessageW in the
// application's message loop, with DefDlgProcW behind the window for its default button. The
// window keeps its focus itself: it handles WM_ACTIVATE and WM_SETFOCUS, which DefDlgProcW never sees.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#include "win/Controls.h"
#include "win/Gdi.h"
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
  // The font every control of the window draws with, made for its dpi.
  HFONT Font() const { return font_.get(); }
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
  void SetInitialFocus(TControl& control) { initialFocus_ = &control; }
  // The button that Escape presses, for a window whose cancel button has another id than IDCANCEL.
  void SetCancelButton(TControl& button) { cancelButton_ = &button; }

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  TControl* FromHandle(HWND handle) const;
  void ApplyDpi(UINT dpi, const RECT* suggested);
  // The one layout of the controls, at creation and at each change of dpi: makes the font for
  // the dpi, makes each control where it goes or moves it there and gives it the font, and only
  // then lets the old font go, so that no control ever holds a deleted one.
  void LayOut(UINT dpi);
  // Where every item's control goes at the current dpi, in table order; `measuring` holds the
  // window's font at that dpi. `taller` is how much the client area grows for labels' texts.
  std::vector<RECT> Placements(HDC measuring, LONG& taller) const;
  // How far down the item at `index` may reach: the top of the nearest sibling below it that
  // shares some of its width, or the bottom of its container, grown by `taller` for the window.
  LONG RoomBelow(int index, const std::vector<RECT>& at, LONG taller) const;
  // Where the item's control goes at the current DPI, before a word-wrapped label grows to its
  // text; `measuring` holds the window's font.
  RECT ControlRect(const LayoutItem& item, HDC measuring) const;
  const LayoutItem& ItemFor(int id) const;
  // The frame at the dpi: centred on the screen or at its designed place, inside the work area.
  RECT WindowRectFor(UINT dpi) const;
  void CreateToolTip();
  void RestoreFocus();

  std::wstring className_;
  FormLayout layout_;
  UniqueWindow handle_;
  UniqueWindow tooltip_;
  UniqueFont font_;
  UINT dpi_ = 96;
  LONG taller_ = 0;  // what labels' texts add to the client area's height at dpi_
  std::vector<TControl*> controls_;
  TControl* initialFocus_ = nullptr;
  TControl* cancelButton_ = nullptr;
  bool shownOnce_ = false;
  HWND lastFocus_ = nullptr;
};

}  // namespace win
