// The in-place rewrite's record against the platform: the product's reader skips it, every
// switch between the configurations is written where only the file may be written, side by side
// with the platform's own writer, and a new file's second name left by a power cut goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../shared/ExpectedWrites.h"
#include "../shared/RecordStates.h"
#include "../shared/Utf16File.h"
#include "Support.h"
#include "config/ProfileText.h"
#include "profile/IniFiles.h"

using namespace testing_support;
using tarvelle::profile::TIniFile;

namespace {

using Keys = std::vector<std::pair<std::wstring, std::wstring>>;
const wchar_t* const kKeys[] = {L"wm", L"grmode", L"grmf"};

// The three keys a configuration writes, from the text a fresh file of it holds.
Keys KeysOf(const expected::Write& w) {
  Keys keys;
  const std::string file = w.file;
  for (size_t line = file.find("\r\n") + 2; line < file.size(); line = file.find("\r\n", line) + 2) {
    const size_t equals = file.find('=', line), end = file.find("\r\n", line);
    keys.emplace_back(std::wstring(file.begin() + line, file.begin() + equals),
                      std::wstring(file.begin() + equals + 1, file.begin() + end));
  }
  return keys;
}

std::string With(const std::string& text, const Keys& keys) {
  tarvelle::text::KeyValues values;
  for (const auto& [key, value] : keys)
    values.emplace_back(std::u16string(key.begin(), key.end()), std::u16string(value.begin(), value.end()));
  return tarvelle::text::SetKeys(text, u"setup", values);
}

std::vector<std::wstring> ValuesIn(const std::wstring& path) {
  std::vector<std::wstring> values;
  for (const wchar_t* key : kKeys) {
    wchar_t value[64] = L"";
    GetPrivateProfileStringW(L"setup", key, L"(none)", value, 64, path.c_str());
    values.emplace_back(value);
  }
  return values;
}

std::string Sections(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += "[other" + std::to_string(i) + "]\r\nname=some value " + std::to_string(i) + "\r\n";
  return text;
}

// While a rewrite's record lies past the text, the platform's reader finds the old values, and
// the old sections only, in a file of bytes and in a UTF-16 one.
TEST(IniFileRecord, ThePlatformsReaderSkipsARecord) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini");
  const std::string ansi = "[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=67\r\n" + Sections(3);
  const std::string utf16 = Utf16File(u"[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=67\r\n[\u00e9t\u00e9]\r\nk=v\r\n");
  const std::string utf16After = Utf16File(u"[setup]\r\nwm=134\r\ngrmode=2\r\ngrmf=4\r\n[\u00e9t\u00e9]\r\nk=v\r\n");
  struct Case {
    const char* what;
    std::string before, after;
  };
  for (const Case& c : {Case{"bytes", ansi, With(ansi, KeysOf(expected::kWrites[0]))},
                        Case{"UTF-16", utf16, utf16After}}) {
    SCOPED_TRACE(c.what);
    WriteBytes(path, c.before);
    const std::vector<std::wstring> before = ValuesIn(path);
    wchar_t sections[512] = L"";
    const DWORD sectionsSize = GetPrivateProfileSectionNamesW(sections, 512, path.c_str());
    const std::wstring oldSections(sections, sectionsSize);
    const std::string recorded = record_states::KilledDuring(c.before, c.after, tarvelle::record::Op::Overwrite, 0);
    ASSERT_EQ(tarvelle::record::Find(recorded).left, tarvelle::record::Left::Undo);
    WriteBytes(path, recorded);
    EXPECT_EQ(ValuesIn(path), before);
    const DWORD size = GetPrivateProfileSectionNamesW(sections, 512, path.c_str());
    EXPECT_EQ(std::wstring(sections, size), oldSections);
    wchar_t lines[4096] = L"";
    const DWORD linesSize = GetPrivateProfileSectionW(L"setup", lines, 4096, path.c_str());
    EXPECT_EQ(std::wstring(lines, linesSize).find(L"tarvelle"), std::wstring::npos) << "a record line in [setup]";
  }
}

// A folder where only the file may be written (chattr +i): every switch between the eight
// configurations, shrinking, growing or keeping the size, is written on each layout, as the
// platform's writer writes it, and nothing is left but the file.
TEST(IniFileRecord, NeedsRoot_EverySwitchIsWrittenInAFolderWhereOnlyTheFileMayBeWritten) {
  const std::wstring root = test_files::MadeForTheRun(L"TARVELLE_UNIX_FILES", L"immutable.made");
  if (root.empty()) GTEST_SKIP() << "no immutable folder made for this run: chattr +i needs root";
  const std::wstring folder = root + L"\\immutable", path = folder + L"\\Zelva.ini";
  struct Layout {
    const char* what;
    std::string text;  // with [setup] empty, its keys set by each configuration
  };
  const Layout layouts[] = {
      {"[setup] at the top of 2.9 KB", "[setup]\r\n" + Sections(60).substr(0, 2900)},
      {"[setup] alone", "[setup]\r\n"},
      {"[setup] at the end of 2.9 KB", Sections(60).substr(0, 2900) + "\r\n[setup]\r\n"},
  };
  int switches = 0, sameBytes = 0;
  for (const Layout& layout : layouts) {
    for (const expected::Write& from : expected::kWrites) {
      for (const expected::Write& to : expected::kWrites) {
        if (&from == &to) continue;
        SCOPED_TRACE(std::string(layout.what) + ": " + from.file + " to " + to.file);
        const std::string before = With(layout.text, KeysOf(from));
        WriteBytes(path, before);
        for (const auto& [key, value] : KeysOf(to))
          ASSERT_TRUE(WritePrivateProfileStringW(L"setup", key.c_str(), value.c_str(), path.c_str()));
        const std::vector<std::wstring> theirs = ValuesIn(path);
        const std::string theirBytes = ReadBytes(path);
        WriteBytes(path, before);
        ASSERT_NO_THROW(TIniFile(path).WriteStrings(L"setup", KeysOf(to)));
        EXPECT_EQ(ReadBytes(path), With(before, KeysOf(to)));
        EXPECT_EQ(ValuesIn(path), theirs);
        sameBytes += ReadBytes(path) == theirBytes;
        ++switches;
        ASSERT_EQ(test_files::EntriesOf(folder), std::vector<std::wstring>{L"Zelva.ini"});
      }
    }
  }
  std::printf("%d switches written, %d of them to the platform writer's very bytes\n", switches, sameBytes);
  WriteBytes(path, "");
}

// A power cut between a new file's link and its side name's removal leaves the file with a
// second name, `<name>.tarvelle-new`: the next press removes that name, and the file is again
// one of one name, replaced whole as such a file is.
TEST(IniFileRecord, ANewFilesSecondNameLeftByAPowerCutGoes) {
  TempDir dir;
  const std::wstring path = dir.File(L"Zelva.ini"), side = dir.File(L"Zelva.ini.tarvelle-new");
  WriteBytes(path, "[setup]\r\nwm=6\r\n");
  ASSERT_TRUE(CreateHardLinkW(side.c_str(), path.c_str(), nullptr));
  TIniFile(path).WriteString(L"setup", L"wm", L"134");
  EXPECT_EQ(ReadBytes(path), "[setup]\r\nwm=134\r\n");
  EXPECT_EQ(dir.Entries(), std::vector<std::wstring>{L"Zelva.ini"});
}

}  // namespace
