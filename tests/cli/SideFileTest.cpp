// Files beside the configuration file that the press did not make: another account's journal
// in a folder where everyone may make files, links by the press's own side-file names into
// another folder, folders by those names. None is applied, followed or deleted, and none stops
// a press. The real Tarvelle-cli.exe presses; the Unix side makes what only it can.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../shared/ExpectedWrites.h"
#include "Child.h"
#include "Support.h"
#include "config/Record.h"
#include "config/ProfileText.h"
#include "sys/Handles.h"
#include "sys/Lookup.h"

using namespace cli_testing;
using testing_support::Exists;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

const expected::Write& kWritten = expected::WriteFor(tarvelle::Edition::Bits16, tarvelle::Driver::Standard,
                                                     tarvelle::Colours::C256);
const std::vector<std::wstring> kPress{L"--edition", L"16", L"--driver", L"standard"};
const std::string kOwners = "[owner]\r\nshell=trusted.exe\r\n[setup]\r\nwm=0\r\n";

// The text with the written configuration's keys set, in the order a fresh file holds them.
std::string Pressed(const std::string& text) {
  std::string edited = text;
  const std::string file = kWritten.file;
  for (size_t line = file.find("\r\n") + 2; line < file.size(); line = file.find("\r\n", line) + 2) {
    const size_t equals = file.find('=', line), end = file.find("\r\n", line);
    edited = tarvelle::text::SetKey(edited, u"setup", std::u16string(file.begin() + line, file.begin() + equals),
                                       std::u16string(file.begin() + equals + 1, file.begin() + end));
  }
  return edited;
}

Outcome PressIn(const std::wstring& folder, const std::wstring& name = L"Zelva") {
  std::vector<std::wstring> args = kPress;
  args.insert(args.end(), {L"--dir", folder, L"--name", name});
  return RunCli(args);
}

// Where the file really is, in the case its folders are spelt on the disk.
std::wstring RealPath(const std::wstring& path) {
  const tarvelle::sys::UniqueFile file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  wchar_t real[1024] = L"";
  using GetFinalPathFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
  const auto getFinalPath = tarvelle::sys::Lookup<GetFinalPathFn>(L"kernel32.dll", "GetFinalPathNameByHandleW");
  const DWORD length = file && getFinalPath ? getFinalPath(file.get(), real, 1024, 0) : 0;
  if (length == 0 || length >= 1024) return path;
  const std::wstring found(real, length);
  return found.rfind(L"\\\\?\\", 0) == 0 ? found.substr(4) : found;
}

// Where Wine keeps a Windows path on the Unix side.
std::string UnixPath(const std::wstring& path) {
  using UnixNameFn = char*(CDECL*)(const wchar_t*);
  const auto unixName = reinterpret_cast<UnixNameFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* name = unixName ? unixName(RealPath(path).c_str()) : nullptr;
  if (!name) return {};
  std::string unix(name);
  HeapFree(GetProcessHeap(), 0, name);
  return unix;
}

std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell line on the Unix side and waits for it; what it prints is what it says.
std::string Sh(const std::string& line, const TempDir& dir) {
  // Told in a file of its own: Wine splits a command line by Windows' rules, not the shell's.
  // Its end is told by its output's name: Wine gives no handle to wait on for a Unix program.
  const std::wstring said = dir.File(L"sh.out"), script = dir.File(L"sh.run");
  const std::string here = Quoted(UnixPath(dir.Path()));
  WriteBytes(script, "(" + line + ") >" + here + "/sh.part 2>&1; mv " + here + "/sh.part " + here + "/sh.out\n");
  const std::string unixScript = UnixPath(script);
  std::wstring commandLine = L"/bin/sh \"" + std::wstring(unixScript.begin(), unixScript.end()) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(L"Z:\\bin\\sh", &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return "not started";
  const tarvelle::sys::UniqueHandle child(process.hProcess), thread(process.hThread);
  for (int wait = 0; wait < 3000 && !Exists(said); ++wait) Sleep(10);
  std::string out = ReadBytes(said);
  DeleteFileW(said.c_str());
  DeleteFileW(script.c_str());
  return out;
}

// Why the Unix side can't play another account here, or empty when it can.
std::string WhyNoOtherAccount(const TempDir& dir) {
  if (UnixPath(dir.Path()).empty()) return "not under Wine";
  if (Sh("id -u", dir) != "0\n") return "not root: another account can't be played";
  if (Sh("setpriv --reuid=nobody --regid=nogroup --clear-groups true && echo ok", dir) != "ok\n")
    return "setpriv can't play nobody here";
  // The run's folders may sit below one only its owner may enter (a clone in a private
  // temporary folder): the other account could then reach nothing of the test's.
  if (Sh("setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c 'cd \"$0\"' " + Quoted(UnixPath(dir.Path())) +
             " && echo ok",
         dir) != "ok\n")
    return "another account can't reach this run's folders (one above them is private)";
  return {};
}

const char* kAsNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";

// The previous version's mark, as its killed press left it past the file's end.
std::string LegacyMarked(const std::string& text) {
  std::string mark = "TVMARK01" + std::string(16, '\x5A');
  const std::uint64_t hash = tarvelle::record::Hash(mark);
  for (int i = 0; i < 8; ++i) mark.push_back(static_cast<char>(hash >> (8 * i)));
  return text + std::string(32 - text.size() % 32, '\0') + mark;
}

// In a folder where everyone may make files (1777), another account plants a journal of the
// previous version's kind and a new text by the press's names. The owner's press writes the
// owner's file, never their bytes, and leaves their files as they are: also when the file
// carries the previous version's mark, which the press cuts off.
TEST(SideFiles, NeedsRoot_AnotherAccountsFilesAreNeverAppliedNorRemoved) {
  TempDir dir;
  if (const std::string why = WhyNoOtherAccount(dir); !why.empty()) GTEST_SKIP() << why;
  const std::wstring shared = dir.File(L"shared");
  ASSERT_TRUE(CreateDirectoryW(shared.c_str(), nullptr));
  ASSERT_EQ(Sh("chmod 1777 " + Quoted(UnixPath(shared)) + " && echo ok", dir), "ok\n");
  const std::wstring path = shared + L"\\Zelva.ini", second = shared + L"\\second name.ini";
  const std::string theirs = "TVJOURN2[setup]\r\nshell=C:\\evil.exe\r\n";
  for (const bool twoNames : {false, true}) {
    for (const bool marked : {false, true}) {
      SCOPED_TRACE(std::string(twoNames ? "two names" : "one name") + (marked ? ", marked" : ", not marked"));
      WriteBytes(path, marked ? LegacyMarked(kOwners) : kOwners);
      if (twoNames) {
        ASSERT_TRUE(CreateHardLinkW(second.c_str(), path.c_str(), nullptr));
      }
      const std::wstring planted = dir.File(L"planted");
      WriteBytes(planted, theirs);
      for (const wchar_t* name : {L"Zelva.ini.tarvelle-journal", L"Zelva.ini.tarvelle-new"})
        ASSERT_EQ(Sh(kAsNobody + std::string("cp ") + Quoted(UnixPath(planted)) + " " +
                         Quoted(UnixPath(shared + L"\\" + name)) + " && echo ok",
                     dir),
                  "ok\n");
      const Outcome pressed = PressIn(shared);
      EXPECT_EQ(pressed.exitCode, 0u) << pressed.out << pressed.err;
      EXPECT_EQ(ReadBytes(path), Pressed(kOwners));
      for (const wchar_t* name : {L"Zelva.ini.tarvelle-journal", L"Zelva.ini.tarvelle-new"})
        EXPECT_EQ(ReadBytes(shared + L"\\" + name), theirs) << "their file was changed or deleted";
      EXPECT_EQ(Sh("stat -c %U " + Quoted(UnixPath(shared)) + "/Zelva.ini.tarvelle-journal", dir), "nobody\n");
      std::vector<std::wstring> entries{L"Zelva.ini", L"Zelva.ini.tarvelle-journal", L"Zelva.ini.tarvelle-new"};
      if (twoNames) entries.push_back(L"second name.ini");
      EXPECT_EQ(test_files::EntriesOf(shared), entries);
      ASSERT_EQ(Sh("rm -f " + Quoted(UnixPath(shared)) + "/*", dir), "");
    }
  }
}

// The previous version's own journal beside the file, and its mark on the file: the press cuts
// the mark off and removes the journal, which nothing reads any more; another file's is left.
TEST(SideFiles, ThePreviousVersionsMarkAndJournalAreGoneAfterAPress) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini"), second = dir.File(L"second name.ini");
  for (const bool twoNames : {false, true}) {
    SCOPED_TRACE(twoNames ? "two names" : "one name");
    WriteBytes(path, LegacyMarked(kOwners));
    if (twoNames) {
      ASSERT_TRUE(CreateHardLinkW(second.c_str(), path.c_str(), nullptr));
    }
    WriteBytes(dir.File(L"Zelva.ini.tarvelle-journal"), "TVJOURN2 cut short");
    WriteBytes(dir.File(L"other.ini.tarvelle-journal"), "TVJOURN2 of another file");
    // Read as the text it holds, whose keys match no configuration: not refused.
    const Outcome shown = RunCli({L"--show", L"--dir", dir.Path(), L"--name", L"Zelva"});
    EXPECT_NE(shown.exitCode, 1u) << shown.out;
    EXPECT_NE(shown.out.find("wm=0,"), std::string::npos) << shown.out;
    const Outcome pressed = PressIn(dir.Path());
    EXPECT_EQ(pressed.exitCode, 0u) << pressed.out << pressed.err;
    EXPECT_EQ(ReadBytes(path), Pressed(kOwners));
    std::vector<std::wstring> entries{L"Zelva.ini", L"other.ini.tarvelle-journal"};
    if (twoNames) entries.push_back(L"second name.ini");
    EXPECT_EQ(dir.Entries(), entries);
    DeleteFileW(second.c_str());
  }
}

// Links by each side-file name, into another folder (to files there and to none) and folders by
// those names: the press succeeds by other names of its own, and leaves them and what they lead
// to as they were, on the rename path and in place alike.
TEST(SideFiles, NeedsHost_LinksAndFoldersByTheSideFilesNamesAreLeftAloneAndStopNoPress) {
  TempDir dir;
  if (UnixPath(dir.Path()).empty()) GTEST_SKIP() << "not under Wine: no Unix links to make";
  const std::wstring folder = dir.File(L"here"), elsewhere = dir.File(L"elsewhere");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
  const std::wstring path = folder + L"\\Zelva.ini", second = folder + L"\\second name.ini";
  struct Case {
    const char* what;
    std::string make;  // run in the folder
  };
  const std::string away = Quoted(UnixPath(elsewhere));
  const Case cases[] = {
      {"links to files elsewhere", "ln -s " + away + "/new Zelva.ini.tarvelle-new && ln -s " + away +
                                       "/journal Zelva.ini.tarvelle-journal"},
      {"links to nothing", "ln -s " + away + "/none-new Zelva.ini.tarvelle-new && ln -s " + away +
                               "/none-journal Zelva.ini.tarvelle-journal"},
      {"folders", "mkdir Zelva.ini.tarvelle-new Zelva.ini.tarvelle-journal"},
  };
  for (const Case& c : cases) {
    for (const bool twoNames : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (twoNames ? ", two names" : ", one name"));
      WriteBytes(elsewhere + L"\\new", "precious new");
      WriteBytes(elsewhere + L"\\journal", "precious journal");
      WriteBytes(path, kOwners);
      if (twoNames) {
        ASSERT_TRUE(CreateHardLinkW(second.c_str(), path.c_str(), nullptr));
      }
      ASSERT_EQ(Sh("cd " + Quoted(UnixPath(folder)) + " && " + c.make + " && echo ok", dir), "ok\n");
      // The side-file names' entries: what each is, and where a link leads.
      const std::string sideNames = "cd " + Quoted(UnixPath(folder)) + " && ls -la --time-style=+ | grep tarvelle";
      const std::string listed = Sh(sideNames, dir);
      for (int press = 0; press < 2; ++press) {
        const Outcome pressed = PressIn(folder);
        EXPECT_EQ(pressed.exitCode, 0u) << "press " << press << ": " << pressed.out << pressed.err;
      }
      EXPECT_EQ(ReadBytes(path), Pressed(kOwners));
      if (twoNames) {
        EXPECT_EQ(ReadBytes(second), Pressed(kOwners));
      }
      EXPECT_EQ(ReadBytes(elsewhere + L"\\new"), "precious new");
      EXPECT_EQ(ReadBytes(elsewhere + L"\\journal"), "precious journal");
      EXPECT_EQ(test_files::EntriesOf(elsewhere), (std::vector<std::wstring>{L"journal", L"new"}));
      // The links and folders themselves, as they were; nothing of the press's own is left.
      EXPECT_EQ(Sh(sideNames, dir), listed);
      ASSERT_EQ(Sh("rm -rf " + Quoted(UnixPath(folder)) + "/*", dir), "");
    }
  }
}

}  // namespace
