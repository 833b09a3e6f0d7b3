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

#include "../shared/RecordStates.h"
#include "Support.h"
#include "sys/Handles.h"
#include "profile/Files.h"
#include "profile/IniFiles.h"
#include "profile/PressLock.h"
#include "sys/Exception.h"
#include "config/ProfileText.h"

using namespace testing_support;
using tarvelle::profile::TIniFile;

namespace {

// Expects the write to fail with the accessor's message, and nothing in the folder to change.
void ExpectRefused(const TempDir& dir, const std::wstring& path) {
  const auto before = dir.Entries();
  TIniFile ini(path);
  try {
    ini.WriteString(L"setup", L"wm", L"6");
    ADD_FAILURE() << "write accepted";
  } catch (const tarvelle::sys::Exception& e) {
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
  const auto previous = TIniFile::SetBeforeCommitHook([&](const std::wstring& file) {
    if (commits++ == 0) WriteBytes(file, "; theirs\r\n[setup]\r\nwm=1\r\n");
  });
  TIniFile(path).WriteStrings(L"setup", {{L"wm", L"6"}, {L"grmode", L"2"}});
  TIniFile::SetBeforeCommitHook(previous);
  EXPECT_EQ(ReadBytes(path), "; theirs\r\n[setup]\r\nwm=6\r\ngrmode=2\r\n");
  EXPECT_EQ(commits, 2);
  EXPECT_EQ(dir.Entries(), std::vector<std::wstring>{L"Zelva.ini"});
}

// Identifies the file behind a name, whichever name and however it is reached.
struct FileIdentity {
  DWORD volume = 0, high = 0, low = 0, links = 0;
  bool operator==(const FileIdentity& o) const { return volume == o.volume && high == o.high && low == o.low; }
};

FileIdentity IdentityOf(const std::wstring& path) {
  tarvelle::sys::UniqueFile file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(file.get(), &info)) throw std::runtime_error("no such file");
  return {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, info.nNumberOfLinks};
}

const std::string kOld = "; kept\r\n[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=67\r\n";
const std::string kNew = "; kept\r\n[setup]\r\nwm=134\r\ngrmode=2\r\ngrmf=4\r\n";

void WriteTheNewKeys(const std::wstring& path) {
  TIniFile ini(path);
  ini.WriteString(L"setup", L"wm", L"134");
  ini.WriteString(L"setup", L"grmf", L"4");
}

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

// What tests/win/unix-files made for this run, or empty when it could not make `part`.
std::wstring UnixFiles(const wchar_t* part) {
  return test_files::MadeForTheRun(L"TARVELLE_UNIX_FILES", std::wstring(part) + L".made");
}

// Where the system can't say where a link leads, the link is written through, never replaced.
TEST(IniFileStaysTheSameFile, NeedsHost_ASymbolicLinkIsFollowedToTheFileItNames) {
  const std::wstring root = UnixFiles(L"links");
  if (root.empty()) GTEST_SKIP() << "no symbolic link made for this run (tests/win/unix-files)";
  const std::wstring link = root + L"\\links\\Zelva.ini", real = root + L"\\real\\Zelva.ini";
  for (const bool finalPathsFail : {false, true}) {
    SCOPED_TRACE(finalPathsFail ? "the system can't say where the link leads" : "the system says where it leads");
    const auto links = test_files::EntriesOf(root + L"\\links"), reals = test_files::EntriesOf(root + L"\\real");
    TIniFile::PretendFinalPathsFail(finalPathsFail);
    WriteBytes(real, kOld);
    WriteTheNewKeys(link);
    EXPECT_EQ(ReadBytes(real), kNew) << "the file the link names kept its old text";
    // Still a link: a further write through it reaches the same file.
    TIniFile(link).WriteString(L"setup", L"grmode", L"0");
    TIniFile::PretendFinalPathsFail(false);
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
    const tarvelle::profile::NewFileLock lock(lockedAs);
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

// A kill in the middle of an in-place rewrite leaves the file torn, with its record past its
// text; the next press on the file through either name, or a reading, finds the old text.
TEST(IniFileRecord, AnInterruptedRewriteIsUndoneByTheNextPressAndReadAsUndone) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini"), other = dir.File(L"second name.ini");
  ASSERT_GT(kNew.size(), kOld.size());
  const std::string torn = record_states::KilledDuring(kOld, kNew, tarvelle::record::Op::Overwrite, 3);
  ASSERT_EQ(tarvelle::record::Find(torn).left, tarvelle::record::Left::Undo);
  WriteBytes(path, torn);
  ASSERT_TRUE(CreateHardLinkW(other.c_str(), path.c_str(), nullptr));
  for (const std::wstring& name : {path, other}) {
    const TIniFile::Reading reading = TIniFile(name).ReadStrings(L"setup", {L"wm", L"grmode", L"grmf"});
    EXPECT_EQ(reading.values, (std::vector<std::optional<std::wstring>>{L"6", L"2", L"67"}));
  }
  EXPECT_EQ(ReadBytes(path), torn) << "a reading changed the file";
  TIniFile(other).WriteString(L"setup", L"grmode", L"1");
  const std::string expected = "; kept\r\n[setup]\r\nwm=6\r\ngrmode=1\r\ngrmf=67\r\n";
  EXPECT_EQ(ReadBytes(path), expected);
  EXPECT_EQ(ReadBytes(other), expected);
  EXPECT_EQ(dir.Entries(), (std::vector<std::wstring>{L"Zelva.ini", L"second name.ini"}));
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
