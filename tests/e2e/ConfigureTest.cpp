// "&Configurer" pressed on each choice: the box that answers, then the file's exact bytes.
#include "Steps.h"
#include "../shared/ExpectedWrites.h"

namespace e2e {
namespace {

using namespace layout;

using expected::WriteFor;
using tarvelle::Colours;
using tarvelle::Driver;
using tarvelle::Edition;

struct Choice {
  const char* name;
  std::vector<int> picks;
  Selection selected;  // as the rule pass leaves it when the button is pressed
  const expected::Write* write;
};

// clang-format off
const Choice kChoices[] = {
  {"Standard16", {}, {IDC_RBTN16BIT, IDC_RBDRV2, IDC_RBC256},
   &WriteFor(Edition::Bits16, Driver::Standard, Colours::C256)},
  {"Zelvane16", {IDC_RBDRV1}, {IDC_RBTN16BIT, IDC_RBDRV1, IDC_RBC32K},
   &WriteFor(Edition::Bits16, Driver::First, Colours::C32K)},
  {"WinG16", {IDC_RBDRV3}, {IDC_RBTN16BIT, IDC_RBDRV3, IDC_RBC256},
   &WriteFor(Edition::Bits16, Driver::WinG, Colours::C256)},
  {"DirectDraw32", {IDC_RBTN32BIT, IDC_RBDRV1}, {IDC_RBTN32BIT, IDC_RBDRV1, IDC_RBC256},
   &WriteFor(Edition::Bits32, Driver::First, Colours::C256)},
  {"Standard32In256", {IDC_RBTN32BIT}, {IDC_RBTN32BIT, IDC_RBDRV2, IDC_RBC256},
   &WriteFor(Edition::Bits32, Driver::Standard, Colours::C256)},
  {"Standard32In32768", {IDC_RBTN32BIT, IDC_RBC32K}, {IDC_RBTN32BIT, IDC_RBDRV2, IDC_RBC32K},
   &WriteFor(Edition::Bits32, Driver::Standard, Colours::C32K)},
  {"Standard32In16M", {IDC_RBTN32BIT, IDC_RBC16M}, {IDC_RBTN32BIT, IDC_RBDRV2, IDC_RBC16M},
   &WriteFor(Edition::Bits32, Driver::Standard, Colours::C16M)},
  {"WinG32", {IDC_RBTN32BIT, IDC_RBDRV3}, {IDC_RBTN32BIT, IDC_RBDRV3, IDC_RBC256},
   &WriteFor(Edition::Bits32, Driver::WinG, Colours::C256)},
};
// clang-format on

// Waits until the box is gone and the program usable again.
void ExpectDismissed(HWND box, HWND main) {
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); })) << "the box stayed";
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main) != FALSE; })) << "the main window stayed disabled";
}

void PrintTo(const Choice& choice, std::ostream* out) { *out << choice.name; }

class Configure : public ProgramTest, public testing::WithParamInterface<Choice> {};
using ConfigureFailure = ProgramTest;

TEST_P(Configure, WritesTheChoiceAndSaysSo) {
  const Choice& choice = GetParam();
  for (int id : choice.picks) ASSERT_NO_FATAL_FAILURE(Choose(id));
  ASSERT_TRUE(WaitUntil([&] { return Selected() == choice.selected; })) << testing::PrintToString(Selected());
  TempFolder folder;
  SetText(Item(IDC_EDITOPTIONS1), folder.Path());

  Click(Item(IDC_BTNCONF));
  HWND box = program.WaitForBox();
  ASSERT_NE(box, nullptr) << "no message box";
  ExpectMessageBox(program, box, L"Information", expected::Confirmation(*choice.write));
  Click(GetDlgItem(box, IDOK));
  ExpectDismissed(box, main);

  EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"Zelva.ini"});
  EXPECT_EQ(ReadBytes(folder.Path() + L"\\Zelva.ini"), choice.write->file);
}

INSTANTIATE_TEST_SUITE_P(EachChoice, Configure, testing::ValuesIn(kChoices),
                         [](const testing::TestParamInfo<Choice>& info) { return std::string(info.param.name); });

TEST_F(ConfigureFailure, AMissingDirectoryIsRefusedAndNothingIsWritten) {
  // The help window is left open: the box must hold it too. The main window is moved away
  // from the centre, where the box would otherwise be centred on it by chance.
  HWND help = Open(IDC_BTNAIDE, L"TFormAide");
  ASSERT_NE(help, nullptr);
  SetWindowPos(main, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(WaitUntil([&] { return !IsCentredOnScreen(main); }));
  TempFolder folder;
  const std::wstring missing = folder.Path() + L"\\absent";
  SetText(Item(IDC_EDITOPTIONS1), missing);

  Click(Item(IDC_BTNCONF));
  HWND box = program.WaitForBox();
  ASSERT_NE(box, nullptr) << "no message box";
  ExpectMessageBox(program, box, L"Erreur", expected::kWriteFailed);
  EXPECT_FALSE(IsWindowEnabled(help));
  // Dismissed from the keyboard this time: Enter on the box in front.
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == box; })) << "the box is not in front";
  PressKey(VK_RETURN);
  ExpectDismissed(box, main);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(help) != FALSE; })) << "the help window stayed disabled";

  EXPECT_FALSE(Exists(missing));
  EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{});
}

}  // namespace
}  // namespace e2e
