// A change of dpi, as Windows announces it when a window moves to a monitor of another dpi or
// the setting changes: each window lays itself out again from its table, in real pixels, with
// its font made again at the new dpi.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "../shared/LayoutCheck.h"
#include "Support.h"
#include "win/Handles.h"
#include "win/Dpi.h"

using namespace testing_support;

namespace {

using layout_check::BoundsInParent;
using layout_check::Describe;

LOGFONTW FontOf(HWND control) {
  LOGFONTW lf{};
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  if (font) GetObjectW(font, sizeof lf, &lf);
  return lf;
}

int TextWidth(HWND control, const wchar_t* text) {
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  win::WindowDC dc;
  win::SelectedObject selected(dc.get(), font);
  SIZE extent{};
  GetTextExtentPoint32W(dc.get(), text, lstrlenW(text), &extent);
  return extent.cx;
}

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
      EXPECT_EQ(frame.left, suggested.left);
      EXPECT_EQ(frame.top, suggested.top);
      for (int i = 0; i < w.layout.count; ++i) {
        const win::LayoutItem& item = w.layout.items[i];
        SCOPED_TRACE("control " + std::to_string(item.id));
        HWND control = w.form->FindControl(item.id)->Handle();
        if (item.kind != win::Kind::Panel && item.kind != win::Kind::Image) {  // they draw no text
          const LOGFONTW font = FontOf(control);
          EXPECT_EQ(font.lfHeight, -layout_check::FontHeight(dpi));
          EXPECT_STREQ(font.lfFaceName, layout_check::kFontFace);
        }
        const RECT want =
            layout_check::Bounds(w.layout, item, dpi, [&](const wchar_t* text) { return TextWidth(control, text); });
        EXPECT_EQ(Describe(BoundsInParent(control)), Describe(want));
      }
    }
  }
}

}  // namespace
