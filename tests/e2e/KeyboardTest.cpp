// The program worked from the keyboard alone: Tab order, the Alt+letter accelerators and Escape.
#include <functional>

#include "Steps.h"

namespace e2e {
namespace {

using namespace layout;

using Keyboard = ProgramTest;

// The list ends on the button that has the focus at the start, so ten Tabs make one full round.
TEST_F(Keyboard, TabGoesThroughTheControlsInLayoutOrder) {
  // Each group is entered at its checked option only; then round to the start.
  const int order[] = {IDC_BTNAIDE,   IDC_BTNABOUT,  IDC_BTNQUITTER, IDC_EDITOPTIONS1, IDC_EDITOPTIONS2,
                       IDC_BTNDEFAUT, IDC_RBTN16BIT, IDC_RBDRV2,     IDC_RBC256,       IDC_BTNCONF};
  // Fatal, since every entry in the list counts from this control: another start would shift them
  // all.
  ASSERT_EQ(program.Focus(), Item(IDC_BTNCONF));
  for (int id : order) {
    PressKey(VK_TAB);
    HWND expected = Item(id);
    // The focus moves in another process, some time after the key, so it is polled before the next
    // Tab is sent.
    EXPECT_TRUE(WaitUntil([&] { return program.Focus() == expected; }))
        << "expected control " << id << ", focus on " << GetDlgCtrlID(program.Focus());
  }
}

struct KeyStep {
  const char* what;
  WORD key;
  bool alt;
  // Polled after the key. It should be false beforehand, or the step passes without the key having
  // done anything.
  std::function<bool()> done;
};

class Accelerators : public ProgramTest {
 protected:
  void Run(const std::vector<KeyStep>& steps) {
    for (const KeyStep& step : steps) {
      SCOPED_TRACE(step.what);
      if (step.alt)
        PressAlt(step.key);
      else
        PressKey(step.key);
      // A step that fails does not stop the run, so the steps after it may fail only because of
      // the state it left.
      EXPECT_TRUE(WaitUntil([&] { return step.done(); }));
    }
  }
  bool Picked(int id) const { return Checked(Item(id)); }
  // Being visible is not enough: the next step's key is meant for this window, so it must be in
  // the foreground too.
  bool InFront(const wchar_t* className) const {
    HWND window = program.Window(className);
    return IsWindowVisible(window) && GetForegroundWindow() == window;
  }
  bool HiddenAndBack(const wchar_t* className) const {
    return !IsWindowVisible(program.Window(className)) && GetForegroundWindow() == main;
  }
};

// Escape, in the help and About windows, hides them; the program runs on to Alt+Q.
TEST_F(Accelerators, AltLettersPickOptionsAndPressButtons) {
  // Both fields get text unlike the defaults, so that the Alt+D step can see them put back.
  SetText(Item(IDC_EDITOPTIONS1), L"D:\\ailleurs");
  SetText(Item(IDC_EDITOPTIONS2), L"autre");
  // The order matters, as each step starts from the state the one before left. Alt+7 needs the 32
  // bits picked by Alt+3, and takes the colours off 256 so that Alt+M can be seen to force them
  // back. Alt+Q comes last because it ends the program.
  Run({
      {"Alt+3 picks 32 bits", '3', true,
       [this] {
         // The enabled colours show that the rule pass has run, not just that the button is
         // checked: at 16 bits with the standard driver only 256 is enabled, and Alt+7 would have
         // nothing to pick.
         return Picked(IDC_RBTN32BIT) && EnabledColours() == ColourFlags{true, true, true};
       }},
      {"Alt+7 picks 32 768", '7', true, [this] { return Picked(IDC_RBC32K); }},
      {"Alt+M picks WinG, which forces 256", 'M', true, [this] { return Picked(IDC_RBDRV3) && Picked(IDC_RBC256); }},
      {"Alt+1 picks 16 bits", '1', true, [this] { return Picked(IDC_RBTN16BIT); }},
      {"Alt+D restores the defaults", 'D', true,
       [this] {
         return Selected() == Selection{IDC_RBTN32BIT, IDC_RBDRV2, IDC_RBC16M} &&
                Text(Item(IDC_EDITOPTIONS1)) == L"C:\\Windows" && Text(Item(IDC_EDITOPTIONS2)) == L"Zelva";
       }},
      {"Alt+A shows the help", 'A', true, [this] { return InFront(L"TFormAide"); }},
      {"Escape hides it as its button does", VK_ESCAPE, false, [this] { return HiddenAndBack(L"TFormAide"); }},
      {"Alt+A shows it again", 'A', true, [this] { return InFront(L"TFormAide"); }},
      {"Alt+F closes it", 'F', true, [this] { return HiddenAndBack(L"TFormAide"); }},
      {"Alt+P shows About", 'P', true, [this] { return InFront(L"TFormAbout"); }},
      {"Escape hides it as its OK does", VK_ESCAPE, false, [this] { return HiddenAndBack(L"TFormAbout"); }},
      {"Alt+P shows it again", 'P', true, [this] { return InFront(L"TFormAbout"); }},
      {"Enter presses its OK", VK_RETURN, false, [this] { return HiddenAndBack(L"TFormAbout"); }},
      {"Alt+Q quits", 'Q', true, [this] { return !program.Running(); }},
  });
}

}  // namespace
}  // namespace e2e
