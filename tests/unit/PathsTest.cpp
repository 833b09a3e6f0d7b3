/*
 * Runs tables of literal paths through the helpers that build an ini path, judge it before
 * opening, and turn a path reported by the system back into its everyday form. Each table row
 * pairs an input with the exact result wanted, and a loop compares them, so one failing row does
 * not hide the next. The cases share no state and may run in any order.
 */
#include "config/Paths.h"

#include <gtest/gtest.h>

#include <string>

using tarvelle::paths::CheckBeforeOpening;
using tarvelle::paths::ComposeIniPath;
using tarvelle::paths::PathFault;
namespace paths = tarvelle::paths;

namespace {

struct ComposeCase {
  std::wstring directory;
  std::wstring name;
  std::wstring path;
};

// The parts are joined as they come: one backslash is put between them and ".ini" after, whatever
// they already hold. So a directory ending in a backslash gives two in a row, and " a.ini "
// becomes " a.ini .ini" with its blanks kept.
TEST(ComposeIniPath, JoinsWithoutTouchingTheParts) {
  const ComposeCase cases[] = {
      {L"C:\\Windows", L"Zelva", L"C:\\Windows\\Zelva.ini"},
      {L"C:\\Windows\\", L"Zelva", L"C:\\Windows\\\\Zelva.ini"},
      {L"", L"Zelva", L"\\Zelva.ini"},
      {L"C:\\Windows", L"", L"C:\\Windows\\.ini"},
      {L" C:\\x ", L" a.ini ", L" C:\\x \\ a.ini .ini"},
      {L"C:\\x", L"CON", L"C:\\x\\CON.ini"},
  };
  for (const ComposeCase& c : cases) {
    EXPECT_EQ(ComposeIniPath(c.directory, c.name), c.path) << testing::PrintToString(c.path);
  }
}

struct CheckCase {
  // A std::wstring and not a pointer, since one row holds a NUL in the middle of the path, where a
  // plain literal would end.
  std::wstring path;
  PathFault fault;
};

TEST(CheckBeforeOpening, ReportsFaults) {
  // 3 + 400 + 10 = 413 characters, beyond MAX_PATH; length is not this check's concern, so None is
  // wanted.
  const std::wstring longPath = L"C:\\" + std::wstring(400, L'a') + L"\\Zelva.ini";
  // Rows with two faults fix the order of the checks: "\\?\C:\" is a device namespace before its
  // "?" is a bad character, and "C:\a?\CON.ini" has a bad character before a device name. Device
  // names count only in the last component, up to its first dot, in either case and with blanks
  // before the dot dropped: "con .ini" is caught, " CON.ini" is not.
  const CheckCase cases[] = {
      // Left to the file system.
      {L"C:\\Windows\\Zelva.ini", PathFault::None},
      {L"Zelva.ini", PathFault::None},
      {L"..\\..\\Zelva.ini", PathFault::None},
      {L"C:/Users/a/sub/Zelva.ini", PathFault::None},
      {L"C:\\Windows\\\\Zelva.ini", PathFault::None},
      {L"\\\\server\\share\\Zelva.ini", PathFault::None},
      {longPath, PathFault::None},
      {L"C:\\Ζέλβα\\设置.ini", PathFault::None},
      {L"C:\\\U0001F422.ini", PathFault::None},
      {L"C:\\CON\\NUL\\Zelva.ini", PathFault::None},
      {L"CONSOLE.ini", PathFault::None},
      {L"COM0.ini", PathFault::None},
      {L"COM10.ini", PathFault::None},
      {L"xCON.ini", PathFault::None},
      {L" CON.ini", PathFault::None},
      {L"LPT.ini", PathFault::None},
      {L"C:\\x\\", PathFault::None},

      {L"", PathFault::Empty},

      {L"\\\\?\\C:\\Zelva.ini", PathFault::DeviceNamespace},
      {L"\\\\.\\COM1", PathFault::DeviceNamespace},
      {L"//?/C:/Zelva.ini", PathFault::DeviceNamespace},
      {L"/\\./pipe/x", PathFault::DeviceNamespace},

      {L"C:\\a<b.ini", PathFault::InvalidCharacter},
      {L"C:\\a>b.ini", PathFault::InvalidCharacter},
      {L"C:\\a\"b.ini", PathFault::InvalidCharacter},
      {L"C:\\a|b.ini", PathFault::InvalidCharacter},
      {L"C:\\a?b.ini", PathFault::InvalidCharacter},
      {L"C:\\a*b.ini", PathFault::InvalidCharacter},
      {L"C:\\a\tb.ini", PathFault::InvalidCharacter},
      {std::wstring(L"C:\\a") + L'\0' + L".ini", PathFault::InvalidCharacter},
      {L"C:\\a\x1F.ini", PathFault::InvalidCharacter},
      {L"C:\\Zelva.ini:hidden", PathFault::InvalidCharacter},
      {L"Zelva:x.ini", PathFault::InvalidCharacter},
      {L"1:\\Zelva.ini", PathFault::InvalidCharacter},
      {L":\\Zelva.ini", PathFault::InvalidCharacter},
      {L"\\\\?x", PathFault::InvalidCharacter},
      {L"C:\\a?\\CON.ini", PathFault::InvalidCharacter},

      {L"CON.ini", PathFault::DeviceName},
      {L"C:\\x\\con .ini", PathFault::DeviceName},
      {L"C:\\x\\Aux.ini.ini", PathFault::DeviceName},
      {L"C:\\x\\LPT1.ini", PathFault::DeviceName},
      {L"C:/x/nul.ini", PathFault::DeviceName},
      {L"PRN", PathFault::DeviceName},
      {L"c:com9.txt", PathFault::DeviceName},
      {L"lpt9.", PathFault::DeviceName},
      {L"C:\\x\\conin$.ini", PathFault::DeviceName},
      {L"C:\\x\\CONOUT$.ini", PathFault::DeviceName},
  };
  for (const CheckCase& c : cases) {
    EXPECT_EQ(CheckBeforeOpening(c.path), c.fault) << testing::PrintToString(c.path);
  }
}

struct FinalPathCase {
  std::wstring given;
  std::wstring everyday;
};

TEST(FromFinalPath, GivesTheEverydayFormOfWhatTheSystemReturns) {
  const FinalPathCase cases[] = {
      {L"\\\\?\\C:\\Windows\\Zelva.ini", L"C:\\Windows\\Zelva.ini"},
      {L"\\\\?\\z:\\tmp\\Zelva.ini", L"z:\\tmp\\Zelva.ini"},
      {L"\\\\?\\UNC\\server\\share\\Zelva.ini", L"\\\\server\\share\\Zelva.ini"},
      // Volumes without a letter can only be named the long way: left as they are.
      {L"\\\\?\\Volume{0b5d}\\Zelva.ini", L"\\\\?\\Volume{0b5d}\\Zelva.ini"},
      {L"C:\\Windows\\Zelva.ini", L"C:\\Windows\\Zelva.ini"},
  };
  for (const FinalPathCase& c : cases) EXPECT_EQ(paths::FromFinalPath(c.given), c.everyday) << testing::PrintToString(c.given);
  // The trailing separator stays, so a file name can be appended directly; ComposeIniPath would
  // add a second one.
  EXPECT_EQ(paths::DirectoryOf(L"C:\\Windows\\Zelva.ini"), L"C:\\Windows\\");
  EXPECT_EQ(paths::DirectoryOf(L"C:/x/Zelva.ini"), L"C:/x/");
  EXPECT_EQ(paths::DirectoryOf(L"Zelva.ini"), L"");
}

}  // namespace
