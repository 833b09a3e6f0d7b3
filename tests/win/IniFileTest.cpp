// The profile-file accessor on real files: what it writes, and that a failed write leaves
// everything exactly as it was.
#include <gtest/gtest.h>

#include "Support.h"
#include "win/Handles.h"
#include "win/IniFiles.h"
#include "win/SysUtils.h"

using namespace testing_support;
using win::TIniFile;

namespace {

// Expects the write to fail with the accessor's message, and nothing in the folder to change.
void ExpectRefused(const TempDir& dir, const std::wstring& path) {
  const auto before = dir.Entries();
  TIniFile ini(path);
  try {
    ini.WriteString(L"setup", L"wm", L"6");
    ADD_FAILURE() << "write accepted";
  } catch (const win::Exception& e) {
    EXPECT_EQ(e.Message(), L"Impossible d'écrire dans " + path);
  }
  EXPECT_EQ(dir.Entries(), before);
}

TEST(IniFile, CreatingTheAccessorTouchesNoFile) {
  TempDir dir;
  TIniFile ini(dir.File(L"Zelva.ini"));
  EXPECT_EQ(ini.FileName(), dir.File(L"Zelva.ini"));
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(IniFile, WritesANewFileAndEditsAnExistingOneInPlace) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini");
  TIniFile ini(path);
  ini.WriteString(L"setup", L"wm", L"134");
  ini.WriteString(L"setup", L"grmf", L"4");
  EXPECT_EQ(ReadBytes(path), "[setup]\r\nwm=134\r\ngrmf=4\r\n");
  EXPECT_EQ(dir.Entries(), std::vector<std::wstring>{L"Zelva.ini"});

  const std::string mixed("; notes\n[other]\nx=1\n\n[SETUP]\nWM = 7\ndata=a\0b\n", 42);
  WriteBytes(path, mixed);
  ini.WriteString(L"setup", L"wm", L"6");
  EXPECT_EQ(ReadBytes(path), std::string("; notes\n[other]\nx=1\n\n[SETUP]\nWM =6\ndata=a\0b\n", 41));
}

TEST(IniFile, RefusesWhatCannotBeWrittenAndChangesNothing) {
  TempDir dir;
  // Names the file system can't hold, and devices: opening some of those would block for ever.
  for (const wchar_t* name : {L"a*b.ini", L"a?b.ini", L"a|b.ini", L"a<b.ini", L"a>b.ini", L"a\"b.ini", L"a:b.ini",
                              L"CON.ini", L"NUL.ini", L"aux.ini", L"COM1.ini", L"LPT1.ini", L"CON.ini.ini",
                              L"nul .ini"}) {
    SCOPED_TRACE(testing::Message() << std::string(name, name + wcslen(name)));
    ExpectRefused(dir, dir.File(name));
  }
  ExpectRefused(dir, dir.File(L"missing\\Zelva.ini"));
  ExpectRefused(dir, L"");
}

TEST(IniFile, RefusesADirectoryInTheWayAFileAsDirectoryAndAReadOnlyFile) {
  TempDir dir;
  ASSERT_TRUE(CreateDirectoryW(dir.File(L"Zelva.ini").c_str(), nullptr));
  ExpectRefused(dir, dir.File(L"Zelva.ini"));

  WriteBytes(dir.File(L"plain.txt"), "x");
  ExpectRefused(dir, dir.File(L"plain.txt\\Zelva.ini"));

  const std::wstring locked = dir.File(L"ro.ini");
  WriteBytes(locked, "[setup]\r\nwm=134\r\n");
  ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
  ExpectRefused(dir, locked);
  EXPECT_EQ(ReadBytes(locked), "[setup]\r\nwm=134\r\n");
}

TEST(IniFile, RefusesAFileAnotherProgramHoldsWithoutSharing) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini");
  WriteBytes(path, "[setup]\r\nwm=134\r\n");
  win::UniqueFile held(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  ExpectRefused(dir, path);
  held.reset();
  EXPECT_EQ(ReadBytes(path), "[setup]\r\nwm=134\r\n");
  TIniFile(path).WriteString(L"setup", L"wm", L"6");
  EXPECT_EQ(ReadBytes(path), "[setup]\r\nwm=6\r\n");
}

TEST(IniFile, KeepsTheFilesAttributesAndStepsOverLeftovers) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini");
  WriteBytes(path, "[setup]\r\nwm=134\r\n");
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  // Temporary files an interrupted run could have left, under every name the next run might pick.
  for (int i = 0; i < 0x10000; i += 0x111) {
    wchar_t name[32];
    wsprintfW(name, L"~tv%04X.tmp", i);
    WriteBytes(dir.File(name), "leftover");
  }
  const auto before = dir.Entries();
  TIniFile(path).WriteString(L"setup", L"grmf", L"4");
  EXPECT_EQ(ReadBytes(path), "[setup]\r\nwm=134\r\ngrmf=4\r\n");
  EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(dir.Entries(), before);
}

TEST(IniFile, PathsWithCharactersOutsideTheAnsiCodePageReachTheFileSystem) {
  TempDir dir;
  const std::wstring sub = dir.File(L"Ελληνικά 漢字 \U0001F600");
  ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  const std::wstring path = sub + L"\\Zelva \u00E9\u4E2D.ini";
  TIniFile(path).WriteString(L"setup", L"wm", L"6");
  EXPECT_EQ(ReadBytes(path), "[setup]\r\nwm=6\r\n");
}

}  // namespace
