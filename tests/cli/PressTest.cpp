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
#include "../shared/RecordStates.h"
#include "../shared/Replay.h"
#include "Child.h"
#include "Presses.h"
#include "Support.h"
#include "config/Record.h"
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
// exactly that text, and nothing of the record. Nothing is ever beside the file, so nothing a
// user may delete there matters; every fifth kill, another program saves a key of its own
// through the platform's writer before the next press, which keeps it and drops the record.
TEST(Presses, AKillDuringAnInPlaceRewriteIsUndoneByTheNextPress) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini"), other = dir.File(L"second name.ini");
  // [setup] early in a large file, so most of it moves when the values change length.
  const std::string base = With(Profile(20000, 700000), kSecond);
  const std::string pressed = With(base, kFirst);
  ASSERT_NE(base.size(), pressed.size());
  WriteBytes(path, base);
  ASSERT_TRUE(CreateHardLinkW(other.c_str(), path.c_str(), nullptr));
  const std::vector<std::wstring> names{L"Zelva.ini", L"second name.ini"};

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
  int recorded = 0, torn = 0, saved = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    WriteBytes(path, base);  // the same file, so both names see it
    Started child(PressIn(kFirstArgs, dir.Path()));
    // Mostly late: the rewrite itself is the last part of a press, after the start-up and the reading.
    const DWORD delay = std::uniform_int_distribution<DWORD>(pressMs / 3, pressMs + pressMs / 8)(random);
    Sleep(delay);
    child.Kill();
    const std::string left = ReadBytes(path);
    recorded += tarvelle::record::HasRecordLines(left);
    torn += left.substr(0, base.size()) != base && left != pressed;
    ASSERT_EQ(dir.Entries(), names) << "kill " << kill << ": something was put beside the file";
    // What a reading sees meanwhile, through either name, is as the next press will find it:
    // one configuration or the other, the same.
    const Outcome shown = Show(dir, L"Zelva"), shownOther = Show(dir, L"second name");
    EXPECT_EQ(shown.exitCode, 0u) << "kill " << kill << " after " << delay << " ms: " << shown.out;
    EXPECT_EQ(shownOther.exitCode, 0u) << "kill " << kill << " after " << delay << " ms: " << shownOther.out;
    // Their last lines name the file each was asked for; what they found comes before.
    const auto found = [](const std::string& out) { return out.substr(0, out.rfind("Fichier : ")); };
    EXPECT_EQ(found(shown.out), found(shownOther.out)) << "kill " << kill << ": the two names read differently";
    const bool theirSave = kill % 5 == 4;
    if (theirSave) {
      ASSERT_TRUE(WritePrivateProfileStringW(L"section000001", L"saved", L"by them", other.c_str()));
      saved += tarvelle::record::HasRecordLines(ReadBytes(path));
    }
    // The next press comes through the other name every second time.
    ASSERT_EQ(Started(PressIn(kFirstArgs, dir.Path(), kill % 2 ? L"second name" : L"Zelva")).Wait(), 0u) << "kill " << kill;
    const std::string now = ReadBytes(path);
    ASSERT_TRUE(ReadBytes(other) == now) << "kill " << kill;
    if (theirSave) {
      wchar_t value[32] = L"";
      GetPrivateProfileStringW(L"section000001", L"saved", L"", value, 32, path.c_str());
      EXPECT_STREQ(value, L"by them") << "kill " << kill;
      EXPECT_EQ(now.find(";tarvelle"), std::string::npos) << "kill " << kill << ": a record's line stayed";
      EXPECT_TRUE(now == With(now, kFirst)) << "kill " << kill;
    } else {
      ASSERT_TRUE(now == pressed) << "kill " << kill << " after " << delay << " ms";
    }
    ASSERT_EQ(dir.Entries(), names) << "kill " << kill;
  }
  std::printf("of %d kills, %d left a record, %d of them with the file torn; %d of their saves kept one\n", kKills,
              recorded, torn, saved);
  EXPECT_GT(recorded, 0) << "no kill landed in the middle of a rewrite";
}

// `base` on its way to `pressed`, as a press killed half-way leaves it: the record whole past
// the text, and half of the change written.
std::string HalfWay(const std::string& base, const std::string& pressed) {
  const size_t begin = tarvelle::record::FirstDifference(base, pressed);
  return record_states::KilledDuring(base, pressed, tarvelle::record::Op::Overwrite,
                                     (std::min(base.size(), pressed.size()) - begin) / 2);
}

void Replace(const std::wstring& path, DWORD disposition, const std::string& text) {
  const tarvelle::sys::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr));
  DWORD put = 0;
  ASSERT_TRUE(file && WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &put, nullptr) &&
              put == text.size());
}

// A killed press's record, then another program saves the file: its text is kept, with the
// next press's keys, never spliced with the old text, and the record's lines go.
TEST(Presses, AnotherProgramsSaveAfterAKillIsKeptAndTheRecordNeverApplied) {
  const std::string base = With(Profile(20000, 700000), kSecond), pressed = With(base, kFirst);
  const std::string theirs = Profile(100, 100, "theirs");
  const std::string torn = HalfWay(base, pressed);
  ASSERT_EQ(tarvelle::record::Find(torn).left, tarvelle::record::Left::Undo);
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
      {"their text kept with the record's lines", [&](const std::wstring& path) {
         Replace(path, TRUNCATE_EXISTING, theirs + torn.substr(base.size() + 1));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::wstring path = dir.File(L"Zelva.ini"), other = dir.File(L"second name.ini");
    WriteBytes(path, torn);
    ASSERT_TRUE(CreateHardLinkW(other.c_str(), path.c_str(), nullptr));
    c.save(path);
    const std::string saved = ReadBytes(path);
    ASSERT_TRUE(saved != torn);
    ASSERT_EQ(Started(PressIn(kFirstArgs, dir.Path())).Wait(), 0u);
    const std::string now = ReadBytes(path);
    EXPECT_EQ(now.find(";tarvelle"), std::string::npos) << "a record's line stayed";
    if (saved.find(";tarvelle") == std::string::npos) {
      EXPECT_TRUE(now == With(saved, kFirst)) << "their " << saved.size() << " bytes became " << now.size();
    } else {
      wchar_t value[32] = L"";
      GetPrivateProfileStringW(L"section000000", L"saved", L"", value, 32, path.c_str());
      EXPECT_TRUE(now == With(theirs, kFirst) || std::wstring(value) == L"by them");
      EXPECT_TRUE(now == With(now, kFirst));
      EXPECT_EQ(now.substr(0, 64), saved.substr(0, 64));
    }
    // Made again under one name, the file has parted from its second name, which still holds
    // the interrupted rewrite with its record: a press through it undoes it.
    if (ReadBytes(other) == torn) {
      ASSERT_EQ(Started(PressIn(kFirstArgs, dir.Path(), L"second name")).Wait(), 0u);
      EXPECT_TRUE(ReadBytes(other) == pressed);
    } else {
      EXPECT_TRUE(ReadBytes(other) == now);
    }
    EXPECT_EQ(dir.Entries(), (std::vector<std::wstring>{L"Zelva.ini", L"second name.ini"}));
  }
}

// One damaged byte in a record over a torn text: nothing proves how to undo the rewrite, so it
// is never applied; the press, through either name, and a reading go on with the text as it
// is, and the record's lines go.
TEST(Presses, ADamagedRecordIsNeverAppliedAndItsLinesGo) {
  const std::string base = With(Profile(2000, 70000), kSecond), pressed = With(base, kFirst);
  const std::string torn = HalfWay(base, pressed);
  const tarvelle::record::Found whole = tarvelle::record::Find(torn);
  ASSERT_EQ(whole.left, tarvelle::record::Left::Undo);
  const size_t at = static_cast<size_t>(whole.header.at);
  for (const size_t damage : {at + 40, at + (torn.size() - at) / 2, torn.size() - 5}) {
    for (const wchar_t* name : {L"Zelva", L"second name"}) {
      SCOPED_TRACE(testing::Message() << "byte " << damage << " of " << torn.size() << ", through " << name);
      TempDir dir;
      const std::wstring path = dir.File(L"Zelva.ini"), other = dir.File(L"second name.ini");
      std::string damaged = torn;
      damaged[damage] ^= 0x01;
      WriteBytes(path, damaged);
      ASSERT_TRUE(CreateHardLinkW(other.c_str(), path.c_str(), nullptr));
      EXPECT_EQ(Show(dir, name).exitCode, 0u);
      EXPECT_EQ(Started(PressIn(kFirstArgs, dir.Path(), name)).Wait(), 0u);
      const std::string now = ReadBytes(path);
      EXPECT_EQ(now.find(";tarvelle"), std::string::npos) << "a record's line stayed";
      EXPECT_TRUE(now != pressed) << "the record was applied";
      EXPECT_TRUE(now == With(now, kFirst));
      EXPECT_EQ(dir.Entries(), (std::vector<std::wstring>{L"Zelva.ini", L"second name.ini"}));
    }
  }
}

// With room to grow the file but none for its record, a press is refused rather than made
// without one: kills at any moment never leave the file torn, nor a record.
TEST(Presses, NeedsRoot_AKillOnADiskWithNoRoomForARecordNeverLeavesATornFile) {
  const std::wstring disk = test_files::MadeForTheRun(L"TARVELLE_SMALL_DISK", L"mounted");
  if (disk.empty()) GTEST_SKIP() << "no small disk mounted for this run: mounting one needs root";
  const std::wstring path = disk + L"\\Zelva.ini", other = disk + L"\\second name.ini", filler = disk + L"\\filler";
  const std::string base = With(Profile(20, 5000), kSecond), pressed = With(base, kFirst);
  WriteBytes(path, base);
  ASSERT_TRUE(CreateHardLinkW(other.c_str(), path.c_str(), nullptr));
  ASSERT_EQ(test_files::FillDisk(filler), static_cast<DWORD>(ERROR_DISK_FULL));
  {
    // A little room again: enough to grow the file, far too little for its record.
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
    EXPECT_EQ(Started(press).Wait(), 1u) << "pressed with no room for a record";
    pressMs = GetTickCount() - start;
  }
  ASSERT_TRUE(ReadBytes(path) == base);
  std::mt19937 random(std::random_device{}());
  constexpr int kKills = 12;
  int refused = 0, cutShort = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    Started child(press);
    const DWORD delay = std::uniform_int_distribution<DWORD>(pressMs / 3, pressMs + pressMs / 8)(random);
    Sleep(delay);
    child.Kill();
    // The old text whole, perhaps with the start of a record the disk had no room to finish,
    // which a reading skips and the next press cuts off.
    const std::string left = ReadBytes(path);
    ASSERT_TRUE(left.substr(0, base.size()) == base && tarvelle::record::Recovered(left) == base)
        << "kill " << kill << " after " << delay << " ms left the file torn";
    cutShort += left != base;
    const Outcome shown = RunCli({L"--show", L"--dir", disk, L"--name", L"Zelva"});
    EXPECT_EQ(shown.exitCode, 0u) << shown.out;
    refused += Started(press).Wait() == 1;
    ASSERT_TRUE(ReadBytes(path) == base) << "kill " << kill;
  }
  std::printf("%d kills, %d of them with a record cut short, %d presses after them refused, the file whole each time\n",
              kKills, cutShort, refused);
  EXPECT_EQ(refused, kKills);
  EXPECT_EQ(test_files::EntriesOf(disk), (std::vector<std::wstring>{L"Zelva.ini", L"filler", L"mounted", L"second name.ini"}));
  DeleteFileW(filler.c_str());
  DeleteFileW(other.c_str());
  DeleteFileW(path.c_str());
}

}  // namespace
