// The program as it comes up, before anyone touches it.
#include "../shared/ExpectedVersion.h"
#include "Steps.h"

namespace e2e {
namespace {

using namespace layout;

BOOL CALLBACK CollectShown(HWND window, LPARAM list) {
  RECT r{};
  GetWindowRect(window, &r);
  // The taskbar window is shown too, but has no size of its own.
  if (IsWindowVisible(window) && r.right > r.left && r.bottom > r.top)
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

using Startup = ProgramTest;

TEST_F(Startup, OnlyTheMainWindowShowsCentredAtItsSize) {
  ASSERT_NE(main, nullptr);
  std::vector<HWND> shown;
  EnumThreadWindows(program.ThreadId(), CollectShown, reinterpret_cast<LPARAM>(&shown));
  EXPECT_EQ(shown, std::vector<HWND>{main});
  EXPECT_EQ(GetForegroundWindow(), main);
  EXPECT_EQ(Title(main), L"Tarvelle - Version " + expected::WideVersion() + L" (ZLV)");
  EXPECT_TRUE(IsCentredOnScreen(main));
  const SIZE client = ClientSize(main), want = layout_check::ClientSize(kMainWindow, ExpectedDpi());
  EXPECT_EQ(client.cx, want.cx);
  EXPECT_EQ(client.cy, want.cy);

  // Every window belongs to the taskbar window, which carries the application title.
  HWND application = program.Window(L"TApplication");
  ASSERT_NE(application, nullptr);
  EXPECT_EQ(Title(application), L"Tarvelle " + expected::WideVersion());
  for (const wchar_t* form : {L"TFormPrincipal", L"TFormAide", L"TFormAbout"}) {
    HWND window = program.Window(form);
    ASSERT_NE(window, nullptr) << "not exactly one window of class " << testing::PrintToString(form);
    EXPECT_EQ(GetWindow(window, GW_OWNER), application) << testing::PrintToString(form);
  }
}

TEST_F(Startup, ConfigurerHasTheFocusOverTheFirstSelection) {
  EXPECT_EQ(program.Focus(), Item(IDC_BTNCONF));
  EXPECT_EQ(Selected(), (Selection{IDC_RBTN16BIT, IDC_RBDRV2, IDC_RBC256}));
  EXPECT_EQ(Text(Item(IDC_EDITOPTIONS1)), L"C:\\Windows");
  EXPECT_EQ(Text(Item(IDC_EDITOPTIONS2)), L"Zelva");
  // The first rule pass names the edition's own driver, without an accelerator, and leaves
  // the standard driver in 16 bits only its 256 colours.
  HWND firstDriver = Item(IDC_RBDRV1);
  EXPECT_TRUE(WaitUntil([&] { return Text(firstDriver) == L"Zelvane"; })) << Text(firstDriver);
  EXPECT_TRUE(WaitUntil([&] { return EnabledColours() == ColourFlags{true, false, false}; }));
  EXPECT_EQ(Selected(), (Selection{IDC_RBTN16BIT, IDC_RBDRV2, IDC_RBC256}));
}

}  // namespace
}  // namespace e2e
