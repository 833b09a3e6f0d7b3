// The help and About windows, and the ways the program ends.
#include "Steps.h"

namespace e2e {
namespace {

using namespace layout;

struct Secondary {
  const char* name;
  int openButton;
  const wchar_t* className;
  int closeButton;
  // The other secondary window, left open underneath.
  int otherButton;
  const wchar_t* otherClassName;
};

const Secondary kSecondaries[] = {
    {"Help", IDC_BTNAIDE, L"TFormAide", IDC_BTNFERMER, IDC_BTNABOUT, L"TFormAbout"},
    {"About", IDC_BTNABOUT, L"TFormAbout", IDC_BTNOK, IDC_BTNAIDE, L"TFormAide"},
};

void PrintTo(const Secondary& s, std::ostream* out) { *out << s.name; }

class SecondaryWindow : public ProgramTest, public testing::WithParamInterface<Secondary> {};

TEST_P(SecondaryWindow, ShowsOnceAndItsButtonReturnsToTheMainWindow) {
  const Secondary& s = GetParam();
  // The other one stays open underneath: the button hides its own window only.
  HWND other = Open(s.otherButton, s.otherClassName);
  ASSERT_NE(other, nullptr);
  HWND window = Open(s.openButton, s.className);
  ASSERT_NE(window, nullptr) << "did not come to the front";
  // Pressed again while it is up: still the one window, in front.
  Click(Item(s.openButton));
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == window; }));

  // Posted after the second press, so handled after it too.
  Click(Control(window, s.closeButton));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window) && GetForegroundWindow() == main; }))
      << "visible: " << IsWindowVisible(window) << ", main in front: " << (GetForegroundWindow() == main);
  EXPECT_EQ(program.Windows(s.className), std::vector<HWND>{window});
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_TRUE(IsWindowVisible(other));
  EXPECT_TRUE(program.Running());
}

INSTANTIATE_TEST_SUITE_P(Each, SecondaryWindow, testing::ValuesIn(kSecondaries),
                         [](const testing::TestParamInfo<Secondary>& info) { return std::string(info.param.name); });

using Ending = ProgramTest;

TEST_F(Ending, EscapeInTheMainWindowEndsTheProgram) {
  ASSERT_EQ(program.Focus(), Item(IDC_BTNCONF));
  PressKey(VK_ESCAPE);
  ASSERT_TRUE(program.WaitForExit()) << "still running";
  EXPECT_EQ(program.ExitCode(), 0u);
}

struct CloseRequest {
  const char* name;
  UINT message;
  WPARAM wParam;
};

void PrintTo(const CloseRequest& r, std::ostream* out) { *out << r.name; }

class ClosingMainWindow : public ProgramTest, public testing::WithParamInterface<CloseRequest> {};

TEST_P(ClosingMainWindow, EndsTheProgramWithBothOthersOpen) {
  ASSERT_NE(Open(IDC_BTNAIDE, L"TFormAide"), nullptr);
  ASSERT_NE(Open(IDC_BTNABOUT, L"TFormAbout"), nullptr);
  PostMessageW(main, GetParam().message, GetParam().wParam, 0);
  ASSERT_TRUE(program.WaitForExit()) << "still running";
  EXPECT_EQ(program.ExitCode(), 0u);
}

const CloseRequest kCloseRequests[] = {
    {"CloseMessage", WM_CLOSE, 0},
    {"CloseBox", WM_SYSCOMMAND, SC_CLOSE},
};

INSTANTIATE_TEST_SUITE_P(Each, ClosingMainWindow, testing::ValuesIn(kCloseRequests),
                         [](const testing::TestParamInfo<CloseRequest>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
