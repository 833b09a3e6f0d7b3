// Faults from outside while the program writes: its process killed at random moments, and a
// disk with no room left. The file must always be whole, old or new, never torn or gone.
#include <algorithm>
#include <cstdio>
#include <random>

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

// The random moments can be replayed: the run prints where it started from, and
// TARVELLE_KILL_START makes another run start there.
unsigned StartValue() {
  wchar_t text[32] = L"";
  if (GetEnvironmentVariableW(L"TARVELLE_KILL_START", text, 32)) return static_cast<unsigned>(_wtoi64(text));
  return std::random_device{}();
}

TEST(Faults, KilledWhileWritingTheFileIsAlwaysWholeAndTheNextWriteWorks) {
  const unsigned start = StartValue();
  std::printf("kill moments from TARVELLE_KILL_START=%u\n", start);
  std::mt19937 random(start);

  // Each of the three keys is replaced where it stands, so every stage of the press differs:
  // the file as it was, then after "wm", "grmf" and "grmode" in the order they are written.
  const std::string head = OtherSections(6u << 20, "a"), tail = OtherSections(2u << 20, "z");
  const std::string stages[] = {
      head + "[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=67\r\n" + tail,
      head + "[setup]\r\nwm=134\r\ngrmode=2\r\ngrmf=67\r\n" + tail,
      head + "[setup]\r\nwm=134\r\ngrmode=2\r\ngrmf=4\r\n" + tail,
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
    ASSERT_EQ(ReadBytes(file), stages[3]);
  }
  std::printf("one press on %zu bytes: %lu ms\n", stages[0].size(), static_cast<unsigned long>(pressMs));

  constexpr int kKills = 50;
  int seen[4] = {};
  WriteBytes(file, stages[0]);
  // Leftover temporary files are not cleared between kills: each press must step over them.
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
  std::printf("stages left by the kills: old %d, wm %d, grmf %d, new %d; temporary files left: %zu\n", seen[0],
              seen[1], seen[2], seen[3], Leftovers(folder).size());
  EXPECT_GT(seen[0] + seen[1] + seen[2], 0) << "no kill landed before the press ended";
  EXPECT_GT(seen[1] + seen[2] + seen[3], 0) << "no kill landed after a write";

  // Whatever the kills left behind, the next press writes the new file.
  WriteBytes(file, stages[0]);
  Program program;
  SetText(Control(program.Main(), IDC_EDITOPTIONS1), folder.Path());
  EXPECT_EQ(PressConfigurer(program), L"Information");
  EXPECT_TRUE(ReadBytes(file) == stages[3]) << "the write after the kills went wrong";
}

// A small file system of its own, mounted by the test run (tests/e2e/small-disk) where it may.
std::wstring SmallDisk() {
  wchar_t path[MAX_PATH] = L"";
  if (!GetEnvironmentVariableW(L"TARVELLE_SMALL_DISK", path, MAX_PATH)) return L"";
  std::wstring root = path;
  std::replace(root.begin(), root.end(), L'/', L'\\');
  return Exists(root + L"\\mounted") ? root : L"";
}

// Fills the disk to the last byte; gives the error that stopped it.
DWORD Fill(const std::wstring& path) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return GetLastError();
  const std::string block(4096, 'f');
  DWORD put = 0;
  while (WriteFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &put, nullptr) && put == block.size()) {
  }
  const DWORD error = GetLastError();
  // The last bytes that still fit, so not even a small temporary file has room.
  while (WriteFile(file.get(), block.data(), 1, &put, nullptr) && put == 1) {
  }
  return error;
}

TEST(Faults, AFullDiskGivesTheErrorBoxAndKeepsTheOldFile) {
  const std::wstring disk = SmallDisk();
  if (disk.empty()) GTEST_SKIP() << "no small file system mounted: mounting one needs root";
  const std::wstring file = disk + L"\\Zelva.ini", filler = disk + L"\\filler";
  const std::string old = OtherSections(200u << 10, "a") + "[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=67\r\n";
  WriteBytes(file, old);
  ASSERT_EQ(Fill(filler), static_cast<DWORD>(ERROR_DISK_FULL));

  Program program;
  SetText(Control(program.Main(), IDC_EDITOPTIONS1), disk);
  EXPECT_EQ(PressConfigurer(program), L"Erreur");
  EXPECT_TRUE(ReadBytes(file) == old) << "the old file was damaged";
  std::vector<std::wstring> entries;
  WIN32_FIND_DATAW data;
  win::UniqueFind find(FindFirstFileW((disk + L"\\*").c_str(), &data));
  ASSERT_TRUE(find);
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") entries.push_back(name);
  } while (FindNextFileW(find.get(), &data));
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::wstring>{L"Zelva.ini", L"filler", L"mounted"})) << "a temporary file was left";

  // With room again, the same press goes through: it was the disk, nothing else.
  ASSERT_TRUE(DeleteFileW(filler.c_str()));
  EXPECT_EQ(PressConfigurer(program), L"Information");
  EXPECT_TRUE(ReadBytes(file) == OtherSections(200u << 10, "a") + "[setup]\r\nwm=134\r\ngrmode=1\r\ngrmf=4\r\n");
  DeleteFileW(file.c_str());
}

}  // namespace
}  // namespace e2e
