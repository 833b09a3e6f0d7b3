// A change of dpi, as Windows announces it when a window moves to a monitor of another dpi or
// the setting changes: each window lays itself out again from its table, in real pixels, with
// its font made again at the new dpi.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../shared/ExpectedWrites.h"
#include "../shared/LayoutCheck.h"
#include "Support.h"
#include "win/Dpi.h"
#include "win/Fonts.h"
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

// Past what the session's screen (1280 by 1024) holds at the dpi: each window laid out at the
// largest scale that fits its work area, whole inside it, every text whole in its font at that
// scale; at 96 dpi, where it fits, at its dpi and designed size again.
TEST_F(Dpi, AWindowTooLargeForItsScreenAtItsDpiIsLaidOutAtTheLargestScaleThatFits) {
  for (const UINT dpi : {240u, 288u, 96u}) {
    SCOPED_TRACE("dpi " + std::to_string(dpi));
    for (const Window& w : windows) {
      SCOPED_TRACE(testing::PrintToString(w.layout.caption));
      ChangeDpi(*w.form, dpi);
      ASSERT_EQ(w.form->Dpi(), dpi);
      const UINT scale = w.form->LayoutScale();
      HWND window = w.form->Handle();
      EXPECT_EQ(layout_check::LaidOutScale(window, w.layout, dpi), scale) << "as the tests from outside read it back";
      EXPECT_EQ(layout_check::FontMisfit(scale, w.form->Font()), "") << "the window's font at " << scale;
      auto found = layout_check::OffOrShrunkTooFar(window, scale, dpi);
      for (const std::string& f : layout_check::CutOrCrowded(window, w.layout, dpi, FontHeldBy)) found.push_back(f);
      EXPECT_EQ(found, std::vector<std::string>{}) << "laid out at " << scale;
      if (dpi == 96) {
        EXPECT_EQ(scale, 96u);
        EXPECT_EQ(Describe(layout_check::Client(window)),
                  Describe(RECT{0, 0, w.layout.clientWidth, w.layout.clientHeight}));
      } else if (&w.layout == &layout::kMainWindow) {
        EXPECT_LT(scale, dpi) << "437 px scaled is taller than the screen";
      }
    }
  }
}

// A window shrunk to its screen is laid out at any scale, not only the common ones: at each, the
// font is 8 points there, and draws every text of the windows within the width the system
// measures for it, which the layout trusts.
TEST(Fonts, AtEveryScaleTheWindowsFontIsEightPointsAndDrawnWithinItsMeasure) {
  std::vector<std::string> found;
  for (UINT scale = win::kSmallestScale; scale <= 288; ++scale) {
    const win::UniqueFont font = win::MakeWindowFont(scale);
    const std::string at = "at " + std::to_string(scale) + ": ";
    const std::string misfit = layout_check::FontMisfit(scale, font.get());
    if (!misfit.empty()) found.push_back(at + misfit);
    for (const win::FormLayout* layout : {&layout::kMainWindow, &layout::kHelpWindow, &layout::kAboutWindow})
      for (int i = 0; i < layout->count; ++i)
        if (const wchar_t* text = layout->items[i].text)
          if (const int past = layout_check::DrawnPastItsMeasure(font.get(), text, 0))
            found.push_back(at + "control " + std::to_string(layout->items[i].id) + " drawn " + std::to_string(past) +
                            " px past its measure");
  }
  EXPECT_EQ(found, std::vector<std::string>{});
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

// Shows the real box with the text and, once it is up, runs `check` on it, then presses OK; the
// ticks of a timer come through the box's own message loop. False when no box was seen.
bool WhileTheBoxIsUp(const std::wstring& text, const std::function<void(HWND)>& check) {
  HWND shown = nullptr;
  BoxWatch watch([&](const BoxWatch::Box& box) {
    if (!shown) shown = box.window;
  });
  bool checked = false;
  win::TTimer step;
  step.SetInterval(10);
  step.OnTimer = [&](win::TObject*) {
    if (!shown || checked) return;
    checked = true;
    check(shown);
    PostMessageW(shown, WM_COMMAND, IDOK, 0);
  };
  win::MessageDlg(text, win::mtError);
  return checked;
}

// What is wrong with the box after a change to the dpi: its text or button cut, its font not 8
// points at the scale it is laid out at, the box off the work area or shrunk further than it had to.
std::vector<std::string> BoxAt(HWND box, UINT dpi) {
  RECT suggested{};
  GetWindowRect(box, &suggested);
  SendMessageW(box, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  const HFONT font = FontHeldBy(GetDlgItem(box, layout_check::kBoxTextId));
  const UINT scale = layout_check::BoxScale(box, dpi);
  const std::string at = "at " + std::to_string(dpi) + " dpi, laid out at " + std::to_string(scale) + ": ";
  std::vector<std::string> found;
  for (const std::string& f : layout_check::BoxCutOrOff(box, dpi, font)) found.push_back(at + f);
  for (const std::string& f : layout_check::OffOrShrunkTooFar(box, scale, dpi)) found.push_back(at + f);
  const std::string misfit = layout_check::FontMisfit(scale, font);
  if (!misfit.empty()) found.push_back(at + misfit);
  return found;
}

// The real box, moved to each common scaling while it is up: its font at 8 points, every word of
// its text and its button's caption inside their controls, its controls apart, the box on the
// work area.
TEST_F(Dpi, TheBoxShowsItsTextWholeAtEightPointsAtEachCommonScaling) {
  std::vector<std::string> found;
  const bool seen = WhileTheBoxIsUp(expected::kWriteFailed, [&](HWND box) {
    for (const UINT dpi : {96u, 120u, 144u, 168u, 192u}) {
      for (const std::string& f : BoxAt(box, dpi)) found.push_back(f);
      EXPECT_EQ(layout_check::BoxScale(box, dpi), dpi) << "a short text's box fits the screen";
    }
  });
  EXPECT_TRUE(seen) << "no box seen";
  EXPECT_EQ(found, std::vector<std::string>{});
}

// A text too long for the screen at 192 dpi: the box laid out smaller, at the largest scale at
// which it fits, every word whole; at 96 dpi, where it fits, at its dpi again.
TEST_F(Dpi, ABoxTallerThanItsScreenAtItsDpiIsLaidOutAtTheLargestScaleThatFits) {
  std::wstring text;
  while (text.size() < 3000) text += expected::kWriteFailed + L" ";
  std::vector<std::string> found;
  UINT shrunk = 0, again = 0;
  const bool seen = WhileTheBoxIsUp(text, [&](HWND box) {
    for (const std::string& f : BoxAt(box, 192)) found.push_back(f);
    shrunk = layout_check::BoxScale(box, 192);
    for (const std::string& f : BoxAt(box, 96)) found.push_back(f);
    again = layout_check::BoxScale(box, 96);
  });
  EXPECT_TRUE(seen) << "no box seen";
  EXPECT_EQ(found, std::vector<std::string>{});
  EXPECT_GT(shrunk, 0u);
  EXPECT_LT(shrunk, 192u) << "the text is too long to fit at 192 dpi";
  EXPECT_EQ(again, 96u);
}

}  // namespace
