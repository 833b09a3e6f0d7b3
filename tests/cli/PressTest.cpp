// Presses against their adversaries, with the real Tarvelle-cli.exe as the presses: a second
// press at the same moment, another program saving the file in pieces, and kills at any moment
// of an in-place rewrite. The file must always be one whole text somebody meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../shared/ExpectedWrites.h"
#include "../shared/Replay.h"
#include "Child.h"
#include "Support.h"
#include "config/ProfileText.h"
#include "win/Handles.h"

using namespace cli_testing;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

using Args = std::vector<std::wstring>;

// Two configurations that differ in every key.
const expected::Write& kFirst = expected::WriteFor(tarvelle::Edition::Bits16, tarvelle::Driver::Standard,
                                                   tarvelle::Colours::C256);
const expected::Write& kSecond = expected::WriteFor(tarvelle::Edition::Bits32, tarvelle::Driver::WinG,
                                                    tarvelle::Colours::C256);
const Args kFirstArgs{L"--edition", L"16", L"--driver", L"standard"};
const Args kSecondArgs{L"--edition", L"32", L"--driver", L"wing"};

Args PressOf(const Args& choice, const TempDir& dir) {
  Args args = choice;
  args.insert(args.end(), {L"--dir", dir.Path(), L"--name", L"Zelva"});
  return args;
}

// The text with the configuration's three keys, as a fresh file of it holds them, set.
std::string With(const std::string& text, const expected::Write& configuration) {
  std::string edited = text;
  const std::string file = configuration.file;
  for (size_t line = file.find("\r\n") + 2; line < file.size(); line = file.find("\r\n", line) + 2) {
    const size_t equals = file.find('=', line), end = file.find("\r\n", line);
    const std::u16string key(file.begin() + line, file.begin() + equals), value(file.begin() + equals + 1,
                                                                               file.begin() + end);
    edited = tarvelle::profile::SetKey(edited, u"setup", key, value);
  }
  return edited;
}

// A profile of some size around a [setup] section that holds all three keys.
std::string Profile(size_t sectionsBefore, size_t sectionsAfter, const std::string& mark = "") {
  std::string text = "; " + mark + "\r\n";
  char line[96];
  for (size_t i = 0; i < sectionsBefore + sectionsAfter; ++i) {
    if (i == sectionsBefore) text += "[setup]\r\nwm=0\r\ngrmode=0\r\ngrmf=0\r\n";
    std::snprintf(line, sizeof line, "[section%06zu]\r\nkey=value %06zu of the generated profile\r\n", i, i);
    text += line;
  }
  return text;
}

win::UniqueFile Hold(const std::wstring& path, DWORD access, DWORD share) {
  return win::UniqueFile(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr));
}

TEST(Presses, TwoAtTheSameMomentTakeTurnsAndLeaveOneWholeConfiguration) {
  struct Case {
    const char* what;
    bool held;
    int rounds;
  };
  for (const Case& c : {Case{"a plain file", false, 15}, Case{"a file another program holds open", true, 8}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::wstring path = dir.File(L"Zelva.ini");
    // Large enough that a press lasts longer than a start, so the two overlap.
    const std::string base = Profile(30000, 30000);
    const std::string first = With(base, kFirst), second = With(base, kSecond);
    ASSERT_NE(first, second);
    int endedFirst = 0;
    for (int round = 0; round < c.rounds; ++round) {
      WriteBytes(path, base);
      // As an editor or the legacy run-time may hold it: reading and writing, both shared.
      const win::UniqueFile held =
          c.held ? Hold(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE) : win::UniqueFile();
      ASSERT_TRUE(!c.held || held);
      Started one(PressOf(kFirstArgs, dir)), other(PressOf(kSecondArgs, dir));
      EXPECT_EQ(one.Wait(), 0u) << "round " << round;
      EXPECT_EQ(other.Wait(), 0u) << "round " << round;
      const std::string now = ReadBytes(path);
      ASSERT_TRUE(now == first || now == second) << "round " << round << " left " << now.size()
                                                  << " bytes that are neither configuration";
      endedFirst += now == first;
      ASSERT_EQ(dir.Entries(), std::vector<std::wstring>{L"Zelva.ini"}) << "round " << round;
    }
    std::printf("%s: the first configuration was the last written in %d of %d rounds\n", c.what, endedFirst,
                c.rounds);
  }
}

// Saves the file again and again as many programs do: truncated, written in pieces, closed; it
// waits while a press keeps writers out. `Latest` is its last whole text, read while it is not
// in the middle of a save.
class Saver {
 public:
  explicit Saver(std::wstring path) : path_(std::move(path)), thread_([this] { Run(); }) {}
  ~Saver() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  template <class Check>
  void BetweenSaves(Check&& check) {
    const std::lock_guard<std::mutex> lock(saving_);
    check(latest_);
  }
  int Saves() const { return saves_; }
  bool Failed() const { return failed_; }

 private:
  void Run() {
    for (int round = 0; !stop_; ++round) {
      const std::string text = Profile(200, 200, "save " + std::to_string(round));
      {
        const std::lock_guard<std::mutex> lock(saving_);
        win::UniqueFile file;
        while (!stop_ && !(file = win::UniqueFile(CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                                              CREATE_ALWAYS, 0, nullptr))))
          Sleep(1);
        if (!file) return;
        constexpr size_t kPiece = 4096;
        for (size_t at = 0; at < text.size(); at += kPiece) {
          DWORD put = 0;
          const DWORD size = static_cast<DWORD>(std::min(kPiece, text.size() - at));
          if (!WriteFile(file.get(), text.data() + at, size, &put, nullptr) || put != size) {
            failed_ = true;
            return;
          }
          if (at % (8 * kPiece) == 0) Sleep(1);
        }
        latest_ = text;
        ++saves_;
      }
      Sleep(5);
    }
  }

  std::wstring path_;
  std::mutex saving_;
  std::string latest_;
  std::atomic<bool> stop_{false};
  std::atomic<int> saves_{0};
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

TEST(Presses, AProgramSavingTheFileInPiecesNeverLosesItsText) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini");
  WriteBytes(path, Profile(200, 200, "before"));
  Saver saver(path);
  int written = 0;
  constexpr int kPresses = 24;
  for (int press = 0; press < kPresses; ++press) {
    Started child(PressOf(press % 2 ? kSecondArgs : kFirstArgs, dir));
    const DWORD code = child.Wait();
    EXPECT_TRUE(code == 0 || code == 1) << "press " << press << " ended with " << code;
    written += code == 0;
    saver.BetweenSaves([&](const std::string& latest) {
      if (latest.empty()) return;
      // A press commits an edit of the saver's last whole text or nothing: never of an older
      // or a half-saved one.
      const std::string now = ReadBytes(path);
      EXPECT_TRUE(now == latest || now == With(latest, kFirst) || now == With(latest, kSecond))
          << "press " << press << " as " << (code ? "failed" : "written") << " left " << now.size()
          << " bytes, the saver's last text has " << latest.size();
    });
  }
  saver.Stop();
  ASSERT_FALSE(saver.Failed());
  std::printf("%d of %d presses written among %d saves\n", written, kPresses, saver.Saves());
  // How many get through depends on the machine's speed against the saver's; some must.
  EXPECT_GT(written, 0) << "no press got through while the saver ran";
  // With the saver gone, the last press's keys are on its last text.
  std::string last;
  saver.BetweenSaves([&](const std::string& latest) { last = latest; });
  ASSERT_EQ(Started(PressOf(kSecondArgs, dir)).Wait(), 0u);
  EXPECT_TRUE(ReadBytes(path) == With(last, kSecond));
  EXPECT_EQ(dir.Entries(), std::vector<std::wstring>{L"Zelva.ini"});
}

// A file with a second name is rewritten in place; killed at any moment of that, it is put back
// by the next press, which then writes its own keys: both names hold exactly that text.
TEST(Presses, AKillDuringAnInPlaceRewriteIsUndoneByTheNextPress) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini"), other = dir.File(L"second name.ini");
  // [setup] early in a large file, so most of it moves when the values change length.
  const std::string base = With(Profile(20000, 700000), kSecond);
  const std::string pressed = With(base, kFirst);
  ASSERT_NE(base.size(), pressed.size());
  WriteBytes(path, base);
  ASSERT_TRUE(CreateHardLinkW(other.c_str(), path.c_str(), nullptr));

  DWORD pressMs = 0;
  {
    const DWORD start = GetTickCount();
    ASSERT_EQ(Started(PressOf(kFirstArgs, dir)).Wait(), 0u);
    pressMs = GetTickCount() - start;
    ASSERT_TRUE(ReadBytes(other) == pressed);
  }
  std::printf("one in-place press on %zu bytes: %lu ms\n", base.size(), static_cast<unsigned long>(pressMs));

  std::mt19937 random = replay::Random("TARVELLE_KILL_START", "kill moments");
  constexpr int kKills = 25;
  int journaled = 0, torn = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    WriteBytes(path, base);  // the same file, so both names see it
    Started child(PressOf(kFirstArgs, dir));
    // Mostly late: the rewrite itself is the last tenth or so of a press, after the start-up,
    // the reading and the journal.
    const DWORD delay = std::uniform_int_distribution<DWORD>(pressMs / 3, pressMs + pressMs / 8)(random);
    Sleep(delay);
    child.Kill();
    const std::string left = ReadBytes(path);
    journaled += testing_support::Exists(dir.File(L"Zelva.ini.tarvelle-journal"));
    torn += left != base && left != pressed;
    // What a reading sees meanwhile is as the next press will find it: one configuration or the other.
    const Outcome shown = RunCli({L"--show", L"--dir", dir.Path(), L"--name", L"Zelva"});
    EXPECT_EQ(shown.exitCode, 0u) << "kill " << kill << " after " << delay << " ms: " << shown.out;
    ASSERT_EQ(Started(PressOf(kFirstArgs, dir)).Wait(), 0u) << "kill " << kill;
    ASSERT_TRUE(ReadBytes(path) == pressed) << "kill " << kill << " after " << delay << " ms";
    ASSERT_TRUE(ReadBytes(other) == pressed) << "kill " << kill << " after " << delay << " ms";
    ASSERT_EQ(dir.Entries(), (std::vector<std::wstring>{L"Zelva.ini", L"second name.ini"})) << "kill " << kill;
  }
  std::printf("of %d kills, %d left a journal, %d of them with the file torn\n", kKills, journaled, torn);
  EXPECT_GT(journaled, 0) << "no kill landed in the middle of a rewrite";
}

}  // namespace
