// The product's run-time reading the file while presses run: each reading of [setup], made as
// the run-time makes it (GetPrivateProfileSectionW, in a program of its own), finds the three
// keys' old values or the new ones, never a mix and never bytes of the press's own, whether the
// press renames a new text over the file or rewrites it in place. In place, that rests on the
// lock the rewrite holds on the bytes it writes, which keeps Windows' readers out; Wine 8 lets
// readers in, so there a reading that falls within the rewrite's own write may see it half done:
// such readings are counted and held to a few in a thousand.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Child.h"
#include "Presses.h"
#include "Support.h"

using namespace cli_testing;
using namespace presses;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

// Whether a read through one handle of bytes another handle has locked is refused, as Windows
// refuses it.
bool LockedBytesRefuseReads(const TempDir& dir) {
  const std::wstring path = dir.File(L"probe");
  WriteBytes(path, "0123456789");
  bool refused = false;
  {
    const tarvelle::sys::UniqueFile locker(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                                       nullptr));
    const tarvelle::sys::UniqueFile reader(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                       nullptr, OPEN_EXISTING, 0, nullptr));
    OVERLAPPED at{};
    char byte = 0;
    DWORD got = 0;
    refused = locker && reader && LockFileEx(locker.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 10, 0, &at) &&
              !ReadFile(reader.get(), &byte, 1, &got, nullptr) && GetLastError() == ERROR_LOCK_VIOLATION;
  }
  DeleteFileW(path.c_str());
  return refused;
}

// The configuration's [setup] as the reader joins it: its lines, "|" between them, in the order
// the file below holds them.
std::wstring Joined(const expected::Write& write) {
  std::string joined;
  for (const char* key : {"wm", "grmode", "grmf"})
    joined += (joined.empty() ? "" : "|") + std::string(key) + "=" + ValueOf(write, key);
  return std::wstring(joined.begin(), joined.end());
}

TEST(Readers, AReadingDuringPressesFindsTheOldKeysOrTheNewNeverAMix) {
  constexpr int kReads = 3000, kMostPresses = 60;
  for (const bool twoNames : {false, true}) {
    SCOPED_TRACE(twoNames ? "two names: rewritten in place" : "one name: renamed over");
    TempDir dir, elsewhere;
    const std::wstring path = dir.File(L"Zelva.ini"), figuresFile = elsewhere.File(L"figures.txt");
    // [setup] first, so that anything a rewrite puts past the text's end lies in another section.
    const std::string before = With(Profile(0, 400, "theirs", MarkLine::Last), kFirst);
    WriteBytes(path, before);
    if (twoNames) {
      ASSERT_TRUE(CreateHardLinkW(dir.File(L"Other.ini").c_str(), path.c_str(), nullptr));
    }
    Started reader({L"read", path, std::to_wstring(kReads), Joined(kFirst), Joined(kSecond), figuresFile}, kSaver);
    int presses = 0, written = 0;
    while (reader.Running() && presses < kMostPresses) {
      written += Started(PressIn(presses % 2 ? kFirstArgs : kSecondArgs, dir.Path())).Wait() == 0;
      ++presses;
    }
    ASSERT_EQ(reader.Wait(), 0u);
    int reads = 0, mixed = 0, foreign = 0;
    std::string first;
    std::ifstream in(Utf8(figuresFile));
    in >> reads >> mixed >> foreign;
    std::getline(in, first);
    std::printf("%s: %d presses, %d written, during %d readings; %d readings with keys of neither configuration, "
                "%d with other lines\n",
                twoNames ? "in place" : "by rename", presses, written, reads, mixed, foreign);
    EXPECT_EQ(reads, kReads);
    EXPECT_EQ(written, presses);
    EXPECT_GE(presses, 4) << "the presses hardly overlapped the readings";
    if (!twoNames || LockedBytesRefuseReads(elsewhere)) {
      EXPECT_EQ(foreign, 0) << "the first such reading:" << first;
    } else {
      EXPECT_LE(foreign * 1000, reads * 3) << "the first such reading:" << first;
    }
  }
}

}  // namespace
