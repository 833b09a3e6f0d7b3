// Faults from outside while the program writes: its process killed at random moments, and a
// disk with no room left. The file must always be whole, old or new, never torn or gone.
#include <algorithm>
#include <cstdio>
#include <random>

#include "../shared/Replay.h"
#include "Steps.h"

namespace e2e {
namespace {

using namespace layout;

// Presses "&Configurer", answers the box and gives its title; empty when no box came.
std::wstring PressConfigurer(const Program& program) {
  Click(Control(program.Main(), IDC_BTNCONF));
  HWND box = program.WaitForBox();
  if (!box) return L"";
  const std::wstring title = Title(box);
  Click(GetDlgItem(box, IDOK));
  WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); });
  return title;
}

std::vector<std::wstring> Leftovers(const TempFolder& folder) {
  std::vector<std::wstring> found;
  for (const std::wstring& name : folder.Entries())
    if (name != L"Zelva.ini") found.push_back(name);
  return found;
}

TEST(Faults, KilledWhileWritingTheFileIsAlwaysWholeAndTheNextWriteWorks) {
  std::mt19937 random = replay::Random("TARVELLE_KILL_START", "kill moments");

  // All three keys are replaced where they stand, in one change: a kill leaves the file as it
  // was or with all of them, never a configuration half written.
  const std::string head = OtherSections(6u << 20, "a"), tail = OtherSections(2u << 20, "z");
  const std::string stages[] = {
      head + "[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=67\r\n" + tail,
      head + "[setup]\r\nwm=134\r\ngrmode=1\r\ngrmf=4\r\n" + tail,
  };
  TempFolder folder;
  const std::wstring file = folder.File(L"Zelva.ini");

  // How long one whole press takes here, so the kills are spread across it.
  DWORD pressMs = 0;
  {
    WriteBytes(file, stages[0]);
    Program program;
    SetText(Control(program.Main(), IDC_EDITOPTIONS1), folder.Path());
    const DWORD before = GetTickCount();
    ASSERT_EQ(PressConfigurer(program), L"Information");
    pressMs = GetTickCount() - before;
    ASSERT_EQ(ReadBytes(file), stages[1]);
  }
  std::printf("one press on %zu bytes: %lu ms\n", stages[0].size(), static_cast<unsigned long>(pressMs));

  constexpr int kKills = 50;
  int seen[2] = {};
  WriteBytes(file, stages[0]);
  // A kill can leave the press's new text beside the file; the presses that follow clear it.
  for (int kill = 0; kill < kKills; ++kill) {
    Program program;
    SetText(Control(program.Main(), IDC_EDITOPTIONS1), folder.Path());
    const DWORD delay = std::uniform_int_distribution<DWORD>(0, pressMs + pressMs / 4)(random);
    Click(Control(program.Main(), IDC_BTNCONF));
    Sleep(delay);
    TerminateProcess(program.Process(), 9);
    ASSERT_EQ(WaitForSingleObject(program.Process(), kPatience), WAIT_OBJECT_0);

    const std::string now = ReadBytes(file);
    const auto stage = std::find(std::begin(stages), std::end(stages), now);
    ASSERT_TRUE(stage != std::end(stages)) << "kill " << kill << " after " << delay << " ms left " << now.size()
                                       << " bytes that are none of the stages";
    ++seen[stage - std::begin(stages)];
    WriteBytes(file, stages[0]);
  }
  std::printf("texts left by the kills: old %d, new %d; files left beside it: %zu\n", seen[0], seen[1],
              Leftovers(folder).size());
  EXPECT_GT(seen[0], 0) << "no kill landed before the commit";
  EXPECT_GT(seen[1], 0) << "no kill landed after the commit";

  // Whatever the kills left behind, the next press writes the new file.
  WriteBytes(file, stages[0]);
  Program program;
  SetText(Control(program.Main(), IDC_EDITOPTIONS1), folder.Path());
  EXPECT_EQ(PressConfigurer(program), L"Information");
  EXPECT_TRUE(ReadBytes(file) == stages[1]) << "the write after the kills went wrong";
  EXPECT_EQ(Leftovers(folder), std::vector<std::wstring>{}) << "temporary files outlived the next press";
}

// On a small file system of its own, mounted by the test run (tests/shared/small-disk) where it may.
TEST(Faults, NeedsRoot_AFullDiskGivesTheErrorBoxAndKeepsTheOldFile) {
  const std::wstring disk = test_files::MadeForTheRun(L"TARVELLE_SMALL_DISK", L"mounted");
  if (disk.empty()) GTEST_SKIP() << "no small file system mounted: mounting one needs root";
  const std::wstring file = disk + L"\\Zelva.ini", filler = disk + L"\\filler";
  const std::string old = OtherSections(200u << 10, "a") + "[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=67\r\n";
  WriteBytes(file, old);
  ASSERT_EQ(test_files::FillDisk(filler), static_cast<DWORD>(ERROR_DISK_FULL));

  Program program;
  SetText(Control(program.Main(), IDC_EDITOPTIONS1), disk);
  EXPECT_EQ(PressConfigurer(program), L"Erreur");
  EXPECT_TRUE(ReadBytes(file) == old) << "the old file was damaged";
  EXPECT_EQ(test_files::EntriesOf(disk), (std::vector<std::wstring>{L"Zelva.ini", L"filler", L"mounted"})) << "a temporary file was left";

  // With room again, the same press goes through: it was the disk, nothing else.
  ASSERT_TRUE(DeleteFileW(filler.c_str()));
  EXPECT_EQ(PressConfigurer(program), L"Information");
  EXPECT_TRUE(ReadBytes(file) == OtherSections(200u << 10, "a") + "[setup]\r\nwm=134\r\ngrmode=1\r\ngrmf=4\r\n");
  DeleteFileW(file.c_str());
}

}  // namespace
}  // namespace e2e
