// The accessor's commit keeps the file the same file wherever a rename would make it another:
// links, several names, a folder where no file may be made, other permissions, a full disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <thread>

#include "../shared/Compare.h"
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

// The writer's usual way stays the atomic replace: a new file renamed over the old one.
TEST(IniFileStaysTheSameFile, APlainFileIsReplacedWhole) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini");
  WriteBytes(path, kOld);
  const FileIdentity before = IdentityOf(path);
  // One write only: a second could give the new file the first one's freed number.
  TIniFile(path).WriteString(L"setup", L"wm", L"134");
  EXPECT_EQ(ReadBytes(path), "; kept\r\n[setup]\r\nwm=134\r\ngrmode=2\r\ngrmf=67\r\n");
  EXPECT_FALSE(IdentityOf(path) == before) << "written in place, not replaced";
  EXPECT_EQ(dir.Entries(), std::vector<std::wstring>{L"Zelva.ini"});
}

TEST(IniFileStaysTheSameFile, EveryHardLinkNameSeesTheNewText) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini"), other = dir.File(L"other name.ini");
  WriteBytes(path, kOld);
  ASSERT_TRUE(CreateHardLinkW(other.c_str(), path.c_str(), nullptr));
  WriteTheNewKeys(path);
  EXPECT_EQ(ReadBytes(path), kNew);
  EXPECT_EQ(ReadBytes(other), kNew);
  EXPECT_EQ(IdentityOf(path).links, 2u);
  EXPECT_EQ(dir.Entries(), (std::vector<std::wstring>{L"Zelva.ini", L"other name.ini"}));
}

TEST(IniFileStaysTheSameFile, AFileHeldOpenWithoutDeleteSharingIsWritten) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini");
  WriteBytes(path, kOld);
  // As an editor or the legacy run-time may hold it: reading and writing shared, deleting not.
  tarvelle::sys::UniqueFile held(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  WriteTheNewKeys(path);
  EXPECT_EQ(ReadBytes(path), kNew);
  std::string seen(kNew.size() + 8, '\0');
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(held.get(), &seen[0], static_cast<DWORD>(seen.size()), &got, nullptr));
  seen.resize(got);
  EXPECT_EQ(seen, kNew) << "the holder no longer sees the configuration file";
  held.reset();
  EXPECT_EQ(dir.Entries(), std::vector<std::wstring>{L"Zelva.ini"});
}


// Where the system can't say where a link leads, the link is written through, never replaced.
TEST(IniFileStaysTheSameFile, NeedsHost_ASymbolicLinkIsFollowedToTheFileItNames) {
  const std::wstring root = UnixFiles(L"links");
  if (root.empty()) GTEST_SKIP() << "no symbolic link made for this run (tests/win/unix-files)";
  const std::wstring link = root + L"\\links\\Zelva.ini", real = root + L"\\real\\Zelva.ini";
  for (const bool finalPathsFail : {false, true}) {
    SCOPED_TRACE(finalPathsFail ? "the system can't say where the link leads" : "the system says where it leads");
    const auto links = test_files::EntriesOf(root + L"\\links"), reals = test_files::EntriesOf(root + L"\\real");
    {
      const test_hooks::FinalPathsFail pretend(finalPathsFail);
      WriteBytes(real, kOld);
      WriteTheNewKeys(link);
      EXPECT_SAME_TEXT(kNew, ReadBytes(real)) << "the file the link names kept its old text";
      // Still a link: a further write through it reaches the same file.
      TIniFile(link).WriteString(L"setup", L"grmode", L"0");
    }
    EXPECT_EQ(IdentityOf(link), IdentityOf(real));
    EXPECT_EQ(ReadBytes(real), "; kept\r\n[setup]\r\nwm=134\r\ngrmode=0\r\ngrmf=4\r\n");
    EXPECT_EQ(test_files::EntriesOf(root + L"\\links"), links);
    EXPECT_EQ(test_files::EntriesOf(root + L"\\real"), reals);
  }
}

// Where the system says a folder really is, in the words a press of a file already there hears
// of that file: the program's own reading of a handle, on the folder's.
std::wstring FinalPathOfFolder(const std::wstring& folder) {
  const tarvelle::sys::UniqueFile handle(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return (handle ? tarvelle::profile::files::FinalPath(handle.get()) : std::nullopt).value_or(L"");
}

// A press that makes the file through a linked folder takes its turn with the presses that
// will find the file where it really is: they share one lock.
TEST(IniFileStaysTheSameFile, NeedsHost_AFileMadeThroughALinkedFolderTakesTurnsWithPressesOfWhereItIs) {
  const std::wstring root = UnixFiles(L"links");
  if (root.empty()) GTEST_SKIP() << "no symbolic link made for this run (tests/win/unix-files)";
  const std::wstring through = root + L"\\via\\turns.ini", real = root + L"\\real\\turns.ini";
  const std::wstring realFolder = FinalPathOfFolder(root + L"\\real");
  if (realFolder.empty() || FinalPathOfFolder(root + L"\\via") != realFolder)
    GTEST_SKIP() << "the system does not say where the linked folder leads";
  const std::wstring lockedAs = realFolder + L"\\turns.ini";
  const tarvelle::sys::UniqueHandle taken(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<bool> held{false}, released{false};
  // Another press of the real path, holding its lock for a while.
  std::thread other([&] {
    const tarvelle::profile::NewFileLock lock(lockedAs, tarvelle::profile::Deadline());
    held = lock.Held();
    SetEvent(taken.get());
    Sleep(300);
    released = true;
  });
  WaitForSingleObject(taken.get(), INFINITE);
  EXPECT_NO_THROW(TIniFile(through).WriteStrings(L"setup", {{L"wm", L"6"}, {L"grmode", L"2"}}));
  const bool pressWaited = released;
  other.join();
  EXPECT_TRUE(held);
  EXPECT_TRUE(pressWaited) << "the file was made while another press of it held its lock";
  EXPECT_EQ(ReadBytes(real), "[setup]\r\nwm=6\r\ngrmode=2\r\n");
  DeleteFileW(real.c_str());
}

// The platform's writer makes the file a link names; the link stays a link.
TEST(IniFileStaysTheSameFile, NeedsHost_ALinkToAFileNotThereYetGetsThatFile) {
  const std::wstring root = UnixFiles(L"dangling");
  if (root.empty()) GTEST_SKIP() << "no symbolic link made for this run (tests/win/unix-files)";
  const std::wstring link = root + L"\\links\\new.ini", real = root + L"\\real\\new.ini";
  TIniFile(link).WriteStrings(L"setup", {{L"wm", L"6"}, {L"grmode", L"2"}});
  EXPECT_EQ(ReadBytes(real), "[setup]\r\nwm=6\r\ngrmode=2\r\n");
  EXPECT_EQ(IdentityOf(link), IdentityOf(real));
  TIniFile(link).WriteString(L"setup", L"grmf", L"67");
  EXPECT_EQ(ReadBytes(real), "[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=67\r\n");
  EXPECT_EQ(IdentityOf(link), IdentityOf(real));

  // Into a folder that is not there: refused, and the link is left as it was, still leading nowhere.
  const std::wstring nowhere = root + L"\\links\\nowhere.ini";
  EXPECT_THROW(TIniFile(nowhere).WriteString(L"setup", L"wm", L"6"), tarvelle::sys::Exception);
  EXPECT_FALSE(Exists(nowhere)) << "the link was replaced by a file";
  EXPECT_FALSE(Exists(root + L"\\missing"));
  EXPECT_EQ(test_files::EntriesOf(root + L"\\real"), (std::vector<std::wstring>{L"Zelva.ini", L"new.ini"}));
}

// Nothing can be made beside it: the file carries what undoes its rewrite, so every change is
// written, whatever its size and wherever it falls.
TEST(IniFileStaysTheSameFile, NeedsRoot_AFolderWhereNoFileMayBeMadeHasEveryChangeWritten) {
  const std::wstring root = UnixFiles(L"immutable");
  if (root.empty()) GTEST_SKIP() << "no immutable folder made for this run: chattr +i needs root";
  const std::wstring path = root + L"\\immutable\\Zelva.ini";
  struct Case {
    const char* what;
    std::string before;
    const wchar_t *key, *value;
    bool written;
  };
  const std::string later = std::string(600, ';') + kOld;
  const Case cases[] = {
      {"growing within a sector", kOld, L"wm", L"134", true},
      {"keeping the size within a sector", kOld, L"grmode", L"7", true},
      {"shrinking, which needs a cut", kOld + "; tail\r\n", L"grmf", L"4", true},
      {"growing across a sector's end", std::string(512 - 22, ';') + kOld, L"wm", L"134", true},
      {"growing within a later sector", later, L"wm", L"134", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(path, c.before);
    const std::string wanted = tarvelle::text::SetKey(c.before, u"setup", std::u16string(c.key, c.key + wcslen(c.key)),
                                                        std::u16string(c.value, c.value + wcslen(c.value)));
    if (c.written) {
      TIniFile(path).WriteString(L"setup", c.key, c.value);
      EXPECT_EQ(ReadBytes(path), wanted);
    } else {
      EXPECT_THROW(TIniFile(path).WriteString(L"setup", c.key, c.value), tarvelle::sys::Exception);
      EXPECT_EQ(ReadBytes(path), c.before);
    }
    EXPECT_EQ(test_files::EntriesOf(root + L"\\immutable"), std::vector<std::wstring>{L"Zelva.ini"});
  }
}

// Others may not read it: a new file would be readable by all, so this one is rewritten.
TEST(IniFileStaysTheSameFile, NeedsHost_AFileWithOtherPermissionsThanANewOneKeepsThem) {
  const std::wstring root = UnixFiles(L"private");
  if (root.empty()) GTEST_SKIP() << "no private file made for this run (tests/win/unix-files)";
  const std::wstring path = root + L"\\private\\Zelva.ini";
  WriteBytes(path, kOld);
  const FileIdentity before = IdentityOf(path);
  WriteTheNewKeys(path);
  EXPECT_EQ(ReadBytes(path), kNew);
  EXPECT_EQ(IdentityOf(path), before) << "replaced by a file with a new file's permissions";
  EXPECT_EQ(test_files::EntriesOf(root + L"\\private"), std::vector<std::wstring>{L"Zelva.ini"});
}


// Written in place, the file must first grow: on a full disk that fails before an old byte changes.
TEST(IniFileStaysTheSameFile, NeedsRoot_AFullDiskStopsAnInPlaceWriteWithTheOldTextWhole) {
  const std::wstring root = UnixFiles(L"small");
  if (root.empty()) GTEST_SKIP() << "no small disk mounted for this run: mounting one needs root";
  const std::wstring disk = root + L"\\small", filler = disk + L"\\filler";
  const std::wstring immutable = disk + L"\\immutable\\Zelva.ini", linked = disk + L"\\Zelva.ini",
                     otherName = disk + L"\\other.ini";
  // Whole pages, so that growing by a byte needs room the disk no longer has.
  const std::string old = std::string(8192 - kOld.size(), ';') + kOld;
  WriteBytes(immutable, old);
  WriteBytes(linked, old);
  ASSERT_TRUE(CreateHardLinkW(otherName.c_str(), linked.c_str(), nullptr));
  ASSERT_EQ(test_files::FillDisk(filler), static_cast<DWORD>(ERROR_DISK_FULL));
  for (const std::wstring& path : {immutable, linked}) {
    SCOPED_TRACE(testing::PrintToString(path));
    try {
      TIniFile(path).WriteString(L"setup", L"wm", L"134");
      ADD_FAILURE() << "write accepted on a full disk";
    } catch (const tarvelle::sys::Exception&) {
    }
    EXPECT_TRUE(ReadBytes(path) == old) << "the old text was damaged";
  }
  EXPECT_TRUE(ReadBytes(otherName) == old);
  EXPECT_EQ(test_files::EntriesOf(disk), (std::vector<std::wstring>{L"Zelva.ini", L"filler", L"immutable", L"other.ini"}));

  // With room again for their records, both are written.
  ASSERT_TRUE(DeleteFileW(filler.c_str()));
  TIniFile(linked).WriteString(L"setup", L"wm", L"134");
  TIniFile(immutable).WriteString(L"setup", L"wm", L"134");
  const std::string written = std::string(8192 - kOld.size(), ';') + "; kept\r\n[setup]\r\nwm=134\r\ngrmode=2\r\ngrmf=67\r\n";
  EXPECT_TRUE(ReadBytes(immutable) == written);
  EXPECT_TRUE(ReadBytes(otherName) == written);
  DeleteFileW(otherName.c_str());
  DeleteFileW(linked.c_str());
}

}  // namespace
