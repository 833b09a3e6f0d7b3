// A screen that changes under the program: on Wine's own desktop, whose size a program may set
// as a monitor's resolution is set, the windows shrunk to fit a small screen are laid out at
// their dpi again once the screen is large enough, and shrink again as it goes back. The help
// window, hidden meanwhile, comes up laid out for the screen it is on then. Run by
// tests/e2e/at-dpi on such a desktop alone (a screen "WIDTHxHEIGHT/desktop").
#include "Steps.h"

namespace e2e {
namespace {

using namespace layout;

// The desktop at another size for the life of the object, then at the one it had.
class DesktopSize {
 public:
  DesktopSize(DWORD width, DWORD height) {
    before_.dmSize = sizeof before_;
    if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &before_)) return;
    changed_ = Change(width, height);
  }
  ~DesktopSize() {
    if (changed_) Change(before_.dmPelsWidth, before_.dmPelsHeight);
  }
  DesktopSize(const DesktopSize&) = delete;
  DesktopSize& operator=(const DesktopSize&) = delete;
  bool Changed() const { return changed_; }

 private:
  static bool Change(DWORD width, DWORD height) {
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    return ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr) == DISP_CHANGE_SUCCESSFUL;
  }
  DEVMODEW before_{};
  bool changed_ = false;
};

// Started only where the test can run, unlike ProgramTest's.
TEST(Screen, AWindowShrunkToItsScreenIsLaidOutAgainAsTheScreenGrowsAndShrinks) {
  if (ScreenName().find(L"/desktop") == std::wstring::npos)
    GTEST_SKIP() << "needs Wine's own desktop, whose size a program may change (tests/e2e/at-dpi)";
  const UINT dpi = ExpectedDpi();
  Program program;
  HWND main = program.Main(), help = program.Window(L"TFormAide");
  ASSERT_NE(help, nullptr);
  const auto scaleOf = [&](HWND window, const win::FormLayout& layout) {
    return layout_check::LaidOutScale(window, layout, dpi);
  };
  const auto whole = [&](HWND window, const win::FormLayout& layout) {
    const UINT scale = scaleOf(window, layout);
    std::vector<std::string> found = layout_check::OffOrShrunkTooFar(window, scale, dpi);
    const win::UniqueFont font = layout_check::WindowFont(scale);
    for (const std::string& f : layout_check::CutOrCrowded(window, layout, dpi, [&](HWND) { return font.get(); }))
      found.push_back(f);
    return found;
  };
  const UINT small = scaleOf(main, kMainWindow);
  ASSERT_LT(small, dpi) << "the main window fits this screen at its dpi: it has nothing to grow back to";
  EXPECT_EQ(whole(main, kMainWindow), std::vector<std::string>{});
  {
    DesktopSize larger(1280, 1024);
    ASSERT_TRUE(larger.Changed()) << "the desktop's size could not be changed";
    EXPECT_TRUE(WaitUntil([&] { return scaleOf(main, kMainWindow) == dpi; }))
        << "still at " << scaleOf(main, kMainWindow);
    EXPECT_EQ(whole(main, kMainWindow), std::vector<std::string>{});
    Click(Control(main, IDC_BTNAIDE));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(help) && GetForegroundWindow() == help; }));
    EXPECT_EQ(scaleOf(help, kHelpWindow), dpi);
    EXPECT_EQ(whole(help, kHelpWindow), std::vector<std::string>{});
  }
  EXPECT_TRUE(WaitUntil([&] { return scaleOf(main, kMainWindow) == small; })) << "at " << scaleOf(main, kMainWindow);
  EXPECT_EQ(whole(main, kMainWindow), std::vector<std::string>{});
  EXPECT_TRUE(WaitUntil([&] { return scaleOf(help, kHelpWindow) < dpi; })) << "the help window did not shrink";
  EXPECT_EQ(whole(help, kHelpWindow), std::vector<std::string>{});
}

}  // namespace
}  // namespace e2e
