// A rewrite in place that a kill interrupted, undone by the next press and seen undone by a
// reading, through any name of the file: what undoes it is the record inside the file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../shared/RecordStates.h"
#include "Accessor.h"
#include "Support.h"
#include "config/Record.h"
#include "profile/IniFiles.h"

using namespace testing_support;
using namespace accessor_testing;
using tarvelle::profile::TIniFile;

namespace {

// A kill in the middle of an in-place rewrite leaves the file torn, with its record past its
// text; the next press on the file through either name, or a reading, finds the old text.
TEST(IniFileRecord, AnInterruptedRewriteIsUndoneByTheNextPressAndReadAsUndone) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini"), other = dir.File(L"second name.ini");
  ASSERT_GT(kNew.size(), kOld.size());
  const std::string torn = record_states::KilledDuring(kOld, kNew, tarvelle::record::Op::Overwrite, 3);
  ASSERT_EQ(tarvelle::record::Find(torn).left, tarvelle::record::Left::Undo);
  WriteBytes(path, torn);
  ASSERT_TRUE(CreateHardLinkW(other.c_str(), path.c_str(), nullptr));
  for (const std::wstring& name : {path, other}) {
    const TIniFile::Reading reading = TIniFile(name).ReadStrings(L"setup", {L"wm", L"grmode", L"grmf"});
    EXPECT_EQ(reading.values, (std::vector<std::optional<std::wstring>>{L"6", L"2", L"67"}));
  }
  EXPECT_EQ(ReadBytes(path), torn) << "a reading changed the file";
  TIniFile(other).WriteString(L"setup", L"grmode", L"1");
  const std::string expected = "; kept\r\n[setup]\r\nwm=6\r\ngrmode=1\r\ngrmf=67\r\n";
  EXPECT_EQ(ReadBytes(path), expected);
  EXPECT_EQ(ReadBytes(other), expected);
  EXPECT_EQ(dir.Entries(), (std::vector<std::wstring>{L"Zelva.ini", L"second name.ini"}));
}

}  // namespace
