// Tarvelle-cli.exe where the file can't be written or read: exit 1, the window's message and the
// file on stderr, then the step that failed and the system's error, and the file left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../shared/ExpectedWrites.h"
#include "Child.h"
#include "Support.h"
#include "sys/Handles.h"

using namespace cli_testing;
using namespace tarvelle;
using testing_support::Exists;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

// The companion's own words for its steps. They go into the expected stderr through CauseLine, so
// they must match it to the letter.
const wchar_t kLook[] = L"examen du fichier";
const wchar_t kTurn[] = L"ouverture du fichier";
const wchar_t kName[] = L"examen du nom";

enum class Fault { MissingFolder, ReadOnlyFile, MissingFolderUnderDefault, HeldWithoutSharing };

struct FaultRow {
  Fault fault;
  const wchar_t* step;
  DWORD error;  // what the platform's writer meets on the same file
};

// A missing folder or a read-only file is met while looking at the file, before any opening; a
// file held by another handle is met only on opening it.
const FaultRow kFaultRows[] = {
    {Fault::MissingFolder, kLook, ERROR_PATH_NOT_FOUND},
    {Fault::ReadOnlyFile, kLook, ERROR_ACCESS_DENIED},
    {Fault::MissingFolderUnderDefault, kLook, ERROR_PATH_NOT_FOUND},
    // Waited for until the press's deadline, then refused.
    {Fault::HeldWithoutSharing, kTurn, ERROR_SHARING_VIOLATION},
};

TEST(CliFailure, ReportsTheFileTheStepAndTheSystemsErrorAndLeavesItAsItWas) {
  const std::string existing = "[setup]\r\nwm=1\r\n";
  for (const FaultRow& row : kFaultRows) {
    SCOPED_TRACE(static_cast<int>(row.fault));
    TempDir dir;
    // The test folder's own name, without its path, used below to name a folder that shouldn't
    // exist under C:\Windows.
    const std::wstring leaf = dir.Path().substr(dir.Path().find_last_of(L'\\') + 1);
    // A complete and valid choice, so that the file is the one thing that can fail.
    Args args{L"--edition", L"32", L"--driver", L"standard", L"--colours", L"16m"};
    std::wstring path = dir.File(L"Zelva.ini");
    sys::UniqueFile held;
    switch (row.fault) {
      case Fault::MissingFolder:
        args = args + Args{L"--dir", dir.File(L"absent")};
        path = dir.File(L"absent\\Zelva.ini");
        break;
      case Fault::ReadOnlyFile:
        WriteBytes(path, existing);
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        args = args + Args{L"--dir", dir.Path()};
        break;
      // Without --dir the name is taken from the default folder, so a name holding a backslash
      // points into a subfolder of it.
      case Fault::MissingFolderUnderDefault:
        // Shows the default folder without touching it.
        args = args + Args{L"--name", leaf + L"\\Zelva"};
        path = L"C:\\Windows\\" + leaf + L"\\Zelva.ini";
        break;
      case Fault::HeldWithoutSharing:
        WriteBytes(path, existing);
        // Share mode 0 refuses other openings for as long as this handle lives, which has to cover
        // the whole run.
        held.reset(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        args = args + Args{L"--dir", dir.Path()};
        break;
    }
    const Outcome o = RunCli(args);
    // Let go before the checks, as ReadBytes below couldn't open the file otherwise.
    held.reset();
    EXPECT_EQ(o.exitCode, 1u);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, Utf8(expected::kWriteFailed) + "\r\n" + Utf8(path) + "\r\n" + CauseLine(row.step, row.error));
    if (row.fault == Fault::ReadOnlyFile || row.fault == Fault::HeldWithoutSharing) {
      EXPECT_EQ(ReadBytes(path), existing);
      // One entry also shows that no temporary file was left beside it.
      EXPECT_EQ(dir.Entries(), std::vector<std::wstring>{L"Zelva.ini"});
    } else {
      // The missing folder must not have been made on the way to the failure.
      EXPECT_FALSE(Exists(path.substr(0, path.find_last_of(L'\\'))));
      EXPECT_TRUE(dir.Entries().empty());
    }
  }
}

// Whatever escapes the companion's work, such as memory running out, ends it with a line on
// stderr and 1: never the run-time's abort, whose 3 reads as "no configuration".
TEST(CliFailure, RunningOutOfMemoryEndsWithOneAndSaysSo) {
  // One run that would write and one that would read, so both kinds of work are covered.
  for (const Args& args : {Args{L"--edition", L"16", L"--driver", L"standard"}, Args{L"--show"}}) {
    SCOPED_TRACE(Utf8(args.front()));
    TempDir dir;
    bool ranOut = false;
    const Outcome o = RunCliOutOfMemory(args + Args{L"--dir", dir.Path()}, ranOut);
    // Stops here if no allocation was made to fail: the checks below would then judge an ordinary
    // run.
    ASSERT_TRUE(ranOut) << "memory could not be made to run out in the child";
    EXPECT_EQ(o.exitCode, 1u);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "Tarvelle-cli : erreur inattendue, la commande n'a pas abouti.\r\n");
    EXPECT_TRUE(dir.Entries().empty());
  }
}

enum class Unreadable { Folder, HeldWithoutSharing, DeviceName, InvalidName };

struct UnreadableRow {
  Unreadable fault;
  const wchar_t* step;
  DWORD error;
};

// The two bad names are refused before any opening, hence the other step; the folder and the held
// file get as far as being opened.
const UnreadableRow kUnreadableRows[] = {
    {Unreadable::Folder, kTurn, ERROR_ACCESS_DENIED},
    {Unreadable::HeldWithoutSharing, kTurn, ERROR_SHARING_VIOLATION},
    {Unreadable::DeviceName, kName, ERROR_INVALID_NAME},
    {Unreadable::InvalidName, kName, ERROR_INVALID_NAME},
};

TEST(CliShow, ReportsAFileThatCannotBeReadWithTheStepAndTheSystemsError) {
  // Values that --show can name as a configuration, so a failure in the held row comes from the
  // handle and not from the contents.
  const std::string existing = "[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=4\r\n";
  for (const UnreadableRow& row : kUnreadableRows) {
    SCOPED_TRACE(static_cast<int>(row.fault));
    TempDir dir;
    std::wstring name = L"Zelva";
    sys::UniqueFile held;
    switch (row.fault) {
      case Unreadable::Folder:
        // A folder bearing the very name the companion will try to open as a file.
        CreateDirectoryW(dir.File(L"Zelva.ini").c_str(), nullptr);
        break;
      case Unreadable::HeldWithoutSharing:
        WriteBytes(dir.File(L"Zelva.ini"), existing);
        held.reset(CreateFileW(dir.File(L"Zelva.ini").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        break;
      case Unreadable::DeviceName:
        // Becomes NUL.ini: an extension doesn't stop NUL from being a device name.
        name = L"NUL";
        break;
      case Unreadable::InvalidName:
        // The asterisk is a wildcard, which Windows doesn't allow in a file name.
        name = L"a*b";
        break;
    }
    // Taken after the fault is set up, so it holds the folder or file made above, or nothing for
    // the two bad names.
    const std::vector<std::wstring> entries = dir.Entries();
    const std::wstring path = dir.File(name + L".ini");
    const Outcome o = RunCli({L"--show", L"--dir", dir.Path(), L"--name", name});
    EXPECT_EQ(o.exitCode, 1u);
    EXPECT_EQ(o.out, "");
    // A failed reading is announced with the same message as a failed write; the step and the
    // error tell them apart.
    EXPECT_EQ(o.err, Utf8(expected::kWriteFailed) + "\r\n" + Utf8(path) + "\r\n" + CauseLine(row.step, row.error));
    held.reset();
    EXPECT_EQ(dir.Entries(), entries);
    if (row.fault == Unreadable::HeldWithoutSharing) {
      EXPECT_EQ(ReadBytes(path), existing);
    }
  }
}

}  // namespace
