// Each window against where layout_check says it goes at the display's dpi: its layout table at
// 96 dpi, and the rectangles written out for 144 dpi when run again in a prefix at 144 dpi, where
// the program, being per-monitor aware, lays itself out in real pixels; and at 120, 168 and 192
// dpi as well every text whole, the font at 8 points, both message boxes whole and every window
// whole on the work area. The same on smaller screens (800 by 600, 1280 by 720, one with a
// taskbar), where a window that would not fit at its dpi is laid out smaller, and in a prefix
// without Wine's fonts, where another face than the designer's stands in and the windows make
// room for it. tests/e2e/CMakeLists.txt says which entry runs which.
#include "Steps.h"
#include "../shared/ExpectedWrites.h"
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

// The scale the window is laid out at, read back from it: 0 fails the test.
UINT ScaleOf(HWND window, const win::FormLayout& layout) {
  const UINT scale = layout_check::LaidOutScale(window, layout, ExpectedDpi());
  EXPECT_NE(scale, 0u) << "the controls' heights are those of no scale";
  return scale;
}

// Measured in a font made alike here, as Wine passes no font handle between processes, at the
// scale the window is laid out at.
TEST_F(Layout, EveryTextShowsWholeAndNoControlsOverlap) {
  // What this run is for: the designer's face there, or, without Wine's fonts, another.
  ASSERT_EQ(layout_check::HasDesignersFace(), !WithoutWinesFonts()) << "the prefix is not the one this run is for";
  for (const Window& w : kWindows) {
    SCOPED_TRACE(testing::PrintToString(w.className));
    HWND window = program.Window(w.className);
    ASSERT_NE(window, nullptr);
    const UINT scale = ScaleOf(window, w.layout);
    SCOPED_TRACE("laid out at " + std::to_string(scale));
    const win::UniqueFont font = layout_check::WindowFont(scale);
    const auto found = layout_check::CutOrCrowded(window, w.layout, ExpectedDpi(), [&](HWND) { return font.get(); });
    EXPECT_TRUE(found.empty()) << testing::PrintToString(found);
  }
}

// The field's line and a sample's width, as the field draws them, against 8 points at the scale
// rather than against a font made here: past its bitmaps' sizes the designer's face stops growing.
// Another face runs as wide as it runs: then only its line's height is held to 8 points.
TEST_F(Layout, TextGrowsWithTheDpi) {
  const UINT scale = ScaleOf(main, kMainWindow);
  HWND edit = Item(IDC_EDITOPTIONS2);
  // The bar marks where the sample ends: the field gives no position past its last character.
  SetText(edit, std::wstring(layout_check::kSample) + L"|");
  const TextMetrics drawn = EditTextMetrics(edit);
  EXPECT_EQ(layout_check::FontMisfit(scale, drawn.lineHeight, drawn.textWidth, !WithoutWinesFonts()), "");
}

// Both boxes, after a write that succeeds with the longest confirmation and after one that fails:
// every word shows, on the screen.
TEST_F(Layout, EveryBoxShowsItsTextWholeInsideTheWorkArea) {
  for (int id : {IDC_RBTN32BIT, IDC_RBDRV2, IDC_RBC16M}) ASSERT_NO_FATAL_FAILURE(Choose(id));
  TempFolder folder;
  const struct {
    std::wstring directory, text;
  } writes[] = {
      {folder.Path(), expected::Confirmation(expected::WriteFor(expected::Edition::Bits32,
                                                                 expected::Driver::Standard,
                                                                 expected::Colours::C16M))},
      {folder.Path() + L"\\absent", expected::kWriteFailed},
  };
  for (const auto& write : writes) {
    SCOPED_TRACE(testing::PrintToString(write.text));
    SetText(Item(IDC_EDITOPTIONS1), write.directory);
    Click(Item(IDC_BTNCONF));
    HWND box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(Text(GetDlgItem(box, layout_check::kBoxTextId)), write.text);
    const UINT scale = layout_check::BoxScale(box, ExpectedDpi());
    ASSERT_NE(scale, 0u) << "the box's button and icon are of no scale";
    const win::UniqueFont font = layout_check::WindowFont(scale);
    auto found = layout_check::BoxCutOrOff(box, ExpectedDpi(), font.get());
    for (const std::string& f : layout_check::OffOrShrunkTooFar(box, scale, ExpectedDpi())) found.push_back(f);
    EXPECT_TRUE(found.empty()) << testing::PrintToString(found);
    // Measured in the font made here, which is not the box's own if the box is laid out in
    // another, as the system's is: then the text's control is not the size of its text here.
    HWND text = GetDlgItem(box, layout_check::kBoxTextId);
    const RECT need = layout_check::TextRect(font.get(), Text(text), layout_check::Client(text).right,
                                             DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    EXPECT_EQ(Describe(layout_check::Client(text)), Describe(need)) << "the text's control is not sized to its text";
    RECT frame{};
    GetWindowRect(box, &frame);
    const RECT work = layout_check::WorkAreaOf(box);
    if (frame.right - frame.left <= work.right - work.left && frame.bottom - frame.top <= work.bottom - work.top) {
      EXPECT_TRUE(IsCentredOnScreen(box)) << Describe(frame);
    }
    Click(GetDlgItem(box, IDOK));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box) && IsWindowEnabled(main); })) << "the box stayed";
  }
}

// Each window whole inside the work area, its frame's every edge: laid out at its dpi where it
// fits there, else at the largest scale that fits. Where the designer's face is there and the
// designed size fits, that size exactly.
TEST_F(Layout, EveryWindowIsWholeInsideTheWorkAreaAtTheLargestScaleThatFits) {
  ASSERT_NE(Open(IDC_BTNAIDE, L"TFormAide"), nullptr);
  ASSERT_NE(Open(IDC_BTNABOUT, L"TFormAbout"), nullptr);
  const UINT dpi = ExpectedDpi();
  for (const Window& w : kWindows) {
    SCOPED_TRACE(testing::PrintToString(w.className));
    HWND window = program.Window(w.className);
    const UINT scale = ScaleOf(window, w.layout);
    const auto found = layout_check::OffOrShrunkTooFar(window, scale, dpi);
    EXPECT_TRUE(found.empty()) << testing::PrintToString(found);
    if (WithoutWinesFonts() || (dpi != 96 && dpi != 144)) continue;
    RECT frame{};
    GetWindowRect(window, &frame);
    const SIZE client = ClientSize(window), designed = layout_check::ClientSize(w.layout, dpi);
    const RECT work = layout_check::WorkAreaOf(window);
    const bool designedFits = frame.right - frame.left - client.cx + designed.cx <= work.right - work.left &&
                              frame.bottom - frame.top - client.cy + designed.cy <= work.bottom - work.top;
    if (!designedFits) continue;
    EXPECT_EQ(scale, dpi);
    EXPECT_EQ(client.cx, designed.cx);
    EXPECT_EQ(client.cy, designed.cy);
  }
}

// The help and About windows at their designed places and the main window centred, each moved
// inside the work area where it would stand partly off it.
TEST_F(Layout, EveryWindowStandsWhereDesignedInsideTheWorkArea) {
  const layout_check::PlacesAt& places = layout_check::PlacesFor(ExpectedDpi());
  ASSERT_NE(Open(IDC_BTNAIDE, L"TFormAide"), nullptr);
  ASSERT_NE(Open(IDC_BTNABOUT, L"TFormAbout"), nullptr);
  for (const Window& w : kWindows) {
    SCOPED_TRACE(testing::PrintToString(w.className));
    HWND window = program.Window(w.className);
    RECT frame{};
    GetWindowRect(window, &frame);
    const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
    POINT designed = &w.layout == &kHelpWindow ? places.help : places.about;
    if (w.layout.centred)
      designed = POINT{(GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2, (GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2};
    const RECT work = layout_check::WorkAreaOf(window);
    const POINT want = layout_check::MovedInside(designed, size, work);
    EXPECT_EQ(frame.left, want.x) << Describe(frame) << " on " << Describe(work);
    EXPECT_EQ(frame.top, want.y) << Describe(frame) << " on " << Describe(work);
  }
}

}  // namespace
}  // namespace e2e
