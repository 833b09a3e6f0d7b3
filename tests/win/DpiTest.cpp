// A change of dpi, as Windows announces it when a window moves to a monitor of another dpi or
// the setting changes: each window lays itself out again from its table, in real pixels, with
// its font made again at the new dpi.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../shared/ExpectedWrites.h"
#include "../shared/LayoutCheck.h"
#include "Support.h"
#include "win/Dpi.h"
#include "win/Timer.h"

using namespace testing_support;

namespace {

using layout_check::BoundsInParent;
using layout_check::Describe;

HFONT FontHeldBy(HWND control) { return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)); }

LOGFONTW FontOf(HWND control) {
  LOGFONTW lf{};
  if (const HFONT font = FontHeldBy(control)) GetObjectW(font, sizeof lf, &lf);
  return lf;
}

bool DrawsText(const win::LayoutItem& item) { return item.kind != win::Kind::Panel && item.kind != win::Kind::Image; }

struct Window {
  win::TForm* form;
  const win::FormLayout& layout;
};

class Dpi : public ::testing::Test {
 protected:
  Program program;
  const Window windows[3] = {{FormPrincipal, layout::kMainWindow},
                             {FormAide, layout::kHelpWindow},
                             {FormAbout, layout::kAboutWindow}};
};

TEST_F(Dpi, AChangedDpiLaysEveryWindowOutAgainWithItsFontAtThatDpi) {
  ASSERT_EQ(FormPrincipal->Dpi(), 96u) << "these tests run at 96 dpi; 144 is the dpi they change to";
  for (const UINT dpi : {144u, 96u}) {
    SCOPED_TRACE("dpi " + std::to_string(dpi));
    for (const Window& w : windows) {
      HWND window = w.form->Handle();
      SCOPED_TRACE(testing::PrintToString(w.layout.caption));
      // Windows suggests where the window goes; its size the window works out itself. Its
      // client area is not held to the table here: Wine draws the frame at the system's dpi
      // whatever the window's, which the end-to-end layout check at 144 dpi covers.
      RECT suggested{};
      GetWindowRect(window, &suggested);
      OffsetRect(&suggested, 8, 6);
      SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));

      EXPECT_EQ(w.form->Dpi(), dpi);
      RECT frame{};
      GetWindowRect(window, &frame);
      // Where the window grown there would stand partly off the work area, moved inside it.
      const POINT want = layout_check::MovedInside(POINT{suggested.left, suggested.top},
                                                   SIZE{frame.right - frame.left, frame.bottom - frame.top},
                                                   layout_check::WorkAreaOf(window));
      EXPECT_EQ(frame.left, want.x);
      EXPECT_EQ(frame.top, want.y);
      for (int i = 0; i < w.layout.count; ++i) {
        const win::LayoutItem& item = w.layout.items[i];
        SCOPED_TRACE("control " + std::to_string(item.id));
        HWND control = w.form->FindControl(item.id)->Handle();
        if (DrawsText(item)) {
          EXPECT_EQ(layout_check::FontMisfit(dpi, FontHeldBy(control)), "");
          if (dpi == 96) {  // exactly the designer's font
            const LOGFONTW font = FontOf(control);
            EXPECT_EQ(font.lfHeight, -layout_check::FontHeight(dpi));
            EXPECT_STREQ(font.lfFaceName, layout_check::kFontFace);
          }
        }
        const RECT want = layout_check::Bounds(w.layout, item, dpi, FontHeldBy(control));
        EXPECT_EQ(Describe(BoundsInParent(control)), Describe(want));
      }
    }
  }
}

// Sends the window the change Windows would, suggesting it stays where it is.
void ChangeDpi(win::TForm& form, UINT dpi) {
  RECT suggested{};
  GetWindowRect(form.Handle(), &suggested);
  SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// Each window's font at 8 points at the dpi, a pixel either way, and growing as much as the dpi:
// past its bitmaps' sizes the designer's face stops growing.
TEST_F(Dpi, EveryTextShowsWholeAtEightPointsAndNoControlsOverlapAtEachCommonScaling) {
  // 96 last, so the program is left as it started.
  for (const UINT dpi : {120u, 144u, 168u, 192u, 96u}) {
    SCOPED_TRACE("dpi " + std::to_string(dpi));
    for (const Window& w : windows) {
      SCOPED_TRACE(testing::PrintToString(w.layout.caption));
      ChangeDpi(*w.form, dpi);
      ASSERT_EQ(w.form->Dpi(), dpi);
      EXPECT_EQ(layout_check::FontMisfit(dpi, w.form->Font()), "") << "the window's font";
      const auto found = layout_check::CutOrCrowded(
          w.form->Handle(), w.layout, dpi,
          FontHeldBy,
          [&](int id, int wider, int taller) {
            std::printf("at %u dpi, label %d is %d px wider and %d px taller than its box scaled\n", dpi, id, wider,
                        taller);
          });
      EXPECT_TRUE(found.empty()) << testing::PrintToString(found);
    }
  }
}

// Records, as each control is given a font, whether the one it held until then still exists.
class FontHandOver {
 public:
  explicit FontHandOver(const win::TForm& form, const win::FormLayout& layout) {
    for (int i = 0; i < layout.count; ++i)
      if (DrawsText(layout.items[i])) Watch(form.FindControl(layout.items[i].id)->Handle());
  }
  ~FontHandOver() {
    for (HWND control : watched_) RemoveWindowSubclass(control, Proc, 0);
  }
  FontHandOver(const FontHandOver&) = delete;
  FontHandOver& operator=(const FontHandOver&) = delete;
  // The controls that held a deleted font when their new one came, and how many were given one.
  std::vector<int> heldDeleted;
  int handedOver = 0;

 private:
  void Watch(HWND control) {
    if (SetWindowSubclass(control, Proc, 0, reinterpret_cast<DWORD_PTR>(this))) watched_.push_back(control);
  }
  static LRESULT CALLBACK Proc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    if (message == WM_SETFONT) {
      auto* watch = reinterpret_cast<FontHandOver*>(self);
      const auto held = reinterpret_cast<HFONT>(DefSubclassProc(control, WM_GETFONT, 0, 0));
      ++watch->handedOver;
      if (held && GetObjectType(held) != OBJ_FONT) watch->heldDeleted.push_back(GetDlgCtrlID(control));
    }
    return DefSubclassProc(control, message, wParam, lParam);
  }
  std::vector<HWND> watched_;
};

TEST_F(Dpi, NoControlHoldsADeletedFontDuringOrAfterAChange) {
  for (const UINT dpi : {144u, 192u, 96u}) {
    SCOPED_TRACE("dpi " + std::to_string(dpi));
    for (const Window& w : windows) {
      SCOPED_TRACE(testing::PrintToString(w.layout.caption));
      const HFONT before = w.form->Font();
      int handedOver = 0;
      {
        FontHandOver watch(*w.form, w.layout);
        ChangeDpi(*w.form, dpi);
        EXPECT_EQ(watch.heldDeleted, std::vector<int>{}) << "controls that held a deleted font for a while";
        handedOver = watch.handedOver;
      }
      const HFONT now = w.form->Font();
      EXPECT_EQ(GetObjectType(now), static_cast<DWORD>(OBJ_FONT));
      EXPECT_EQ(GetObjectType(before), 0u) << "the font it replaced is still there";
      int texts = 0;
      for (int i = 0; i < w.layout.count; ++i) {
        const win::LayoutItem& item = w.layout.items[i];
        if (!DrawsText(item)) continue;
        ++texts;
        SCOPED_TRACE("control " + std::to_string(item.id));
        EXPECT_EQ(FontHeldBy(w.form->FindControl(item.id)->Handle()), now);
      }
      EXPECT_EQ(handedOver, texts) << "each control that draws text is given the new font once";
    }
  }
}

// The real box, moved to each common scaling while it is up: its font at 8 points, every word of
// its text and its button's caption inside their controls, its controls apart, the box on the
// work area. Its timer's ticks come through the box's own message loop.
TEST_F(Dpi, TheBoxShowsItsTextWholeAtEightPointsAtEachCommonScaling) {
  HWND shown = nullptr;
  BoxWatch watch([&](const BoxWatch::Box& box) {
    if (!shown) shown = box.window;
  });
  std::vector<std::string> found;
  bool checked = false;
  win::TTimer step;
  step.SetInterval(10);
  step.OnTimer = [&](win::TObject*) {
    if (!shown || checked) return;
    checked = true;
    for (const UINT dpi : {96u, 120u, 144u, 168u, 192u}) {
      RECT suggested{};
      GetWindowRect(shown, &suggested);
      SendMessageW(shown, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
      const HFONT font = FontHeldBy(GetDlgItem(shown, layout_check::kBoxTextId));
      const std::string at = "at " + std::to_string(dpi) + " dpi: ";
      for (const std::string& f : layout_check::BoxCutOrOff(shown, dpi, font)) found.push_back(at + f);
      const std::string misfit = layout_check::FontMisfit(dpi, font);
      if (!misfit.empty()) found.push_back(at + misfit);
    }
    PostMessageW(shown, WM_COMMAND, IDOK, 0);
  };
  win::MessageDlg(expected::kWriteFailed, win::mtError);
  EXPECT_TRUE(checked) << "no box seen";
  EXPECT_EQ(found, std::vector<std::string>{});
}

}  // namespace
