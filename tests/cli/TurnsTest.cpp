// Presses against the adversaries of their turn and of their commit, with the real
// Tarvelle-cli.exe as the presses: a second press through another name of the same file, a
// program saving the file quickly, and programs that hold it open and write into it.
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
#include "Child.h"
#include "Presses.h"
#include "Support.h"
#include "config/ProfileText.h"
#include "sys/Handles.h"

using namespace cli_testing;
using namespace presses;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

// Presses of the two configurations in turn, one after another, while an adversary works on the
// file: each ends written (0) or refused (1), never otherwise. How many were written.
int PressTurnAbout(const std::wstring& folder, int presses) {
  int written = 0;
  for (int press = 0; press < presses; ++press) {
    const DWORD code = Started(PressIn(press % 2 ? kSecondArgs : kFirstArgs, folder)).Wait();
    EXPECT_TRUE(code == 0 || code == 1) << "press " << press << " ended with " << code;
    written += code == 0;
  }
  return written;
}

// What another program may find when it comes back to the file it left as `mine`: that, or that
// with the keys of one press or the other. Anything else lost what it wrote.
bool KeptOrEdited(const std::string& now, const std::string& mine) {
  return now == mine || now == With(mine, kFirst) || now == With(mine, kSecond);
}


// Two presses at the same moment through two names of one large file, in two folders: they
// take turns on the file, so it ends as one whole configuration, read alike through both names.
TEST(Turns, TwoPressesThroughTwoNamesOfOneFileTakeTurns) {
  struct Case {
    const char* what;
    bool held;
  };
  constexpr int kRounds = 12;
  const std::string base = Profile(300000, 300000, "", MarkLine::Last);  // some 30 MB, so the presses overlap
  const std::string first = With(base, kFirst), second = With(base, kSecond);
  for (const Case& c : {Case{"no other program", false}, Case{"another program holding it open", true}}) {
    SCOPED_TRACE(c.what);
    TempDir one, other;
    const std::wstring path = one.File(L"Zelva.ini"), link = other.File(L"Zelva.ini");
    int torn = 0;
    for (int round = 0; round < kRounds; ++round) {
      WriteBytes(path, base);  // the same file, so the second name sees it
      DeleteFileW(link.c_str());
      ASSERT_TRUE(CreateHardLinkW(link.c_str(), path.c_str(), nullptr));
      const tarvelle::sys::UniqueFile held =
          c.held ? Hold(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE) : tarvelle::sys::UniqueFile();
      ASSERT_TRUE(!c.held || held);
      Started a(PressIn(kFirstArgs, one.Path())), b(PressIn(kSecondArgs, other.Path()));
      EXPECT_EQ(a.Wait(), 0u) << "round " << round;
      EXPECT_EQ(b.Wait(), 0u) << "round " << round;
      const std::string now = ReadBytes(path);
      const bool whole = now == first || now == second;
      torn += !whole;
      EXPECT_TRUE(whole) << "round " << round << " left " << now.size() << " bytes that are neither configuration";
      EXPECT_TRUE(ReadBytes(link) == now) << "round " << round;
      EXPECT_EQ(one.Entries(), std::vector<std::wstring>{L"Zelva.ini"}) << "round " << round;
      EXPECT_EQ(other.Entries(), std::vector<std::wstring>{L"Zelva.ini"}) << "round " << round;
    }
    std::printf("%s: %d of %d rounds left the file neither configuration\n", c.what, torn, kRounds);
  }
}

// Saves the file as many programs do, as quickly as it can: created anew, written in 4 KB
// pieces, closed, a pause. Before each save it looks at what its last save left: a press may
// have edited its keys in, nothing else may have changed it.
class QuickSaver {
 public:
  QuickSaver(std::wstring path, DWORD pauseMs) : path_(std::move(path)), pauseMs_(pauseMs) {
    thread_ = std::thread([this] { Run(); });
  }
  ~QuickSaver() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int Saves() const { return saves_; }
  int Lost() const { return lost_; }
  bool Failed() const { return failed_; }
  std::string Last() {
    const std::lock_guard<std::mutex> lock(saving_);
    return last_;
  }

 private:
  void Run() {
    for (int round = 0; !stop_; ++round) {
      const std::string text = Profile(150, 150, "save " + std::to_string(round), MarkLine::Last);
      {
        const std::lock_guard<std::mutex> lock(saving_);
        tarvelle::sys::UniqueFile file;
        // Looked at and saved through one handle that keeps other writers out.
        while (!stop_ && !(file = Hold(path_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ))) Sleep(1);
        if (!file) return;
        if (!last_.empty() && !KeptOrEdited(Contents(file.get()), last_)) ++lost_;
        SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN);
        if (!SetEndOfFile(file.get())) failed_ = true;
        constexpr size_t kPiece = 4096;
        for (size_t at = 0; at < text.size(); at += kPiece) {
          DWORD put = 0;
          const DWORD size = static_cast<DWORD>(std::min(kPiece, text.size() - at));
          if (!WriteFile(file.get(), text.data() + at, size, &put, nullptr) || put != size) failed_ = true;
        }
        if (!file.reset()) failed_ = true;
        last_ = text;
        ++saves_;
      }
      Sleep(pauseMs_);
    }
  }
  static std::string Contents(HANDLE file) {
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD got = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    if (!bytes.empty() && !ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
    bytes.resize(got);
    return bytes;
  }

  std::wstring path_;
  DWORD pauseMs_;
  std::mutex saving_;
  std::string last_;
  std::atomic<bool> stop_{false};
  std::atomic<int> saves_{0}, lost_{0};
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

// A press commits an edit of the saver's last completed save, or starts again; a save after its
// commit replaces its text, as it should. The one moment left is the single call between the
// press closing the file and its rename, which Wine needs closed: a whole save that fits in it is
// lost. Before the press kept writers out until then, 18 of these 160 saves were lost; now a loss
// takes a save quicker than one call, and a few in a run would mean the gap has grown again.
TEST(Turns, AQuickSaverLosesASaveOnlyInTheOneCallBeforeTheRename) {
  constexpr int kMostLost = 3;
  int lost = 0;
  constexpr int kPresses = 40;
  for (const DWORD pauseMs : {0u, 2u, 5u, 20u}) {
    SCOPED_TRACE("pauses of " + std::to_string(pauseMs) + " ms");
    TempDir dir;
    const std::wstring path = dir.File(L"Zelva.ini");
    WriteBytes(path, Profile(150, 150, "before", MarkLine::Last));
    QuickSaver saver(path, pauseMs);
    const int written = PressTurnAbout(dir.Path(), kPresses);
    saver.Stop();
    ASSERT_FALSE(saver.Failed());
    EXPECT_TRUE(KeptOrEdited(ReadBytes(path), saver.Last()));
    std::printf("pauses of %lu ms: %d of %d presses written among %d saves, %d saves lost\n",
                static_cast<unsigned long>(pauseMs), written, kPresses, saver.Saves(), saver.Lost());
    lost += saver.Lost();
    EXPECT_EQ(dir.Entries(), std::vector<std::wstring>{L"Zelva.ini"});
  }
  EXPECT_LE(lost, kMostLost) << "saves lost in all";
}

// Holds the file open for reading and writing, shared with other writers, as an editor or the
// legacy run-time may, and writes into it every 60-100 ms: a marker over the last line, or the
// whole text again after cutting the file to nothing. Before each write it looks whether its
// last one is still there (with a press's keys, maybe); a write refused to it counts as refused.
class Holder {
 public:
  Holder(const std::wstring& path, bool truncates, unsigned start)
      : file_(Hold(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE)),
        truncates_(truncates),
        random_(start) {
    mine_ = Contents();
    thread_ = std::thread([this] { Run(); });
  }
  ~Holder() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool Opened() const { return static_cast<bool>(file_); }
  int Writes() const { return writes_; }
  int Refused() const { return refused_; }
  int Overwritten() const { return overwritten_; }
  bool Failed() const { return failed_; }
  const std::string& Mine() const { return mine_; }

 private:
  void Run() {
    for (int round = 0; !stop_; ++round) {
      Sleep(std::uniform_int_distribution<DWORD>(60, 100)(random_));
      const std::string now = Contents();
      if (!KeptOrEdited(now, mine_)) ++overwritten_;
      std::string next = now;
      char mark[16];
      std::snprintf(mark, sizeof mark, "; h%06d", round % 1000000);
      // The mark's place: where the last line begins, the whole file when it is cut.
      const size_t at = truncates_ || now.size() < 11 ? 0 : now.size() - 11;
      if (truncates_)
        next = Profile(2000, 2000, mark + 2, MarkLine::Last);
      else
        next.replace(at, 9, mark);
      if (Write(at, next.substr(at, truncates_ ? std::string::npos : 9)))
        mine_ = next;
      else
        mine_ = Contents();  // refused: whatever is there is what it has now
    }
  }
  bool Write(size_t at, const std::string& text) {
    SetFilePointer(file_.get(), static_cast<LONG>(at), nullptr, FILE_BEGIN);
    if (truncates_ && !SetEndOfFile(file_.get())) return Refuse();
    DWORD put = 0;
    if (!WriteFile(file_.get(), text.data(), static_cast<DWORD>(text.size()), &put, nullptr) || put != text.size())
      return Refuse();
    ++writes_;
    return true;
  }
  bool Refuse() {
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION)
      ++refused_;
    else
      failed_ = true;
    return false;
  }
  std::string Contents() {
    std::string bytes(GetFileSize(file_.get(), nullptr), '\0');
    DWORD got = 0;
    SetFilePointer(file_.get(), 0, nullptr, FILE_BEGIN);
    if (!bytes.empty() && !ReadFile(file_.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
    bytes.resize(got);
    return bytes;
  }

  tarvelle::sys::UniqueFile file_;
  bool truncates_;
  std::mt19937 random_;
  std::string mine_;
  std::atomic<bool> stop_{false};
  std::atomic<int> writes_{0}, refused_{0}, overwritten_{0};
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

// Whether a write through one handle into bytes another handle has locked is refused, as
// Windows refuses it; Wine 8 lets it through.
bool LockedBytesRefuseWrites(const TempDir& dir) {
  const std::wstring path = dir.File(L"probe");
  WriteBytes(path, "0123456789");
  bool refused = false;
  {
    const tarvelle::sys::UniqueFile locker = Hold(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    const tarvelle::sys::UniqueFile writer = Hold(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    OVERLAPPED at{};
    DWORD put = 0;
    refused = locker && writer && LockFileEx(locker.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 10, 0, &at) &&
              !WriteFile(writer.get(), "x", 1, &put, nullptr) && GetLastError() == ERROR_LOCK_VIOLATION;
  }
  DeleteFileW(path.c_str());
  return refused;
}

// Where the platform refuses a holder's writes into the bytes a press has locked, none is lost;
// where it doesn't, the figures are printed and the test is skipped.
TEST(Turns, AHoldersWritesAreKeptOrRefusedNeverOverwritten) {
  bool enforced = false;
  {
    TempDir probe;
    enforced = LockedBytesRefuseWrites(probe);
  }
  int overwritten = 0;
  constexpr int kPresses = 40;
  for (const bool truncates : {false, true}) {
    SCOPED_TRACE(truncates ? "cut and written again" : "a marker written over");
    TempDir dir;
    const std::wstring path = dir.File(L"Zelva.ini");
    WriteBytes(path, Profile(2000, 2000, "h------", MarkLine::Last));
    Holder holder(path, truncates, std::random_device{}());
    ASSERT_TRUE(holder.Opened());
    const int written = PressTurnAbout(dir.Path(), kPresses);
    holder.Stop();
    EXPECT_FALSE(holder.Failed());
    std::printf("%s: %d of %d presses written; of the holder's %d writes %d were overwritten, %d refused\n",
                truncates ? "cut and written" : "marker", written, kPresses, holder.Writes(), holder.Overwritten(),
                holder.Refused());
    overwritten += holder.Overwritten();
    EXPECT_GT(written, 0);
    if (!enforced) continue;
    EXPECT_TRUE(KeptOrEdited(ReadBytes(path), holder.Mine()));
    EXPECT_EQ(holder.Overwritten(), 0);
  }
  if (!enforced)
    GTEST_SKIP() << "this platform lets a write through into bytes another handle has locked, so a holder's write "
                    "that lands between a press's last check and its rewrite is overwritten ("
                 << overwritten << " here)";
}

}  // namespace
