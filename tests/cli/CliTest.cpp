// Tarvelle-cli.exe run as a child process, against fresh files and the window's own writes for
// the same choice, the names it is given; and read back with --show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../shared/ExpectedWrites.h"
#include "../shared/Utf16File.h"
#include "Child.h"
#include "Support.h"
#include "Unit1.h"
#include "sys/Handles.h"

using namespace cli_testing;
using namespace tarvelle;
using testing_support::BoxRecorder;
using testing_support::Exists;
using testing_support::ReadBytes;
using testing_support::ShownBox;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

constexpr auto E16 = Edition::Bits16, E32 = Edition::Bits32;
constexpr auto First = Driver::First, Standard = Driver::Standard, WinG = Driver::WinG;

// The line that names the file, after everything said about it.
std::string FileLine(const std::wstring& path) { return Utf8(L"Fichier : " + path + L"\r\n"); }


// The child starts in its parent's current folder: the test's own folder, for the object's life.
class InFolder {
 public:
  explicit InFolder(const std::wstring& folder) {
    previous_.resize(GetCurrentDirectoryW(0, nullptr));
    previous_.resize(GetCurrentDirectoryW(static_cast<DWORD>(previous_.size()), &previous_[0]));
    EXPECT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  }
  ~InFolder() { SetCurrentDirectoryW(previous_.c_str()); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::wstring previous_;
};

// The window beside the companion, to compare their writes.
class Cli : public ::testing::Test {
 protected:
  // What the window's "&Configurer" shows once the selection has been made and the rule pass has run.
  std::vector<ShownBox> PressConfigure(Edition edition, Driver driver, Colours colours, const std::wstring& directory,
                                       const std::wstring& name) {
    TFormPrincipal& form = *FormPrincipal;
    form.EditionOption(edition).SetChecked(true);
    form.DriverOption(driver).SetChecked(true);
    form.ColourOption(colours).SetChecked(true);
    form.Timer1Timer(nullptr);
    form.EditOptions1.SetText(directory);
    form.EditOptions2.SetText(name);
    BoxRecorder boxes;
    form.BtnConf.Click();
    return boxes.boxes;
  }

  testing_support::Program program;
};

using expected::WriteFor;

struct WriteRow {
  Args args;
  const expected::Write& write;  // the choice the arguments make, and what a fresh file holds after it
  Colours windowColours;         // selected in the window before the rule pass
};

// Every row of the write table, with the colours left out wherever the rules force them.
const WriteRow kWriteRows[] = {
    {{L"--edition", L"16", L"--driver", L"zelvane"}, WriteFor(E16, First, Colours::C32K), Colours::C256},
    {{L"--edition", L"16", L"--driver", L"Zelvane", L"--colours", L"32768"}, WriteFor(E16, First, Colours::C32K),
     Colours::C32K},
    {{L"--edition", L"16", L"--driver", L"standard"}, WriteFor(E16, Standard, Colours::C256), Colours::C16M},
    {{L"--edition", L"16", L"--driver", L"wing", L"--colours", L"256"}, WriteFor(E16, WinG, Colours::C256),
     Colours::C256},
    {{L"--edition", L"32", L"--driver", L"directdraw"}, WriteFor(E32, First, Colours::C256), Colours::C32K},
    {{L"--edition", L"32", L"--driver", L"standard", L"--colours", L"256"}, WriteFor(E32, Standard, Colours::C256),
     Colours::C256},
    {{L"--edition=32", L"--driver=standard", L"--colours=32768"}, WriteFor(E32, Standard, Colours::C32K),
     Colours::C32K},
    {{L"--colours", L"16M", L"--driver", L"STANDARD", L"--edition", L"32"}, WriteFor(E32, Standard, Colours::C16M),
     Colours::C16M},
    {{L"--edition", L"32", L"--driver", L"wing"}, WriteFor(E32, WinG, Colours::C256), Colours::C16M},
    // The other spelling of --colours, in both forms.
    {{L"--edition", L"32", L"--driver", L"standard", L"--colors", L"32768"}, WriteFor(E32, Standard, Colours::C32K),
     Colours::C32K},
    {{L"--colors=16m", L"--edition", L"32", L"--driver", L"standard"}, WriteFor(E32, Standard, Colours::C16M),
     Colours::C16M},
    {{L"--edition", L"16", L"--driver", L"wing", L"--colors", L"256"}, WriteFor(E16, WinG, Colours::C256),
     Colours::C16M},
};

TEST_F(Cli, WritesWhatTheWindowWritesAndSaysWhatItShows) {
  const std::string existing = "; Zelvane\r\n[SETUP]\r\ngrmode=9\r\nkeep=1\r\n\r\n[display]\r\nwm=5\r\n";
  for (const WriteRow& row : kWriteRows) {
    SCOPED_TRACE(row.write.file);
    TempDir dir;
    const Outcome fresh = RunCli(row.args + Args{L"--dir", dir.Path(), L"--name", L"cli"});
    EXPECT_EQ(fresh.exitCode, 0u) << fresh.err;
    EXPECT_EQ(fresh.err, "");
    EXPECT_EQ(ReadBytes(dir.File(L"cli.ini")), row.write.file);
    EXPECT_EQ(fresh.out, Utf8(expected::Confirmation(row.write)) + "\r\n" + FileLine(dir.File(L"cli.ini")));

    const std::vector<ShownBox> boxes =
        PressConfigure(row.write.edition, row.write.driver, row.windowColours, dir.Path(), L"window");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(fresh.out, Utf8(boxes[0].text) + "\r\n" + FileLine(dir.File(L"cli.ini")));
    EXPECT_EQ(ReadBytes(dir.File(L"cli.ini")), ReadBytes(dir.File(L"window.ini")));

    // Over a file that already holds other keys and sections, in another case.
    WriteBytes(dir.File(L"cli-old.ini"), existing);
    WriteBytes(dir.File(L"window-old.ini"), existing);
    EXPECT_EQ(RunCli(row.args + Args{L"--dir", dir.Path(), L"--name", L"cli-old"}).exitCode, 0u);
    PressConfigure(row.write.edition, row.write.driver, row.windowColours, dir.Path(), L"window-old");
    EXPECT_NE(ReadBytes(dir.File(L"cli-old.ini")), existing);
    EXPECT_EQ(ReadBytes(dir.File(L"cli-old.ini")), ReadBytes(dir.File(L"window-old.ini")));
    EXPECT_EQ(dir.Entries(), (std::vector<std::wstring>{L"cli-old.ini", L"cli.ini", L"window-old.ini", L"window.ini"}));
  }
}

struct NameRow {
  Args name;               // the arguments naming the file, if any
  const wchar_t* folder;   // made under the test folder, or nullptr for the folder itself
  const wchar_t* file;
};

// Nothing trimmed, added or reinterpreted on the way from the command line to the file system.
const NameRow kNameRows[] = {
    {{}, nullptr, L"Zelva.ini"},
    {{L"--name", L"Zelva \u00DF \U0001D11E"}, L"R\u00E9pertoire \u65E5\u672C", L"Zelva \u00DF \U0001D11E.ini"},
    {{L"--name", L" lead"}, nullptr, L" lead.ini"},
    {{L"--name", L"-x"}, nullptr, L"-x.ini"},
    {{L"--name=a=b"}, nullptr, L"a=b.ini"},
};

TEST(CliPaths, ArgumentsReachTheFileSystemUnchanged) {
  for (const NameRow& row : kNameRows) {
    SCOPED_TRACE(Utf8(row.file));
    TempDir dir;
    const std::wstring folder = row.folder ? dir.File(row.folder) : dir.Path();
    if (row.folder) CreateDirectoryW(folder.c_str(), nullptr);
    const Outcome o = RunCli(Args{L"--edition", L"16", L"--driver", L"standard", L"--dir", folder} + row.name);
    EXPECT_EQ(o.exitCode, 0u) << o.err;
    const std::wstring path = folder + L"\\" + row.file;
    ASSERT_TRUE(Exists(path));
    EXPECT_EQ(ReadBytes(path), WriteFor(E16, Standard, Colours::C256).file);
    EXPECT_EQ(o.out, Utf8(expected::Confirmation(WriteFor(E16, Standard, Colours::C256))) + "\r\n" + FileLine(path));
    EXPECT_EQ(dir.Entries(), std::vector<std::wstring>{row.folder ? row.folder : row.file});
  }
}

struct FullPathRow {
  const wchar_t* dir;   // as typed, from the test's own folder; "{here}" stands for that folder
  const wchar_t* name;
  const wchar_t* file;  // where it lands, below the test's own folder
};

// The name given, made absolute and plain as the system makes it before it opens the file.
const FullPathRow kFullPathRows[] = {
    {L".", L"Zelva", L"Zelva.ini"},
    {L"sub\\..\\sub", L"z", L"sub\\z.ini"},
    {L"sub/", L"z", L"sub\\z.ini"},
    {L".\\sub\\.", L"z", L"sub\\z.ini"},
    {L"{here}\\sub\\", L"z", L"sub\\z.ini"},
    {L"sub", L"..\\up", L"up.ini"},
};

TEST(CliPaths, NamesTheFileItWroteAndReadByItsFullPath) {
  const expected::Write& write = WriteFor(E32, WinG, Colours::C256);
  for (const FullPathRow& row : kFullPathRows) {
    SCOPED_TRACE(Utf8(row.dir));
    TempDir dir;
    ASSERT_TRUE(CreateDirectoryW(dir.File(L"sub").c_str(), nullptr));
    const InFolder here(dir.Path());
    std::wstring typed = row.dir;
    const std::wstring mark = L"{here}";
    if (typed.rfind(mark, 0) == 0) typed.replace(0, mark.size(), dir.Path());
    const Args where{L"--dir", typed, L"--name", row.name};
    const std::wstring path = dir.File(row.file);

    const Outcome absent = RunCli(Args{L"--show"} + where);
    EXPECT_EQ(absent.exitCode, 3u);
    EXPECT_EQ(absent.out, Utf8(L"Le fichier n'existe pas.\r\n") + FileLine(path));
    const Outcome written = RunCli(Args{L"--edition", L"32", L"--driver", L"wing"} + where);
    EXPECT_EQ(written.exitCode, 0u) << written.err;
    EXPECT_EQ(written.out, Utf8(expected::Confirmation(write)) + "\r\n" + FileLine(path));
    EXPECT_EQ(ReadBytes(path), write.file);
    const Outcome shown = RunCli(Args{L"--show"} + where);
    EXPECT_EQ(shown.exitCode, 0u) << shown.err;
    EXPECT_EQ(shown.out, written.out);
  }
}

// What a reading must leave exactly as it was.
struct FileState {
  std::string bytes;
  FILETIME created;
  FILETIME written;
  DWORD attributes;
};

FileState StateOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  EXPECT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
  return {ReadBytes(path), data.ftCreationTime, data.ftLastWriteTime, data.dwFileAttributes};
}

void ExpectUnchanged(const FileState& before, const std::wstring& path) {
  const FileState after = StateOf(path);
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(CompareFileTime(&after.written, &before.written), 0);
  EXPECT_EQ(CompareFileTime(&after.created, &before.created), 0);
  EXPECT_EQ(after.attributes, before.attributes);
}

// What --show says of a file holding the configuration of this choice.
std::wstring Named(Edition edition, Driver driver, Colours colours) {
  return expected::Confirmation(WriteFor(edition, driver, colours)) + L"\r\n";
}

TEST_F(Cli, ShowReadsWhatTheWindowWroteInTheWindowsWords) {
  for (const expected::Write& row : expected::kWrites) {
    SCOPED_TRACE(row.file);
    TempDir dir;
    const std::vector<ShownBox> boxes = PressConfigure(row.edition, row.driver, row.colours, dir.Path(), L"Zelva");
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(boxes[0].type, win::mtInformation);
    const std::wstring path = dir.File(L"Zelva.ini");
    const FileState before = StateOf(path);
    const Outcome o = RunCli({L"--show", L"--dir", dir.Path()});
    EXPECT_EQ(o.exitCode, 0u) << o.err;
    EXPECT_EQ(o.out, Utf8(boxes[0].text) + "\r\n" + FileLine(path));
    EXPECT_EQ(o.out, Utf8(expected::Confirmation(row)) + "\r\n" + FileLine(path));
    EXPECT_EQ(o.err, "");
    ExpectUnchanged(before, path);
    EXPECT_EQ(dir.Entries(), std::vector<std::wstring>{L"Zelva.ini"});
  }
}

struct ReadRow {
  const char* name;
  std::string file;
  DWORD attributes;  // set on the file before the reading, or 0
  DWORD exitCode;
  std::wstring out;  // what is said before the line that names the file
};

const std::wstring kNoRow = L"Elles ne correspondent \u00E0 aucune configuration.\r\n";
const std::wstring kNoSection = L"Le fichier n'a pas de section [setup].\r\n";

// Read as the platform's profile reader reads: first [setup] section, names in any case, first
// key of a name, blanks around names and values dropped.
const ReadRow kReadRows[] = {
    {"OtherCases", "[SeTuP]\r\nWM=6\r\nGrMode=2\r\nGRMF=67\r\n", 0, 0, Named(E32, WinG, Colours::C256)},
    {"Padded", "  [ setup ]  \r\n  wm \t=  134 \t\r\n grmf = 4\r\n\tgrmode\t=\t0 \r\n", 0, 0,
     Named(E16, First, Colours::C32K)},
    {"LfLinesAndQuotes", "[setup]\nwm=\"6\"\ngrmode='2'\ngrmf=4\n", 0, 0, Named(E32, Standard, Colours::C16M)},
    {"KeysInAnotherOrderAmongOthers", "[display]\r\nwm=134\r\n[setup]\r\n; c\r\nx=1\r\ngrmf=6\r\ngrmode=2\r\nwm=6\r\n", 0,
     0, Named(E32, Standard, Colours::C32K)},
    {"FirstOfTwoKeys", "[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=3\r\nGRMF=4\r\n", 0, 0, Named(E32, Standard, Colours::C256)},
    {"FirstOfTwoSections", "[setup]\r\nwm=6\r\ngrmode=1\r\ngrmf=4\r\n[SETUP]\r\nwm=134\r\ngrmode=0\r\n", 0, 0,
     Named(E32, First, Colours::C256)},
    {"SecondSectionNotSearched", "[setup]\r\nwm=6\r\ngrmode=2\r\n[other]\r\n[setup]\r\ngrmf=6\r\n", 0, 3,
     L"Valeurs de [setup] : wm=6, grmode=2, grmf absente.\r\n" + kNoRow},
    {"Utf16", Utf16File(u";\u00E9\r\n[Setup]\r\n wm = 134\r\ngrmf=4\r\ngrmode=2\r\n"), 0, 0,
     Named(E16, WinG, Colours::C256)},
    {"ReadOnlyHidden", "[setup]\r\nwm=134\r\ngrmf=4\r\ngrmode=1\r\n", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, 0,
     Named(E16, Standard, Colours::C256)},
    {"ValuesOfNoRow", "[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=5\r\n", 0, 3,
     L"Valeurs de [setup] : wm=6, grmode=2, grmf=5.\r\n" + kNoRow},
    {"EditionsMixed", "[setup]\r\ngrmf=4\r\ngrmode=0\r\nwm=6\r\n", 0, 3,
     L"Valeurs de [setup] : wm=6, grmode=0, grmf=4.\r\n" + kNoRow},
    {"EmptySection", "[setup]\r\n", 0, 3,
     L"Valeurs de [setup] : wm absente, grmode absente, grmf absente.\r\n" + kNoRow},
    {"Utf16ValuesOfNoRow", Utf16File(u"[setup]\r\nwm=\u0666\r\ngrmode=2\r\ngrmf=4\r\n"), 0, 3,
     L"Valeurs de [setup] : wm=\u0666, grmode=2, grmf=4.\r\n" + kNoRow},
    {"NoSection", "wm=6\r\ngrmode=2\r\ngrmf=4\r\n[display]\r\n;[setup]\r\n", 0, 3, kNoSection},
    {"EmptyFile", "", 0, 3, kNoSection},
    {"Utf16NoSection", Utf16File(u"[setup2]\r\nwm=6\r\n"), 0, 3, kNoSection},
};

TEST(CliShow, ReadsLikeTheProfileReaderAndChangesNothing) {
  for (const ReadRow& row : kReadRows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::wstring path = dir.File(L"z.ini");
    WriteBytes(path, row.file);
    if (row.attributes) SetFileAttributesW(path.c_str(), row.attributes);
    const FileState before = StateOf(path);
    const Outcome o = RunCli({L"--show", L"--dir", dir.Path(), L"--name", L"z"});
    EXPECT_EQ(o.exitCode, row.exitCode);
    EXPECT_EQ(o.out, Utf8(row.out) + FileLine(path));
    EXPECT_EQ(o.err, "");
    ExpectUnchanged(before, path);
    EXPECT_EQ(dir.Entries(), std::vector<std::wstring>{L"z.ini"});
  }
}

struct MissingRow {
  const char* name;
  const wchar_t* under;  // below the test folder, or nullptr for a folder of its name under the default one
};

TEST(CliShow, SaysSoWhenThereIsNoFileAndMakesNone) {
  for (const MissingRow& row : {MissingRow{"File", L""}, MissingRow{"Folder", L"\\absent"},
                                MissingRow{"FolderUnderDefault", nullptr}}) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::wstring leaf = dir.Path().substr(dir.Path().find_last_of(L'\\') + 1);
    const Args args = row.under ? Args{L"--show", L"--dir", dir.Path() + row.under}
                                : Args{L"--show", L"--name", leaf + L"\\Zelva"};
    const std::wstring path = (row.under ? dir.Path() + row.under : L"C:\\Windows\\" + leaf) + L"\\Zelva.ini";
    const Outcome o = RunCli(args);
    EXPECT_EQ(o.exitCode, 3u);
    EXPECT_EQ(o.out, Utf8(L"Le fichier n'existe pas.\r\n") + FileLine(path));
    EXPECT_EQ(o.err, "");
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(Exists(L"C:\\Windows\\" + leaf));
    EXPECT_TRUE(dir.Entries().empty());
  }
}

}  // namespace
