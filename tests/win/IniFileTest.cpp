// The profile-file accessor on real files: what it writes, and that a failed write leaves
// everything exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <thread>

#include "../shared/Hooks.h"
#include "Accessor.h"
#include "Support.h"
#include "sys/Handles.h"
#include "profile/Files.h"
#include "profile/IniFiles.h"
#include "profile/PressLock.h"
#include "sys/Exception.h"
#include "config/ProfileText.h"

using namespace testing_support;
using namespace accessor_testing;
using tarvelle::profile::TIniFile;

namespace {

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
  tarvelle::sys::UniqueFile held(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  ExpectRefused(dir, path);
  held.reset();
  EXPECT_EQ(ReadBytes(path), "[setup]\r\nwm=134\r\n");
  TIniFile(path).WriteString(L"setup", L"wm", L"6");
  EXPECT_EQ(ReadBytes(path), "[setup]\r\nwm=6\r\n");
}

TEST(IniFile, KeepsTheFilesAttributesAndClearsOnlyWhatItsOwnPressesLeftOfIt) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini");
  WriteBytes(path, "[setup]\r\nwm=134\r\n");
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  // What an interrupted press on this file left: its new text, and an older version's journal.
  WriteBytes(dir.File(L"Zelva.ini.tarvelle-new"), "[setup]\r\nwm=6\r\n");
  WriteBytes(dir.File(L"Zelva.ini.tarvelle-journal"), "TVJOURN1");
  // Others' files stay whatever they look like, another configuration file's leftovers too.
  const std::vector<std::wstring> others{L"other.ini.tarvelle-journal", L"other.ini.tarvelle-new", L"Zelva.ini.tmp",
                                         L"Zelva.ini.tarvelle-new.bak", L"~tv0000.tmp", L"~tvAB12.tmp"};
  for (const std::wstring& name : others) WriteBytes(dir.File(name), "someone else's");

  TIniFile(path).WriteString(L"setup", L"grmf", L"4");
  EXPECT_EQ(ReadBytes(path), "[setup]\r\nwm=134\r\ngrmf=4\r\n");
  EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  std::vector<std::wstring> kept = others;
  kept.push_back(L"Zelva.ini");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(dir.Entries(), kept);
  for (const std::wstring& name : others) EXPECT_EQ(ReadBytes(dir.File(name)), "someone else's");

  // Its own leftover held open by another program (a scanner, say) is stepped over, not waited for.
  const std::wstring leftover = dir.File(L"Zelva.ini.tarvelle-new");
  WriteBytes(leftover, "[setup]\r\nwm=6\r\n");
  tarvelle::sys::UniqueFile held(CreateFileW(leftover.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  TIniFile(path).WriteString(L"setup", L"grmode", L"1");
  EXPECT_EQ(ReadBytes(path), "[setup]\r\nwm=134\r\ngrmf=4\r\ngrmode=1\r\n");
  held.reset();
  EXPECT_EQ(ReadBytes(leftover), "[setup]\r\nwm=6\r\n");
}

// Backup tools find changed files by the archive flag, which every write sets on Windows.
TEST(IniFile, NeedsWindows_AChangedFileIsMarkedForBackupWhicheverWayItIsWritten) {
  TempDir dir;
  const std::wstring plain = dir.File(L"Zelva.ini"), linked = dir.File(L"linked.ini");
  for (const std::wstring& path : {plain, linked}) {
    WriteBytes(path, "[setup]\r\nwm=134\r\n");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  }
  ASSERT_TRUE(CreateHardLinkW(dir.File(L"second name.ini").c_str(), linked.c_str(), nullptr));
  if (GetFileAttributesW(plain.c_str()) & FILE_ATTRIBUTE_ARCHIVE)
    GTEST_SKIP() << "this file system keeps no archive flag to clear";
  for (const std::wstring& path : {plain, linked}) {
    SCOPED_TRACE(testing::PrintToString(path));
    TIniFile(path).WriteString(L"setup", L"wm", L"6");
    EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_ARCHIVE);
  }
}

// Another program makes the file between the press's look and its commit: that file is kept
// and gets the keys, as if it had been there all along.
TEST(IniFile, AFileMadeMeanwhileIsNeverReplacedByTheNewOne) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini");
  int commits = 0;
  {
    const test_hooks::BeforeCommit hook([&](const std::wstring& file) {
      if (commits++ == 0) WriteBytes(file, "; theirs\r\n[setup]\r\nwm=1\r\n");
    });
    TIniFile(path).WriteStrings(L"setup", {{L"wm", L"6"}, {L"grmode", L"2"}});
  }
  EXPECT_EQ(ReadBytes(path), "; theirs\r\n[setup]\r\nwm=6\r\ngrmode=2\r\n");
  EXPECT_EQ(commits, 2);
  EXPECT_EQ(dir.Entries(), std::vector<std::wstring>{L"Zelva.ini"});
}

// A program that saves the file in every moment a press lets it in, between the press's reading
// and its commit: the press starts again on its save, and then keeps it out until it has
// committed, so it gets through and that save is kept. By rename and in place (a second name).
TEST(IniFile, AProgramSavingInEveryGapItIsGivenNeverStarvesAPress) {
  for (const bool secondName : {false, true}) {
    SCOPED_TRACE(secondName ? "in place" : "by rename");
    TempDir dir;
    const std::wstring path = dir.File(L"Zelva.ini");
    WriteBytes(path, "[setup]\r\nwm=1\r\n");
    if (secondName) {
      ASSERT_TRUE(CreateHardLinkW(dir.File(L"second name.ini").c_str(), path.c_str(), nullptr));
    }
    int tries = 0, saved = 0;
    std::string last;
    {
      const test_hooks::BeforeCommit hook([&](const std::wstring& file) {
        ++tries;
        // Cut and written again, sharing writing: the press holds the file for writing here,
        // and shares it only where it lets writers in.
        const tarvelle::sys::UniqueFile saving(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                           nullptr, OPEN_EXISTING, 0, nullptr));
        if (!saving) return;
        const std::string text = "; save " + std::to_string(tries) + "\r\n[setup]\r\nwm=1\r\n";
        DWORD put = 0;
        ASSERT_TRUE(SetEndOfFile(saving.get()));
        ASSERT_TRUE(WriteFile(saving.get(), text.data(), static_cast<DWORD>(text.size()), &put, nullptr));
        ++saved;
        last = text;
      });
      TIniFile(path).WriteStrings(L"setup", {{L"wm", L"6"}, {L"grmode", L"2"}});
    }
    EXPECT_EQ(saved, 1) << "of " << tries << " tries to save";
    EXPECT_EQ(ReadBytes(path), "; save 1\r\n[setup]\r\nwm=6\r\ngrmode=2\r\n") << "the last save was " << last;
  }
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
