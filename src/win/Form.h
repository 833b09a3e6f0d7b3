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
  // The scale the window is laid out at, in dots per inch as a dpi is: its dpi, or less where the
  // window would not fit its monitor's work area at its dpi. Its font and pictures are made for it.
  UINT LayoutScale() const { return scaling_.font; }
  // The font every control of the window draws with, made for its scale.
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
  // How the table is laid out: the font made for `font`, lengths across scaled as at `across`
  // and lengths down as at `down`, each a scale in dots per inch and none below `font`. Across
  // and down are `font` but where the face the system gave needs more room than the designer's.
  struct Scaling {
    UINT font = 96, across = 96, down = 96;
  };
  // One layout of the window, made before any control is touched.
  struct Plan {
    Scaling scaling;
    UniqueFont font;
    std::vector<RECT> at;  // each item's control, in table order
    SIZE client{}, frame{};
  };
  // What an item's text needs on one line in the window's font, its control's own edges and
  // glyph included; nothing for a word-wrapped label, which grows to its text as it is placed.
  struct Extent {
    LONG cx = 0, cy = 0;
  };

  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  TControl* FromHandle(HWND handle) const;
  // The window laid out at its dpi for the work area of the monitor it goes to, and put there:
  // with its top left at `at`'s where given (where Windows suggests it, or where it stands), else
  // where it was designed to stand; inside the work area.
  void Fit(UINT dpi, const RECT* at);
  // Fit again where it stands, should the work area around it have changed: another monitor, or
  // the same one's size or taskbar.
  void Refit();
  // The layout at the largest scale that fits `work`, from `dpi` down.
  Plan PlanFor(UINT dpi, const RECT& work) const;
  Plan PlanAt(UINT dpi, UINT scale) const;
  // Makes each control where the plan puts it or moves it there and gives it the plan's font, and
  // only then lets the old font go, so that no control ever holds a deleted one.
  void Apply(Plan&& plan);
  std::vector<Extent> OneLineExtents(HDC measuring, UINT dpi) const;
  // The smallest scale across, from the font's up, at which every one-line text fits its control.
  UINT AcrossFor(UINT scale, const std::vector<Extent>& need) const;
  bool FitsAcross(const Scaling& scaling, const std::vector<Extent>& need) const;
  // The same down: each one-line text's height inside its control's.
  UINT DownFor(UINT scale, const std::vector<Extent>& need) const;
  // Where every item's control goes at the scaling, in table order; `measuring` holds the
  // window's font. `taller` is how much the client area grows for labels' texts.
  std::vector<RECT> Placements(HDC measuring, const Scaling& scaling, const std::vector<Extent>& need,
                               LONG& taller) const;
  // How far down the item at `index` may reach: the top of the nearest sibling below it that
  // shares some of its width (less a paragraph's gap above a label), or the bottom of its
  // container, grown by `taller` for the window.
  LONG RoomBelow(int index, const std::vector<RECT>& at, const Scaling& scaling, LONG taller) const;
  // Where the item's control goes at the scaling, before a word-wrapped label grows to its text.
  RECT ControlRect(const LayoutItem& item, const Scaling& scaling, const Extent& need) const;
  const LayoutItem& ItemFor(int id) const;
  // The frame of this size where it was designed to stand at the dpi: centred on the screen or
  // at its designed place; not yet moved inside the work area.
  RECT DesignedFrame(SIZE frame, UINT dpi) const;
  SIZE FrameSize(SIZE client, UINT dpi) const;
  void CreateToolTip();
  void RestoreFocus();

  std::wstring className_;
  FormLayout layout_;
  UniqueWindow handle_;
  UniqueWindow tooltip_;
  UniqueFont font_;
  UINT dpi_ = 96;
  Scaling scaling_;
  RECT work_{};  // the work area the window was laid out for
  bool placing_ = false;  // while it moves itself
  bool moving_ = false;   // while the user drags it
  std::vector<TControl*> controls_;
  TControl* initialFocus_ = nullptr;
  TControl* cancelButton_ = nullptr;
  bool shownOnce_ = false;
  HWND lastFocus_ = nullptr;
};

}  // namespace win
