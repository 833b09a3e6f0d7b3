// Presses against their adversaries, with the real Tarvelle-cli.exe as the presses: a second
// press at the same moment, another program saving the file in pieces, and kills at any moment
// of an in-place rewrite. The file must always be one whole text somebody meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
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
#include "Presses.h"
#include "Support.h"
#include "config/Journal.h"
#include "config/ProfileText.h"
#include "sys/Handles.h"

using namespace cli_testing;
using namespace presses;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

Outcome Show(const TempDir& dir, const wchar_t* name) { return RunCli({L"--show", L"--dir", dir.Path(), L"--name", name}); }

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
      const tarvelle::sys::UniqueFile held =
          c.held ? Hold(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE) : tarvelle::sys::UniqueFile();
      ASSERT_TRUE(!c.held || held);
      Started one(PressIn(kFirstArgs, dir.Path())), other(PressIn(kSecondArgs, dir.Path()));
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
        tarvelle::sys::UniqueFile file;
        while (!stop_ && !(file = tarvelle::sys::UniqueFile(CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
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
    Started child(PressIn(press % 2 ? kSecondArgs : kFirstArgs, dir.Path()));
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
  ASSERT_EQ(Started(PressIn(kSecondArgs, dir.Path())).Wait(), 0u);
  EXPECT_TRUE(ReadBytes(path) == With(last, kSecond));
  EXPECT_EQ(dir.Entries(), std::vector<std::wstring>{L"Zelva.ini"});
}

// A file with a second name is rewritten in place; killed at any moment of that, it is put back
// by the next press, through either name, which then writes its own keys: both names hold
// exactly that text.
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
    ASSERT_EQ(Started(PressIn(kFirstArgs, dir.Path())).Wait(), 0u);
    pressMs = GetTickCount() - start;
    ASSERT_TRUE(ReadBytes(other) == pressed);
  }
  std::printf("one in-place press on %zu bytes: %lu ms\n", base.size(), static_cast<unsigned long>(pressMs));

  std::mt19937 random = replay::Random("TARVELLE_KILL_START", "kill moments");
  constexpr int kKills = 25;
  int journaled = 0, torn = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    WriteBytes(path, base);  // the same file, so both names see it
    Started child(PressIn(kFirstArgs, dir.Path()));
    // Mostly late: the rewrite itself is the last tenth or so of a press, after the start-up,
    // the reading and the journal.
    const DWORD delay = std::uniform_int_distribution<DWORD>(pressMs / 3, pressMs + pressMs / 8)(random);
    Sleep(delay);
    child.Kill();
    const std::string left = ReadBytes(path);
    journaled += testing_support::Exists(dir.File(L"Zelva.ini.tarvelle-journal"));
    torn += left != base && left != pressed;
    // What a reading sees meanwhile, through either name, is as the next press will find it:
    // one configuration or the other, the same.
    const Outcome shown = Show(dir, L"Zelva"), shownOther = Show(dir, L"second name");
    EXPECT_EQ(shown.exitCode, 0u) << "kill " << kill << " after " << delay << " ms: " << shown.out;
    EXPECT_EQ(shownOther.exitCode, 0u) << "kill " << kill << " after " << delay << " ms: " << shownOther.out;
    // Their last lines name the file each was asked for; what they found comes before.
    const auto found = [](const std::string& out) { return out.substr(0, out.rfind("Fichier : ")); };
    EXPECT_EQ(found(shown.out), found(shownOther.out)) << "kill " << kill << ": the two names read differently";
    // The next press comes through the other name every second time: the journal sits beside
    // the name the killed press used.
    ASSERT_EQ(Started(PressIn(kFirstArgs, dir.Path(), kill % 2 ? L"second name" : L"Zelva")).Wait(), 0u) << "kill " << kill;
    ASSERT_TRUE(ReadBytes(path) == pressed) << "kill " << kill << " after " << delay << " ms";
    ASSERT_TRUE(ReadBytes(other) == pressed) << "kill " << kill << " after " << delay << " ms";
    ASSERT_EQ(dir.Entries(), (std::vector<std::wstring>{L"Zelva.ini", L"second name.ini"})) << "kill " << kill;
  }
  std::printf("of %d kills, %d left a journal, %d of them with the file torn\n", kKills, journaled, torn);
  EXPECT_GT(journaled, 0) << "no kill landed in the middle of a rewrite";
}

namespace journal = tarvelle::journal;

// `base` on its way to `pressed`, as a press killed half-way leaves it: the file marked, grown,
// and half of the change written; and its journal, made as the writer makes one.
struct Interrupted {
  std::string file, journal;
};
Interrupted HalfWay(const std::string& base, const std::string& pressed, std::uint64_t index) {
  const size_t begin = journal::FirstDifference(base, pressed);
  size_t same = 0;
  while (same < base.size() - begin && same < pressed.size() - begin &&
         base[base.size() - 1 - same] == pressed[pressed.size() - 1 - same])
    ++same;
  const journal::Journal j = journal::For(base, begin, base.size() - same,
                                          std::string_view(pressed).substr(begin, pressed.size() - same - begin),
                                          index, 0x5A5A5A5A);
  Interrupted r{base + std::string(journal::MarkAt(j.header) - base.size(), '\0') + journal::Mark(j.header),
                journal::Bytes(j, base)};
  if (pressed.size() > base.size()) r.file.replace(base.size(), pressed.size() - base.size(), pressed, base.size(), std::string::npos);
  const size_t half = (std::min(base.size(), pressed.size()) - begin) / 2;
  r.file.replace(begin, half, pressed, begin, half);
  return r;
}

std::uint64_t IndexOf(const std::wstring& path) {
  const tarvelle::sys::UniqueFile file = Hold(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  BY_HANDLE_FILE_INFORMATION info{};
  GetFileInformationByHandle(file.get(), &info);
  return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

void Replace(const std::wstring& path, DWORD disposition, const std::string& text) {
  const tarvelle::sys::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr));
  DWORD put = 0;
  ASSERT_TRUE(file && WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &put, nullptr) &&
              put == text.size());
}

// A killed press's whole journal, then another program saves the file: its text is kept, with
// the next press's keys, never spliced with the old text, and the journal goes once nothing
// needs it.
TEST(Presses, AnotherProgramsSaveAfterAKillIsKeptAndTheJournalNeverApplied) {
  const std::string base = With(Profile(20000, 700000), kSecond), pressed = With(base, kFirst);
  const std::string theirs = Profile(100, 100, "theirs");
  struct Case {
    const char* what;
    std::function<void(const std::wstring&)> save;
  };
  const Case cases[] = {
      {"the platform's profile writer", [](const std::wstring& path) {
         ASSERT_TRUE(WritePrivateProfileStringW(L"section000000", L"saved", L"by them", path.c_str()));
       }},
      {"truncate and write", [&](const std::wstring& path) { Replace(path, TRUNCATE_EXISTING, theirs); }},
      {"delete and make again", [&](const std::wstring& path) {
         ASSERT_TRUE(DeleteFileW(path.c_str()));
         Replace(path, CREATE_NEW, theirs);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::wstring path = dir.File(L"Zelva.ini"), other = dir.File(L"second name.ini");
    WriteBytes(path, "");
    ASSERT_TRUE(CreateHardLinkW(other.c_str(), path.c_str(), nullptr));
    const Interrupted r = HalfWay(base, pressed, IndexOf(path));
    WriteBytes(path, r.file);
    WriteBytes(dir.File(L"Zelva.ini.tarvelle-journal"), r.journal);
    c.save(path);
    const std::string saved = ReadBytes(path);
    ASSERT_TRUE(saved != r.file);
    ASSERT_EQ(Started(PressIn(kFirstArgs, dir.Path())).Wait(), 0u);
    EXPECT_TRUE(ReadBytes(path) == With(saved, kFirst)) << "their " << saved.size() << " bytes became "
                                                          << ReadBytes(path).size();
    // Made again under one name, the file has parted from its second name, which still holds
    // the interrupted rewrite: its journal stays for it, and a press through it undoes it.
    if (ReadBytes(other) == r.file) {
      ASSERT_EQ(Started(PressIn(kFirstArgs, dir.Path(), L"second name")).Wait(), 0u);
      EXPECT_TRUE(ReadBytes(other) == pressed);
    } else {
      EXPECT_TRUE(ReadBytes(other) == With(saved, kFirst));
    }
    EXPECT_EQ(dir.Entries(), (std::vector<std::wstring>{L"Zelva.ini", L"second name.ini"}));
  }
}

// One damaged byte in a whole journal under the file's mark: nothing says how to undo the
// rewrite, so a press through either name refuses, and so does a reading; both files stay.
TEST(Presses, ADamagedJournalIsRefusedAndBothAreLeft) {
  const std::string base = With(Profile(20000, 700000), kSecond), pressed = With(base, kFirst);
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini"), other = dir.File(L"second name.ini");
  const std::wstring journalPath = dir.File(L"Zelva.ini.tarvelle-journal");
  WriteBytes(path, "");
  ASSERT_TRUE(CreateHardLinkW(other.c_str(), path.c_str(), nullptr));
  const Interrupted r = HalfWay(base, pressed, IndexOf(path));
  WriteBytes(path, r.file);
  for (const size_t at : {size_t{20}, r.journal.size() / 2, r.journal.size() - 3}) {
    SCOPED_TRACE(testing::Message() << "byte " << at << " of " << r.journal.size());
    std::string damaged = r.journal;
    damaged[at] ^= 0x01;
    WriteBytes(journalPath, damaged);
    for (const wchar_t* name : {L"Zelva", L"second name"}) {
      EXPECT_EQ(Started(PressIn(kFirstArgs, dir.Path(), name)).Wait(), 1u);
      EXPECT_EQ(Show(dir, name).exitCode, 1u);
    }
    EXPECT_TRUE(ReadBytes(path) == r.file);
    EXPECT_TRUE(ReadBytes(journalPath) == damaged);
  }
  // Whole again, it undoes the rewrite.
  WriteBytes(journalPath, r.journal);
  ASSERT_EQ(Started(PressIn(kFirstArgs, dir.Path(), L"second name")).Wait(), 0u);
  EXPECT_TRUE(ReadBytes(path) == pressed);
  EXPECT_EQ(dir.Entries(), (std::vector<std::wstring>{L"Zelva.ini", L"second name.ini"}));
}

// With room to grow the file but none for a journal, a press is refused rather than made
// unjournaled: kills at any moment never leave the file torn.
TEST(Presses, NeedsRoot_AKillOnADiskWithNoRoomForAJournalNeverLeavesATornFile) {
  const std::wstring disk = test_files::MadeForTheRun(L"TARVELLE_SMALL_DISK", L"mounted");
  if (disk.empty()) GTEST_SKIP() << "no small disk mounted for this run: mounting one needs root";
  const std::wstring path = disk + L"\\Zelva.ini", other = disk + L"\\second name.ini", filler = disk + L"\\filler";
  const std::string base = With(Profile(200, 5000), kSecond), pressed = With(base, kFirst);
  WriteBytes(path, base);
  ASSERT_TRUE(CreateHardLinkW(other.c_str(), path.c_str(), nullptr));
  ASSERT_EQ(test_files::FillDisk(filler), static_cast<DWORD>(ERROR_DISK_FULL));
  {
    // A little room again: enough to grow the file, far too little for its journal.
    const tarvelle::sys::UniqueFile fill = Hold(filler, GENERIC_WRITE, 0);
    LARGE_INTEGER size{};
    ASSERT_TRUE(fill && GetFileSizeEx(fill.get(), &size));
    size.QuadPart = size.QuadPart > 65536 ? size.QuadPart - 65536 : 0;
    ASSERT_TRUE(SetFilePointerEx(fill.get(), size, nullptr, FILE_BEGIN) && SetEndOfFile(fill.get()));
  }
  const Args press{L"--edition", L"16", L"--driver", L"standard", L"--dir", disk, L"--name", L"Zelva"};
  DWORD pressMs = 0;
  {
    const DWORD start = GetTickCount();
    EXPECT_EQ(Started(press).Wait(), 1u) << "pressed with no room for a journal";
    pressMs = GetTickCount() - start;
  }
  ASSERT_TRUE(ReadBytes(path) == base);
  std::mt19937 random(std::random_device{}());
  constexpr int kKills = 12;
  int refused = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    Started child(press);
    const DWORD delay = std::uniform_int_distribution<DWORD>(pressMs / 3, pressMs + pressMs / 8)(random);
    Sleep(delay);
    child.Kill();
    ASSERT_TRUE(ReadBytes(path) == base) << "kill " << kill << " after " << delay << " ms left the file torn";
    const Outcome shown = RunCli({L"--show", L"--dir", disk, L"--name", L"Zelva"});
    EXPECT_EQ(shown.exitCode, 0u) << shown.out;
    refused += Started(press).Wait() == 1;
    ASSERT_TRUE(ReadBytes(path) == base) << "kill " << kill;
  }
  std::printf("%d kills, %d presses after them refused, the file whole each time\n", kKills, refused);
  EXPECT_EQ(refused, kKills);
  EXPECT_EQ(test_files::EntriesOf(disk), (std::vector<std::wstring>{L"Zelva.ini", L"filler", L"mounted", L"second name.ini"}));
  DeleteFileW(filler.c_str());
  DeleteFileW(other.c_str());
  DeleteFileW(path.c_str());
}

}  // namespace
