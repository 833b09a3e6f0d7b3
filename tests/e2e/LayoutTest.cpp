// Each window against where layout_check says it goes at the display's dpi: its layout table at
// 96 dpi, and the rectangles written out for 144 dpi when run again in a prefix at 144 dpi, where
// the program, being per-monitor aware, lays itself out in real pixels; and every text in it whole,
// which is checked at 120, 168 and 192 dpi as well.
#include "Steps.h"
#include "../shared/LayoutCheck.h"

namespace e2e {
namespace {

using namespace layout;

struct Window {
  const wchar_t* className;
  const win::FormLayout& layout;
};
const Window kWindows[] = {
    {L"TFormPrincipal", kMainWindow},
    {L"TFormAide", kHelpWindow},
    {L"TFormAbout", kAboutWindow},
};

const wchar_t* ClassFor(win::Kind kind) {
  switch (kind) {
    case win::Kind::Button:
    case win::Kind::RadioButton: return L"Button";
    case win::Kind::Edit: return L"Edit";
    case win::Kind::Label: return L"Static";
    case win::Kind::Panel: return L"TPanel";
    case win::Kind::Image: return L"TImage";
  }
  return L"";
}

using layout_check::Describe;

RECT Expected(const win::FormLayout& layout, const win::LayoutItem& item) {
  return layout_check::Bounds(layout, item, ExpectedDpi(), layout_check::WindowFont(ExpectedDpi()).get());
}

using Layout = ProgramTest;

TEST_F(Layout, EveryWindowAndControlIsWhereItsTableSays) {
  ASSERT_EQ(GetDpiForWindow(main), ExpectedDpi()) << "the program does not run at the display's dpi";
  for (const Window& w : kWindows) {
    SCOPED_TRACE(testing::PrintToString(w.className));
    HWND window = program.Window(w.className);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Title(window), w.layout.caption);
    const SIZE client = ClientSize(window), want = layout_check::ClientSize(w.layout, ExpectedDpi());
    EXPECT_EQ(client.cx, want.cx);
    EXPECT_EQ(client.cy, want.cy);
    RECT frame{};
    GetWindowRect(window, &frame);
    if (w.layout.centred) {
      EXPECT_TRUE(IsCentredOnScreen(window)) << Describe(frame);
    } else {
      EXPECT_EQ(frame.left, layout_check::Place(w.layout, ExpectedDpi()).x);
      EXPECT_EQ(frame.top, layout_check::Place(w.layout, ExpectedDpi()).y);
    }
    for (int i = 0; i < w.layout.count; ++i) {
      const win::LayoutItem& item = w.layout.items[i];
      SCOPED_TRACE("control " + std::to_string(item.id));
      HWND control = Control(window, item.id);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(GetParent(control), item.parent ? Control(window, item.parent) : window);
      EXPECT_EQ(ClassName(control), ClassFor(item.kind));
      EXPECT_EQ(Describe(BoundsInParent(control)), Describe(Expected(w.layout, item)));
      const std::wstring text = item.text ? item.text : L"";
      if (item.id == IDC_RBDRV1) {
        // Renamed by the first rule pass.
        EXPECT_TRUE(WaitUntil([&] { return Text(control) == L"Zelvane"; })) << Text(control);
      } else {
        EXPECT_EQ(Text(control), text);
      }
    }
  }
}

// Measured in a font made alike here, as Wine passes no font handle between processes.
TEST_F(Layout, EveryTextShowsWholeAndNoControlsOverlap) {
  const win::UniqueFont font = layout_check::WindowFont(ExpectedDpi());
  for (const Window& w : kWindows) {
    SCOPED_TRACE(testing::PrintToString(w.className));
    HWND window = program.Window(w.className);
    ASSERT_NE(window, nullptr);
    const auto found = layout_check::CutOrCrowded(window, w.layout, ExpectedDpi(), [&](HWND) { return font.get(); });
    EXPECT_TRUE(found.empty()) << testing::PrintToString(found);
  }
}

TEST_F(Layout, TextIsDrawnWithTheFontScaledToTheDpi) {
  HWND edit = Item(IDC_EDITOPTIONS1);
  const TextMetrics drawn = EditTextMetrics(edit);
  const TextMetrics expected = FontTextMetrics(kFontFace, FontHeight(), Text(edit));
  EXPECT_EQ(drawn.lineHeight, expected.lineHeight);
  EXPECT_EQ(drawn.textWidth, expected.textWidth);
  EXPECT_GT(drawn.textWidth, 0);
}

}  // namespace
}  // namespace e2e
