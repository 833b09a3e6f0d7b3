// The product's run-time reading the file while presses run: each reading of [setup], made as
// the run-time makes it (GetPrivateProfileSectionW, in a program of its own), finds the three
// keys' old values or the new ones, never a mix and never bytes of the press's own, whether the
// press renames a new text over the file or rewrites it in place.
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
    int reads = 0, neither = 0;
    std::string first;
    std::ifstream in(Utf8(figuresFile));
    in >> reads >> neither;
    std::getline(in, first);
    std::printf("%s: %d presses, %d written, during %d readings; %d readings neither configuration\n",
                twoNames ? "in place" : "by rename", presses, written, reads, neither);
    EXPECT_EQ(reads, kReads);
    EXPECT_EQ(written, presses);
    EXPECT_GE(presses, 4) << "the presses hardly overlapped the readings";
    EXPECT_EQ(neither, 0) << "the first read:" << first;
  }
}

}  // namespace
