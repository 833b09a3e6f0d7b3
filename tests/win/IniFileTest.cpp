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

#include "Support.h"
#include "sys/Handles.h"
#include "profile/Files.h"
#include "profile/IniFiles.h"
#include "profile/PressLock.h"
#include "sys/Exception.h"
#include "config/Journal.h"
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
  // What an interrupted press on this file left: its new text, and a journal cut short.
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

// No journal can be made beside it: only a change that one write makes whole or not at all is
// written (within one sector, the file not cut); any other is refused, as a kill could tear it.
TEST(IniFileStaysTheSameFile, NeedsRoot_AFolderWhereNoFileMayBeMadeHasOnlyAnUnsplittableChangeWritten) {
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
      {"shrinking, which needs a cut", kOld + "; tail\r\n", L"grmf", L"4", false},
      {"growing across a sector's end", std::string(512 - 22, ';') + kOld, L"wm", L"134", false},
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

  // With room again, the linked file is written, journaled; the immutable one still can't have
  // a journal, and its change crosses a sector's end, so it stays refused.
  ASSERT_TRUE(DeleteFileW(filler.c_str()));
  TIniFile(linked).WriteString(L"setup", L"wm", L"134");
  EXPECT_THROW(TIniFile(immutable).WriteString(L"setup", L"wm", L"134"), tarvelle::sys::Exception);
  const std::string written = std::string(8192 - kOld.size(), ';') + "; kept\r\n[setup]\r\nwm=134\r\ngrmode=2\r\ngrmf=67\r\n";
  EXPECT_TRUE(ReadBytes(immutable) == old);
  EXPECT_TRUE(ReadBytes(otherName) == written);
  DeleteFileW(otherName.c_str());
  DeleteFileW(linked.c_str());
}

// A kill in the middle of an in-place rewrite leaves the file torn and marked, and its journal
// whole, made as the writer makes one; the next press on the file, or a reading, finds the old text.
namespace journal = tarvelle::journal;

std::uint64_t IndexOf(const std::wstring& path) {
  const FileIdentity id = IdentityOf(path);
  return (static_cast<std::uint64_t>(id.high) << 32) | id.low;
}

// kOld on its way to kNew, as a press leaves it: its journal, and the file marked, grown and
// three bytes of the change written.
struct Interrupted {
  journal::Journal j;
  std::string file;
};
Interrupted InterruptedRewrite(std::uint64_t index) {
  const std::size_t begin = journal::FirstDifference(kOld, kNew);
  const std::size_t oldEnd = kOld.find("\r\n", kOld.find("grmf")) + 2, newEnd = kNew.size();
  Interrupted r{journal::For(kOld, begin, oldEnd, kNew.substr(begin, newEnd - begin), index, 0xC0FFEE), {}};
  const journal::Header& h = r.j.header;
  r.file = kOld + std::string(journal::MarkAt(h) - kOld.size(), '\0') + journal::Mark(h);
  r.file.replace(kOld.size(), kNew.size() - kOld.size(), kNew, kOld.size(), std::string::npos);
  r.file.replace(begin, 3, kNew, begin, 3);
  return r;
}

TEST(IniFileJournal, AnInterruptedRewriteIsUndoneByTheNextPressAndReadAsUndone) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini"), other = dir.File(L"second name.ini");
  const std::wstring journalPath = dir.File(L"Zelva.ini.tarvelle-journal");
  ASSERT_GT(kNew.size(), kOld.size());
  WriteBytes(path, "");
  const Interrupted r = InterruptedRewrite(IndexOf(path));
  WriteBytes(path, r.file);
  ASSERT_TRUE(CreateHardLinkW(other.c_str(), path.c_str(), nullptr));
  WriteBytes(journalPath, journal::Bytes(r.j, kOld));

  // Through either name: the journal sits beside the one the killed press used.
  for (const std::wstring& name : {path, other}) {
    const TIniFile::Reading reading = TIniFile(name).ReadStrings(L"setup", {L"wm", L"grmode", L"grmf"});
    EXPECT_EQ(reading.values, (std::vector<std::optional<std::wstring>>{L"6", L"2", L"67"}));
  }
  EXPECT_EQ(ReadBytes(path), r.file) << "a reading changed the file";
  EXPECT_TRUE(Exists(journalPath));

  TIniFile(other).WriteString(L"setup", L"grmode", L"1");
  const std::string expected = "; kept\r\n[setup]\r\nwm=6\r\ngrmode=1\r\ngrmf=67\r\n";
  EXPECT_EQ(ReadBytes(path), expected);
  EXPECT_EQ(ReadBytes(other), expected);
  EXPECT_EQ(dir.Entries(), (std::vector<std::wstring>{L"Zelva.ini", L"second name.ini"}));
}

// Under Wine a volume's serial follows its drive letter: a journal made through one letter
// still undoes the rewrite for a press through another.
TEST(IniFileJournal, NeedsHost_AJournalMadeThroughOneDriveLetterUndoesTheRewriteThroughAnother) {
  const std::wstring root = UnixFiles(L"drive");
  if (root.empty()) GTEST_SKIP() << "no drive of the run's own (tests/win/unix-files makes it under Wine)";
  const std::string letter = ReadBytes(root + L"\\drive.made");
  ASSERT_EQ(letter.size(), 1u);
  const std::wstring viaLetter = std::wstring(1, static_cast<wchar_t>(letter[0])) + L":\\Zelva.ini";
  const std::wstring viaZ = root + L"\\drive\\Zelva.ini";
  WriteBytes(viaZ, "");
  if (IdentityOf(viaZ).volume == IdentityOf(viaLetter).volume)
    std::printf("the two drive letters give one volume serial here\n");
  const Interrupted r = InterruptedRewrite(IndexOf(viaZ));
  WriteBytes(viaLetter, r.file);
  WriteBytes(viaLetter + L".tarvelle-journal", journal::Bytes(r.j, kOld));
  TIniFile(viaZ).WriteString(L"setup", L"grmode", L"1");
  EXPECT_EQ(ReadBytes(viaLetter), "; kept\r\n[setup]\r\nwm=6\r\ngrmode=1\r\ngrmf=67\r\n");
  EXPECT_EQ(test_files::EntriesOf(root + L"\\drive"), std::vector<std::wstring>{L"Zelva.ini"});
  DeleteFileW(viaZ.c_str());
}

// A journal counts only whole, under the mark it names. A marked file with none such is
// refused, file and journal left as they are; an unmarked one is edited as it stands, and the
// press's own journal that nothing needs goes.
TEST(IniFileJournal, AJournalIsAppliedOnlyWholeAndUnderItsMark) {
  struct Case {
    const char* what;
    bool marked;
    int damage;  // -1: none; otherwise the journal's byte changed, or (past its end) cut short
    std::uint64_t nonce;
    bool refused;
  };
  const Case cases[] = {
      {"a journal cut short, the file not marked", false, 1 << 20, 0xC0FFEE, false},
      {"a whole journal, the file not marked", false, -1, 0xC0FFEE, false},
      {"a whole journal with one damaged byte", true, 40, 0xC0FFEE, true},
      {"a whole journal with a damaged saved byte", true, 100, 0xC0FFEE, true},
      {"a journal cut short under the mark", true, 1 << 20, 0xC0FFEE, true},
      {"another rewrite's journal", true, -1, 0xBAD, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::wstring path = dir.File(L"Zelva.ini"), journalPath = dir.File(L"Zelva.ini.tarvelle-journal");
    WriteBytes(path, "");
    Interrupted r = InterruptedRewrite(IndexOf(path));
    const std::string file = c.marked ? r.file : r.file.substr(0, kNew.size());
    WriteBytes(path, file);
    r.j.header.nonce = c.nonce;
    std::string bytes = journal::Bytes(r.j, kOld);
    if (c.damage >= static_cast<int>(bytes.size())) bytes.pop_back();
    else if (c.damage >= 0) bytes[c.damage] ^= 0x20;
    WriteBytes(journalPath, bytes);
    if (c.refused) {
      EXPECT_THROW(TIniFile(path).ReadStrings(L"setup", {L"grmf"}), tarvelle::sys::Exception);
      ExpectRefused(dir, path);
      EXPECT_EQ(ReadBytes(path), file);
      EXPECT_EQ(ReadBytes(journalPath), bytes);
    } else {
      const std::optional<std::u16string> grmf = tarvelle::text::GetKey(file, u"setup", u"grmf");
      ASSERT_TRUE(grmf);
      EXPECT_EQ(TIniFile(path).ReadStrings(L"setup", {L"grmf"}).values[0],
                std::optional<std::wstring>(std::wstring(grmf->begin(), grmf->end())));
      TIniFile(path).WriteString(L"setup", L"grmf", L"3");
      EXPECT_EQ(ReadBytes(path), tarvelle::text::SetKey(file, u"setup", u"grmf", u"3"));
      EXPECT_EQ(dir.Entries(), std::vector<std::wstring>{L"Zelva.ini"});
    }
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
