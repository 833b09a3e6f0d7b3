// The profile-file accessor on real files: what it writes, and that a failed write leaves
// everything exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "Support.h"
#include "win/Handles.h"
#include "profile/IniFiles.h"
#include "profile/SysUtils.h"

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

TEST(IniFile, KeepsTheFilesAttributesAndClearsLeftoversNobodyHolds) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini");
  WriteBytes(path, "[setup]\r\nwm=134\r\n");
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  // Temporary files interrupted presses left: every other one still held by a press under way,
  // which must be stepped over, not removed.
  std::vector<win::UniqueFile> held;
  std::vector<std::wstring> kept{L"Zelva.ini", L"~tvabcd.tmp", L"~tvXYZW.tmp"};
  for (int i = 0; i < 0x10000; i += 0x111) {
    wchar_t name[32];
    wsprintfW(name, L"~tv%04X.tmp", i);
    WriteBytes(dir.File(name), "leftover");
    if (i % 0x222) continue;
    held.emplace_back(CreateFileW(dir.File(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.back());
    kept.push_back(name);
  }
  // Names that are not the writer's own stay whatever they look like.
  WriteBytes(dir.File(L"~tvabcd.tmp"), "someone else's");
  WriteBytes(dir.File(L"~tvXYZW.tmp"), "someone else's");
  std::sort(kept.begin(), kept.end());

  TIniFile(path).WriteString(L"setup", L"grmf", L"4");
  EXPECT_EQ(ReadBytes(path), "[setup]\r\nwm=134\r\ngrmf=4\r\n");
  EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(dir.Entries(), kept);
}

// Identifies the file behind a name, whichever name and however it is reached.
struct FileIdentity {
  DWORD volume = 0, high = 0, low = 0, links = 0;
  bool operator==(const FileIdentity& o) const { return volume == o.volume && high == o.high && low == o.low; }
};

FileIdentity IdentityOf(const std::wstring& path) {
  win::UniqueFile file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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
  win::UniqueFile held(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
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

TEST(IniFileStaysTheSameFile, ASymbolicLinkIsFollowedToTheFileItNames) {
  const std::wstring root = UnixFiles(L"links");
  if (root.empty()) GTEST_SKIP() << "no symbolic link made for this run (tests/win/unix-files)";
  const std::wstring link = root + L"\\links\\Zelva.ini", real = root + L"\\real\\Zelva.ini";
  WriteBytes(real, kOld);
  WriteTheNewKeys(link);
  EXPECT_EQ(ReadBytes(real), kNew) << "the file the link names kept its old text";
  // Still a link: a further write through it reaches the same file.
  TIniFile(link).WriteString(L"setup", L"grmode", L"0");
  EXPECT_EQ(IdentityOf(link), IdentityOf(real));
  EXPECT_EQ(ReadBytes(real), "; kept\r\n[setup]\r\nwm=134\r\ngrmode=0\r\ngrmf=4\r\n");
  EXPECT_EQ(test_files::EntriesOf(root + L"\\links"), std::vector<std::wstring>{L"Zelva.ini"});
  EXPECT_EQ(test_files::EntriesOf(root + L"\\real"), std::vector<std::wstring>{L"Zelva.ini"});
}

TEST(IniFileStaysTheSameFile, AFolderWhereNoFileMayBeMadeStillHasItsFileWritten) {
  const std::wstring root = UnixFiles(L"immutable");
  if (root.empty()) GTEST_SKIP() << "no immutable folder made for this run: chattr +i needs root";
  const std::wstring path = root + L"\\immutable\\Zelva.ini";
  WriteBytes(path, kOld);
  WriteTheNewKeys(path);
  EXPECT_EQ(ReadBytes(path), kNew);
  // Shorter after the write than before: the file's end must move.
  WriteBytes(path, kOld + "; tail\r\n");
  TIniFile(path).WriteString(L"setup", L"grmf", L"4");
  EXPECT_EQ(ReadBytes(path), "; kept\r\n[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=4\r\n; tail\r\n");
  EXPECT_EQ(test_files::EntriesOf(root + L"\\immutable"), std::vector<std::wstring>{L"Zelva.ini"});
}

// Others may not read it: a new file would be readable by all, so this one is rewritten.
TEST(IniFileStaysTheSameFile, AFileWithOtherPermissionsThanANewOneKeepsThem) {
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
TEST(IniFileStaysTheSameFile, AFullDiskStopsAnInPlaceWriteWithTheOldTextWhole) {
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
    } catch (const win::Exception&) {
    }
    EXPECT_TRUE(ReadBytes(path) == old) << "the old text was damaged";
  }
  EXPECT_TRUE(ReadBytes(otherName) == old);
  EXPECT_EQ(test_files::EntriesOf(disk), (std::vector<std::wstring>{L"Zelva.ini", L"filler", L"immutable", L"other.ini"}));

  ASSERT_TRUE(DeleteFileW(filler.c_str()));
  for (const std::wstring& path : {immutable, linked}) TIniFile(path).WriteString(L"setup", L"wm", L"134");
  const std::string written = std::string(8192 - kOld.size(), ';') + "; kept\r\n[setup]\r\nwm=134\r\ngrmode=2\r\ngrmf=67\r\n";
  EXPECT_TRUE(ReadBytes(immutable) == written);
  EXPECT_TRUE(ReadBytes(otherName) == written);
  DeleteFileW(otherName.c_str());
  DeleteFileW(linked.c_str());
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
