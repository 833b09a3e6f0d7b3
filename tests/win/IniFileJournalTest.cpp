// A rewrite in place that a kill interrupted, undone by the next press and seen undone by a
// reading, through any name of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <thread>

#include "Accessor.h"
#include "Support.h"
#include "sys/Handles.h"
#include "profile/Files.h"
#include "profile/IniFiles.h"
#include "profile/PressLock.h"
#include "sys/Exception.h"
#include "config/Journal.h"
#include "config/ProfileText.h"

using namespace testing_support;
using namespace accessor_testing;
using tarvelle::profile::TIniFile;

namespace {

// A kill in the middle of an in-place rewrite leaves the file torn and marked, and its journal
// whole, made as the writer makes one; the next press on the file, or a reading, finds the old text.
namespace journal = tarvelle::journal;

std::uint64_t IndexOf(const std::wstring& path) {
  const FileIdentity id = IdentityOf(path);
  return (static_cast<std::uint64_t>(id.high) << 32) | id.low;
}

// kOld on its way to kNew, as a press leaves it: its journal, and the file marked, grown and
// three bytes of the change written.
struct Interrupted {
  journal::Journal j;
  std::string file;
};
Interrupted InterruptedRewrite(std::uint64_t index) {
  const std::size_t begin = journal::FirstDifference(kOld, kNew);
  const std::size_t oldEnd = kOld.find("\r\n", kOld.find("grmf")) + 2, newEnd = kNew.size();
  Interrupted r{journal::For(kOld, begin, oldEnd, kNew.substr(begin, newEnd - begin), index, 0xC0FFEE), {}};
  const journal::Header& h = r.j.header;
  r.file = kOld + std::string(journal::MarkAt(h) - kOld.size(), '\0') + journal::Mark(h);
  r.file.replace(kOld.size(), kNew.size() - kOld.size(), kNew, kOld.size(), std::string::npos);
  r.file.replace(begin, 3, kNew, begin, 3);
  return r;
}

TEST(IniFileJournal, AnInterruptedRewriteIsUndoneByTheNextPressAndReadAsUndone) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini"), other = dir.File(L"second name.ini");
  const std::wstring journalPath = dir.File(L"Zelva.ini.tarvelle-journal");
  ASSERT_GT(kNew.size(), kOld.size());
  WriteBytes(path, "");
  const Interrupted r = InterruptedRewrite(IndexOf(path));
  WriteBytes(path, r.file);
  ASSERT_TRUE(CreateHardLinkW(other.c_str(), path.c_str(), nullptr));
  WriteBytes(journalPath, journal::Bytes(r.j, kOld));

  // Through either name: the journal sits beside the one the killed press used.
  for (const std::wstring& name : {path, other}) {
    const TIniFile::Reading reading = TIniFile(name).ReadStrings(L"setup", {L"wm", L"grmode", L"grmf"});
    EXPECT_EQ(reading.values, (std::vector<std::optional<std::wstring>>{L"6", L"2", L"67"}));
  }
  EXPECT_EQ(ReadBytes(path), r.file) << "a reading changed the file";
  EXPECT_TRUE(Exists(journalPath));

  TIniFile(other).WriteString(L"setup", L"grmode", L"1");
  const std::string expected = "; kept\r\n[setup]\r\nwm=6\r\ngrmode=1\r\ngrmf=67\r\n";
  EXPECT_EQ(ReadBytes(path), expected);
  EXPECT_EQ(ReadBytes(other), expected);
  EXPECT_EQ(dir.Entries(), (std::vector<std::wstring>{L"Zelva.ini", L"second name.ini"}));
}

// Under Wine a volume's serial follows its drive letter: a journal made through one letter
// still undoes the rewrite for a press through another.
TEST(IniFileJournal, NeedsHost_AJournalMadeThroughOneDriveLetterUndoesTheRewriteThroughAnother) {
  const std::wstring root = UnixFiles(L"drive");
  if (root.empty()) GTEST_SKIP() << "no drive of the run's own (tests/win/unix-files makes it under Wine)";
  const std::string letter = ReadBytes(root + L"\\drive.made");
  ASSERT_EQ(letter.size(), 1u);
  const std::wstring viaLetter = std::wstring(1, static_cast<wchar_t>(letter[0])) + L":\\Zelva.ini";
  const std::wstring viaZ = root + L"\\drive\\Zelva.ini";
  WriteBytes(viaZ, "");
  if (IdentityOf(viaZ).volume == IdentityOf(viaLetter).volume)
    std::printf("the two drive letters give one volume serial here\n");
  const Interrupted r = InterruptedRewrite(IndexOf(viaZ));
  WriteBytes(viaLetter, r.file);
  WriteBytes(viaLetter + L".tarvelle-journal", journal::Bytes(r.j, kOld));
  TIniFile(viaZ).WriteString(L"setup", L"grmode", L"1");
  EXPECT_EQ(ReadBytes(viaLetter), "; kept\r\n[setup]\r\nwm=6\r\ngrmode=1\r\ngrmf=67\r\n");
  EXPECT_EQ(test_files::EntriesOf(root + L"\\drive"), std::vector<std::wstring>{L"Zelva.ini"});
  DeleteFileW(viaZ.c_str());
}

// A journal counts only whole, under the mark it names. A marked file with none such is
// refused, file and journal left as they are; an unmarked one is edited as it stands, and the
// press's own journal that nothing needs goes.
TEST(IniFileJournal, AJournalIsAppliedOnlyWholeAndUnderItsMark) {
  struct Case {
    const char* what;
    bool marked;
    int damage;  // -1: none; otherwise the journal's byte changed, or (past its end) cut short
    std::uint64_t nonce;
    bool refused;
  };
  const Case cases[] = {
      {"a journal cut short, the file not marked", false, 1 << 20, 0xC0FFEE, false},
      {"a whole journal, the file not marked", false, -1, 0xC0FFEE, false},
      {"a whole journal with one damaged byte", true, 40, 0xC0FFEE, true},
      {"a whole journal with a damaged saved byte", true, 100, 0xC0FFEE, true},
      {"a journal cut short under the mark", true, 1 << 20, 0xC0FFEE, true},
      {"another rewrite's journal", true, -1, 0xBAD, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::wstring path = dir.File(L"Zelva.ini"), journalPath = dir.File(L"Zelva.ini.tarvelle-journal");
    WriteBytes(path, "");
    Interrupted r = InterruptedRewrite(IndexOf(path));
    const std::string file = c.marked ? r.file : r.file.substr(0, kNew.size());
    WriteBytes(path, file);
    r.j.header.nonce = c.nonce;
    std::string bytes = journal::Bytes(r.j, kOld);
    if (c.damage >= static_cast<int>(bytes.size())) bytes.pop_back();
    else if (c.damage >= 0) bytes[c.damage] ^= 0x20;
    WriteBytes(journalPath, bytes);
    if (c.refused) {
      EXPECT_THROW(TIniFile(path).ReadStrings(L"setup", {L"grmf"}), tarvelle::sys::Exception);
      ExpectRefused(dir, path);
      EXPECT_EQ(ReadBytes(path), file);
      EXPECT_EQ(ReadBytes(journalPath), bytes);
    } else {
      const std::optional<std::u16string> grmf = tarvelle::text::GetKey(file, u"setup", u"grmf");
      ASSERT_TRUE(grmf);
      EXPECT_EQ(TIniFile(path).ReadStrings(L"setup", {L"grmf"}).values[0],
                std::optional<std::wstring>(std::wstring(grmf->begin(), grmf->end())));
      TIniFile(path).WriteString(L"setup", L"grmf", L"3");
      EXPECT_EQ(ReadBytes(path), tarvelle::text::SetKey(file, u"setup", u"grmf", u"3"));
      EXPECT_EQ(dir.Entries(), std::vector<std::wstring>{L"Zelva.ini"});
    }
  }
}

}  // namespace
