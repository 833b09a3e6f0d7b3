// The main window's option rules, defaults and configuration writer, on real controls and
// real files, reached the way a user gets there.
#include <gtest/gtest.h>

#include <array>

#include "../shared/Hooks.h"
#include "Support.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "sys/Exception.h"
#include "../shared/ExpectedRules.h"
#include "../shared/ExpectedWrites.h"
#include "../shared/Text.h"

using namespace testing_support;
using win::TRadioButton;

namespace {

class MainWindow : public ::testing::Test {
 protected:
  // The hook counts finished rule passes, which lets the tests wait for passes instead of for a
  // length of time.
  void SetUp() override {
    form = FormPrincipal;
    AfterEachRulePass([this] { ++passes; });
  }
  // Lets the timer run the rule pass a few times, as it does between a user's clicks.
  void LetPassesRun() {
    // With 7 passes done, this waits for the tenth. A failed wait ends only this helper, as a
    // fatal assertion does in GoogleTest, and the calling test goes on.
    const int target = passes + 3;
    ASSERT_TRUE(PumpUntil([&] { return passes >= target; })) << "the rule pass stopped running";
  }
  // Clicks as a user would, then waits, so that the colour rules for the new pair have been
  // applied when it returns.
  void Choose(tarvelle::Edition e, tarvelle::Driver d) {
    Click(form->EditionOption(e));
    Click(form->DriverOption(d));
    LetPassesRun();
  }
  // The order is 256, 32K, 16 million, the same as in the expected arrays it is compared with.
  std::array<bool, 3> EnabledColours() {
    return {form->RBC256.Enabled(), form->RBC32K.Enabled(), form->RBC16M.Enabled()};
  }
  // Returns null if no colour is selected. If two are, it reports a failure and returns the later
  // one.
  TRadioButton* CheckedColour() {
    TRadioButton* found = nullptr;
    for (TRadioButton* r : {&form->RBC256, &form->RBC32K, &form->RBC16M})
      if (r->Checked()) {
        EXPECT_EQ(found, nullptr) << "two colours selected";
        found = r;
      }
    return found;
  }

  // Being a member, the program is built before SetUp runs, so FormPrincipal can be read there.
  Program program;
  TFormPrincipal* form = nullptr;
  int passes = 0;
};

using tarvelle::Colours;
using tarvelle::Driver;
using tarvelle::Edition;

// The first half looks at the window before LetPassesRun, so it sees the designed captions and not
// what the rules make of them.
TEST_F(MainWindow, StartsWithTheDesignedSelection) {
  EXPECT_TRUE(form->RBtn16bit.Checked());
  EXPECT_TRUE(form->RBDrv2.Checked());
  EXPECT_TRUE(form->RBC256.Checked());
  EXPECT_EQ(form->EditOptions1.Text(), L"C:\\Windows");
  EXPECT_EQ(form->EditOptions2.Text(), L"Zelva");
  EXPECT_EQ(form->RBDrv1.Caption(), L"&Zelvane");
  for (TRadioButton* r : {&form->RBtn16bit, &form->RBtn32bit, &form->RBDrv1, &form->RBDrv2, &form->RBDrv3,
                          &form->RBC256, &form->RBC32K, &form->RBC16M})
    EXPECT_TRUE(r->Enabled());
  LetPassesRun();
  // The rule pass's caption has no accelerator.
  EXPECT_EQ(form->RBDrv1.Caption(), L"Zelvane");
  wchar_t shown[64];
  // Reads the caption from the window itself, so the layer's copy and the text on screen are both
  // checked.
  GetWindowTextW(form->RBDrv1.Handle(), shown, 64);
  EXPECT_STREQ(shown, L"Zelvane");
}

TEST_F(MainWindow, EachEditionAndDriverLeadsToItsColours) {
  for (const expected::Rule& c : expected::kRules) {
    SCOPED_TRACE(testing::Message() << "edition " << int(c.edition) << ", driver " << int(c.driver));
    // Start each time from the choice that leaves every colour open, with 16 million chosen.
    Choose(Edition::Bits32, Driver::Standard);
    // A fixed starting colour makes the rounds independent of each other: whatever colour one rule
    // forced is gone before the next is tried.
    Click(form->RBC16M);
    LetPassesRun();
    ASSERT_TRUE(form->RBC16M.Checked());
    Choose(c.edition, c.driver);
    EXPECT_EQ(form->RBDrv1.Caption(), c.caption);
    EXPECT_EQ(EnabledColours(), c.enabled);
    // Where no colour is forced, the 16 million chosen before stays.
    EXPECT_EQ(CheckedColour(), &form->ColourOption(c.forced.value_or(Colours::C16M)));
    // The pass may change colours and the first driver's caption, but the edition and driver the
    // user chose must stay selected.
    EXPECT_TRUE(form->DriverOption(c.driver).Checked());
    EXPECT_TRUE(form->EditionOption(c.edition).Checked());
  }
}

TEST_F(MainWindow, Any32BitStandardColourChoiceSurvivesThePass) {
  Choose(Edition::Bits32, Driver::Standard);
  for (TRadioButton* r : {&form->RBC32K, &form->RBC256, &form->RBC16M}) {
    Click(*r);
    LetPassesRun();
    EXPECT_EQ(CheckedColour(), r);
    EXPECT_EQ(EnabledColours(), (std::array<bool, 3>{true, true, true}));
  }
}

// The third driver is selected here, so the renaming of the first can be told apart from a change
// of selection. Going back to 16 bits restores the name without its accelerator.
TEST_F(MainWindow, SwitchingEditionRenamesTheFirstDriverOnly) {
  Choose(Edition::Bits16, Driver::WinG);
  Click(form->RBtn32bit);
  LetPassesRun();
  EXPECT_EQ(form->RBDrv1.Caption(), L"DirectDraw");
  EXPECT_TRUE(form->RBDrv3.Checked());
  Click(form->RBtn16bit);
  LetPassesRun();
  EXPECT_EQ(form->RBDrv1.Caption(), L"Zelvane");
  EXPECT_TRUE(form->RBDrv3.Checked());
}

TEST_F(MainWindow, DefaultsSelectWithoutTouchingTheEnabledFlags) {
  // This choice leaves 32K checked, and both fields are then changed, so the button has something
  // to put back in every group it is checked for.
  Choose(Edition::Bits16, Driver::First);
  ASSERT_TRUE(form->RBC32K.Checked());
  form->EditOptions1.SetText(L"");
  form->EditOptions2.SetText(L"autre");
  const auto enabledBefore = EnabledColours();
  form->BtnDefaut.Click();
  EXPECT_TRUE(form->RBtn32bit.Checked());
  EXPECT_FALSE(form->RBtn16bit.Checked());
  EXPECT_TRUE(form->RBDrv2.Checked());
  EXPECT_FALSE(form->RBDrv1.Checked());
  EXPECT_EQ(CheckedColour(), &form->RBC16M);
  EXPECT_EQ(form->EditOptions1.Text(), L"C:\\Windows");
  EXPECT_EQ(form->EditOptions2.Text(), L"Zelva");
  // Compared before LetPassesRun, because the next rule pass does change the flags: after it all
  // three colours are open.
  EXPECT_EQ(EnabledColours(), enabledBefore) << "the button itself changed enabled flags";
  LetPassesRun();
  EXPECT_EQ(EnabledColours(), (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(CheckedColour(), &form->RBC16M);
}

// The pass runs all the time, so any message it sent without need would go to the controls again
// and again while the user works.
TEST_F(MainWindow, APassOnAnUnchangedSelectionSendsNothing) {
  Choose(Edition::Bits16, Driver::First);
  MessageLog log;
  for (TRadioButton* r : {&form->RBtn16bit, &form->RBtn32bit, &form->RBDrv1, &form->RBDrv2, &form->RBDrv3,
                          &form->RBC256, &form->RBC32K, &form->RBC16M})
    log.Watch(r->Handle());
  log.Watch(form->EditOptions1.Handle());
  log.Watch(form->EditOptions2.Handle());
  LetPassesRun();
  // The handler is also called directly. With the three timer passes waited for above, at least 13
  // passes go by in which nothing may be sent.
  for (int i = 0; i < 10; ++i) form->Timer1Timer(&form->Timer1);
  EXPECT_TRUE(log.Messages().empty()) << "first message: 0x" << std::hex << log.Messages().front();
}

// An empty directory field composes "\  nom  .ini": the root of the current drive, here a drive
// of the run's own.
TEST_F(MainWindow, NeedsHost_FieldsAreNeverRefilled) {
  RunDriveAsCurrent drive;
  if (drive.Drive().empty()) GTEST_SKIP() << "no drive of the run's own (tests/win/unix-files makes it under Wine)";
  // The listing after the press is compared exactly, so a leftover file would be taken for
  // something this press wrote.
  ASSERT_EQ(test_files::EntriesOf(drive.Root()), std::vector<std::wstring>{}) << "left over from an earlier test";
  form->EditOptions1.SetText(L"");
  form->EditOptions2.SetText(L"  nom  ");
  LetPassesRun();
  BoxRecorder boxes;
  form->BtnConf.Click();
  LetPassesRun();
  EXPECT_EQ(form->EditOptions1.Text(), L"");
  EXPECT_EQ(form->EditOptions2.Text(), L"  nom  ");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].type, win::mtInformation);
  const std::wstring atRoot = drive.Root() + L"\\  nom  .ini";
  EXPECT_EQ(test_files::EntriesOf(drive.Root()), std::vector<std::wstring>{L"  nom  .ini"});
  // No option was clicked, so the file must be the one for the starting selection: 16 bits,
  // standard driver, 256 colours.
  EXPECT_EQ(ReadBytes(atRoot), expected::WriteFor(Edition::Bits16, Driver::Standard, Colours::C256).file);
  // The drive outlasts the test, and a file left on it would fail the check for an empty root on
  // the next run.
  DeleteFileW(atRoot.c_str());
}

// ----------------------------------------------------------------------------------------------
// "&Configurer"

// The name the press's accessor was made with, as the commit is told it, for the life of the object.
class CommittedName {
 public:
  // The name stays empty until a commit happens, and a later commit overwrites it. The hook holds
  // this object's address, so the object must stay where it was made.
  CommittedName() : hook_([this](const std::wstring& file) { name = file; }) {}
  std::wstring name;

 private:
  // Declared after name, so the hook is destroyed first and can't write to a string that is
  // already gone.
  test_hooks::BeforeCommit hook_;
};

// The choice as the program holds it and as the user sees it: each option's selection, its
// check mark, whether it can be chosen and its caption; and the two fields.
struct Option {
  // checked is the layer's record and marked the control's own check mark. Keeping both means a
  // press that upsets only one of them still shows up as a difference.
  bool checked, marked, enabled;
  std::wstring caption;
  bool operator==(const Option& o) const {
    return checked == o.checked && marked == o.marked && enabled == o.enabled && caption == o.caption;
  }
};
struct Seen {
  std::array<Option, 8> options;
  std::wstring directory, name;
  bool operator==(const Seen& o) const { return options == o.options && directory == o.directory && name == o.name; }
  // GoogleTest finds this by argument lookup and uses it to print both sides when a comparison
  // fails.
  friend void PrintTo(const Seen& s, std::ostream* out) {
    for (const Option& o : s.options)
      *out << (o.checked ? "checked" : "unchecked") << (o.marked ? " marked" : "")
           << (o.enabled ? "" : " disabled") << " \"" << test_text::Utf8(o.caption) << "\"; ";
    *out << "directory \"" << test_text::Utf8(s.directory) << "\", name \"" << test_text::Utf8(s.name) << "\"";
  }
};

class Configure : public MainWindow {
 protected:
  // The colour is clicked only after the passes for the edition and driver, which could otherwise
  // replace it or still have it disabled. The second wait lets the rules act on the full choice
  // before a test presses the button.
  void Select(Edition e, Driver d, Colours c) {
    Choose(e, d);
    Click(form->ColourOption(c));
    LetPassesRun();
  }
  // The two texts are set as they are, with no separator added or removed, so tests can try
  // unusual paths and names.
  void PointAt(const std::wstring& directory, const std::wstring& name) {
    form->EditOptions1.SetText(directory);
    form->EditOptions2.SetText(name);
  }
  // Taken before and after a press to show that the press left the window alone. Captions and
  // fields are read from the windows themselves.
  Seen Selection() {
    Seen s;
    size_t i = 0;
    // The eight buttons fill the eight places of the array in this order, so a button added here
    // needs a larger array.
    for (TRadioButton* r : {&form->RBtn16bit, &form->RBtn32bit, &form->RBDrv1, &form->RBDrv2, &form->RBDrv3,
                            &form->RBC256, &form->RBC32K, &form->RBC16M})
      s.options[i++] = Option{r->Checked(), SendMessageW(r->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED,
                              r->Enabled(), TextOf(r->Handle())};
    s.directory = TextOf(form->EditOptions1.Handle());
    s.name = TextOf(form->EditOptions2.Handle());
    return s;
  }
  TempDir dir;
};

TEST_F(Configure, EachChoiceWritesItsKeysThenConfirms) {
  int n = 0;
  for (const expected::Write& c : expected::kWrites) {
    // Each case gets a file of its own, case1.ini, case2.ini and so on, so every one starts
    // without an existing file.
    const std::wstring name = L"case" + std::to_wstring(++n);
    SCOPED_TRACE(testing::Message() << "case " << n);
    Select(c.edition, c.driver, c.colours);
    PointAt(dir.Path(), name);
    BoxRecorder boxes;
    std::string fileWhenShown;
    // Reads the file while the message box is still open, which catches a confirmation shown
    // before the keys are written.
    boxes.whileOpen = [&](const ShownBox&) { fileWhenShown = ReadBytes(dir.File(name + L".ini")); };
    const auto before = Selection();
    CommittedName committed;
    form->BtnConf.Click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].type, win::mtInformation);
    EXPECT_EQ(boxes.boxes[0].text, expected::Confirmation(c));
    // The message comes once every write is in the file.
    EXPECT_EQ(fileWhenShown, c.file);
    EXPECT_EQ(ReadBytes(dir.File(name + L".ini")), c.file);
    EXPECT_EQ(committed.name, dir.File(name + L".ini"));
    EXPECT_EQ(Selection(), before);
    EXPECT_EQ(form->EditOptions1.Text(), dir.Path());
  }
}

TEST_F(Configure, TheDefaultsOfTheWindowWriteThe16BitStandardConfiguration) {
  // The field ends in a backslash and the program adds another. The commit is told the path with
  // both, and Windows opens the same file as with one.
  PointAt(dir.Path() + L"\\", L"Zelva");  // a doubled separator goes through as composed
  BoxRecorder boxes;
  CommittedName committed;
  form->BtnConf.Click();
  EXPECT_EQ(ReadBytes(dir.File(L"Zelva.ini")), "[setup]\r\nwm=134\r\ngrmf=4\r\ngrmode=1\r\n");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(committed.name, dir.Path() + L"\\\\Zelva.ini");
  // An empty name gives a file called ".ini".
  PointAt(dir.Path(), L"");
  form->BtnConf.Click();
  EXPECT_EQ(ReadBytes(dir.File(L".ini")), "[setup]\r\nwm=134\r\ngrmf=4\r\ngrmode=1\r\n");
}

// Section and key names match whatever their case: GRMODE=9 becomes GRMODE=2 in its place, with
// its spelling kept. The missing wm and grmf go in after sound=on, the section's last key, and
// before the comment that follows it. The last line still has no line break.
TEST_F(Configure, AnExistingFileKeepsEverythingButTheThreeKeys) {
  const std::string before =
      "; my notes\r\n[display]\r\nmode=full\r\n\r\n[Setup]\r\nGRMODE=9\r\nsound=on\r\n; end of setup\r\n[last]\r\nk=v";
  WriteBytes(dir.File(L"Zelva.ini"), before);
  PointAt(dir.Path(), L"Zelva");
  Select(Edition::Bits32, Driver::Standard, Colours::C32K);
  BoxRecorder boxes;
  form->BtnConf.Click();
  const std::string after =
      "; my notes\r\n[display]\r\nmode=full\r\n\r\n[Setup]\r\nGRMODE=2\r\nsound=on\r\nwm=6\r\ngrmf=6\r\n"
      "; end of setup\r\n[last]\r\nk=v";
  EXPECT_EQ(ReadBytes(dir.File(L"Zelva.ini")), after);
  // Pressing again writes the same values and says so again; the file stays the same.
  form->BtnConf.Click();
  EXPECT_EQ(ReadBytes(dir.File(L"Zelva.ini")), after);
  // One recorder covers both presses, so two boxes mean one confirmation for each.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, boxes.boxes[1].text);
}

// The press must not create the missing directory. Both editions are tried, and the selection and
// the fields have to survive the failure so that the user can correct the path and press again.
TEST_F(Configure, AMissingDirectoryShowsOnlyTheErrorBox) {
  PointAt(dir.File(L"nowhere"), L"Zelva");
  for (Edition e : {Edition::Bits16, Edition::Bits32}) {
    Choose(e, Driver::Standard);
    BoxRecorder boxes;
    const auto before = Selection();
    form->BtnConf.Click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].type, win::mtError);
    EXPECT_EQ(boxes.boxes[0].text, expected::kWriteFailed);
    EXPECT_TRUE(dir.Entries().empty());
    EXPECT_EQ(Selection(), before);
    EXPECT_EQ(form->EditOptions1.Text(), dir.File(L"nowhere"));
  }
}

// One press is one change: a failure once the keys are edited, as the commit meets it, leaves
// the file byte for byte as it was, new or old, and shows the one error box.
TEST_F(Configure, AFailureBeforeTheCommitLeavesTheFileAsItWas) {
  // The keys are in another order than a new file has them, and the other lines must survive too.
  // With 16 bits a completed press would turn wm=6 into wm=134, so a partial write would show.
  const std::string old = "; kept\r\n[setup]\r\nwm=6\r\ngrmode=1\r\ngrmf=4\r\n[other]\r\nk=v\r\n";
  struct Case {
    Edition edition;
    bool existing;
  };
  for (const Case& c : {Case{Edition::Bits16, true}, Case{Edition::Bits32, true}, Case{Edition::Bits16, false}}) {
    SCOPED_TRACE(testing::Message() << (c.edition == Edition::Bits16 ? "16" : "32") << " bits, "
                                    << (c.existing ? "existing file" : "new file"));
    const std::wstring path = dir.File(L"Zelva.ini");
    // Clears what the case before left. In the first case there is nothing to delete, and the
    // call's failure doesn't matter.
    DeleteFileW(path.c_str());
    if (c.existing) WriteBytes(path, old);
    PointAt(dir.Path(), L"Zelva");
    Choose(c.edition, Driver::Standard);
    int commits = 0;
    BoxRecorder boxes;
    {
      // Throwing here stands for a write that fails at the last moment, after the new text has
      // been worked out. The hook lives only for this block, so it is gone before the results are
      // checked.
      const test_hooks::BeforeCommit hook([&](const std::wstring& file) {
        ++commits;
        throw tarvelle::sys::Exception(L"Impossible d'\u00e9crire dans " + file);
      });
      form->BtnConf.Click();
    }
    // A failed commit isn't tried again.
    EXPECT_EQ(commits, 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].type, win::mtError);
    EXPECT_EQ(boxes.boxes[0].text, expected::kWriteFailed);
    EXPECT_EQ(ReadBytes(path), c.existing ? old : "");
    // An absent file and an empty one both read as an empty string here, so the listing is what
    // proves that no new file was left. It also shows that no temporary file stayed behind.
    EXPECT_EQ(dir.Entries(), c.existing ? std::vector<std::wstring>{L"Zelva.ini"} : std::vector<std::wstring>{});
  }
}

}  // namespace
