/*
 * Reads the main window's controls back as plain values and drives its buttons. Choosing and
 * opening poll until the effect shows, while the readings are single snapshots, so a test must
 * wait before reading anything still changing. The start-up texts come from the expected table,
 * not from the program.
 */
#include "Steps.h"

#include "../shared/ExpectedWrites.h"

namespace e2e {
namespace {

template <size_t N>
int CheckedOf(HWND main, const int (&ids)[N]) {
  int found = 0;
  // With ids 10, 20 and 30, only 20 checked gives 20; 10 and 20 checked give -1, which a third
  // leaves at -1 because that is nonzero too.
  for (int id : ids)
    if (Checked(Control(main, id))) found = found ? -1 : id;
  return found;
}

BOOL CALLBACK CountButtons(HWND child, LPARAM count) {
  if (ClassName(child) == L"Button" && IsWindowVisible(child)) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

}  // namespace

// Objects at this scope initialise top to bottom, so this stays above the two strings built from
// it.
static const expected::Write& kStartupWrite =
    expected::WriteFor(tarvelle::Edition::Bits16, tarvelle::Driver::Standard, tarvelle::Colours::C256);
const std::string kStartupFile = kStartupWrite.file;
const std::wstring kStartupConfirmation = expected::Confirmation(kStartupWrite);

std::string OtherSections(size_t bytes, const std::string& prefix) {
  std::string text;
  text.reserve(bytes + 128);
  for (unsigned i = 0; text.size() < bytes; ++i)
    text += "[" + prefix + std::to_string(i) + "]\r\npath=C:\\Programs\\" + std::to_string(i * 7919u) + "\r\n";
  return text;
}

Selection ProgramTest::Selected() const {
  return Selection{CheckedOf(main, kEditionIds), CheckedOf(main, kDriverIds), CheckedOf(main, kColourIds)};
}

ColourFlags ProgramTest::EnabledColours() const {
  ColourFlags flags{};
  for (size_t i = 0; i < flags.size(); ++i) flags[i] = IsWindowEnabled(Item(kColourIds[i])) != FALSE;
  return flags;
}

// A failed ASSERT leaves only this function, so the calling test goes on unless it checks for a
// fatal failure.
void ProgramTest::Choose(int id) const {
  HWND option = Item(id);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(option) != FALSE; })) << "option " << id << " stays disabled";
  Click(option);
  ASSERT_TRUE(WaitUntil([&] { return Checked(option); })) << "option " << id << " was not picked";
}

HWND ProgramTest::Open(int buttonId, const wchar_t* className) const {
  HWND window = program.Window(className);
  if (!window) return nullptr;
  Click(Item(buttonId));
  // Visibility alone would pass at once for a window already open behind another.
  if (!WaitUntil([&] { return IsWindowVisible(window) && GetForegroundWindow() == window; })) return nullptr;
  return window;
}

void ExpectMessageBox(const Program& program, HWND box, const std::wstring& title, const std::wstring& text) {
  EXPECT_EQ(Title(box), title);
  EXPECT_EQ(Text(GetDlgItem(box, 0xFFFF)), text);
  int buttons = 0;
  EnumChildWindows(box, CountButtons, reinterpret_cast<LPARAM>(&buttons));
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(Text(GetDlgItem(box, IDOK)), L"OK");
  EXPECT_EQ(GetWindow(box, GW_OWNER), program.Main());
  EXPECT_TRUE(IsCentredOnScreen(box));
  EXPECT_FALSE(IsWindowEnabled(program.Main()));
  for (const wchar_t* form : {L"TFormAide", L"TFormAbout"}) {
    HWND window = program.Window(form);
    // A hidden form may stay enabled, since nobody can reach it.
    if (IsWindowVisible(window)) {
      EXPECT_FALSE(IsWindowEnabled(window)) << "usable behind the box";
    }
  }
}

}  // namespace e2e
