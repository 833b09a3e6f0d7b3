// Another program's saves while presses run: a program saving its own key through the
// platform's writer every 50 ms, and a press every half second. Other writers are kept out only
// for the moment a commit needs, so few of its saves fail, no press is refused, and no save it
// completed is lost. The same is played first with the platform's writer in the press's place,
// which is what a user compares with.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Child.h"
#include "Presses.h"
#include "Support.h"

using namespace cli_testing;
using namespace presses;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

struct Figures {
  int saves = 0, failed = 0, lost = 0;
};

Figures ReadFigures(const std::wstring& path) {
  Figures figures;
  std::ifstream in(Utf8(path));
  in >> figures.saves >> figures.failed >> figures.lost;
  return figures;
}

// Who presses: the companion, or the platform's writer the saver is built with.
enum class Presser { Companion, PlatformWriter };

Args PressArgs(Presser presser, int press, const std::wstring& folder, const std::wstring& file) {
  if (presser == Presser::Companion) return PressIn(press % 2 ? kSecondArgs : kFirstArgs, folder);
  const expected::Write& write = press % 2 ? kSecond : kFirst;
  std::vector<std::wstring> values;
  for (const char* key : {"wm", "grmode", "grmf"}) {
    const std::string value = ValueOf(write, key);
    values.emplace_back(value.begin(), value.end());
  }
  return Args{L"press", file} + values;
}

TEST(OthersSaves, AProgramSavingEvery50msLosesNoSaveAndFailsFewWhilePressesRunEveryHalfSecond) {
  constexpr int kSaves = 400;      // some 20 seconds and 40 presses
  constexpr int kMostFailedPercent = 2;
  constexpr DWORD kPressEveryMs = 500;
  for (const Presser presser : {Presser::PlatformWriter, Presser::Companion}) {
    const char* what = presser == Presser::Companion ? "the companion" : "the platform's writer";
    SCOPED_TRACE(what);
    TempDir dir, elsewhere;
    const std::wstring path = dir.File(L"Zelva.ini"), figuresFile = elsewhere.File(L"figures.txt");
    WriteBytes(path, Profile(20, 20, "theirs"));
    Started saver({L"save", path, L"50", std::to_wstring(kSaves), figuresFile}, kSaver);
    int presses = 0, refused = 0;
    while (saver.Running()) {
      const DWORD start = GetTickCount();
      const DWORD code = Started(PressArgs(presser, presses, dir.Path(), path), presser == Presser::Companion
                                                                                  ? kCli
                                                                                  : kSaver)
                             .Wait();
      EXPECT_TRUE(code == 0 || code == 1) << "press " << presses << " ended with " << code;
      refused += code != 0;
      ++presses;
      const DWORD took = GetTickCount() - start;
      if (took < kPressEveryMs) Sleep(kPressEveryMs - took);
    }
    ASSERT_EQ(saver.Wait(), 0u);
    const Figures figures = ReadFigures(figuresFile);
    std::printf("%s: %d presses, %d refused; of %d saves every 50 ms, %d failed and %d lost\n", what, presses, refused,
                figures.saves, figures.failed, figures.lost);
    EXPECT_EQ(figures.saves, kSaves);
    EXPECT_GE(presses, 10) << "the presses hardly overlapped the saves";
    // The platform's writer is what a user compares with: its figures are printed beside the
    // companion's. It is no atomic writer itself, so two programs using it may lose a save, and
    // it drops what it can't read, such as a comment before the first section.
    if (presser == Presser::PlatformWriter) continue;
    EXPECT_EQ(refused, 0) << "presses refused";
    EXPECT_EQ(figures.lost, 0) << "saves lost";
    EXPECT_LE(figures.failed * 100, figures.saves * kMostFailedPercent) << figures.failed << " saves failed";
    // Both programs' keys are there, and what the saver had before.
    const std::string now = ReadBytes(path);
    EXPECT_NE(now.find("[saver]\r\ncount="), std::string::npos) << now;
    EXPECT_NE(now.find("; theirs\r\n"), std::string::npos) << now;
    EXPECT_TRUE(now.find("wm=") != std::string::npos && now.find("grmf=") != std::string::npos) << now;
    EXPECT_EQ(dir.Entries(), std::vector<std::wstring>{L"Zelva.ini"});
  }
}

}  // namespace
