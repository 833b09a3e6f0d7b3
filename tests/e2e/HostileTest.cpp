// Hostile text in the two fields and hostile files in the way, each pressed through
// "&Configurer": either the right file under the right name with the right bytes and the
// confirmation, or the error box alone with everything on disk exactly as it was.
#include <functional>
#include <map>
#include <memory>

#include "../shared/ExpectedWrites.h"
#include "../shared/Text.h"
#include "../shared/Utf16File.h"
#include "Steps.h"

namespace e2e {
namespace {

using namespace layout;

// Everything under a folder, by relative name: each file's bytes, and which entries are
// folders or read-only.
struct Entry {
  bool folder = false;
  bool readOnly = false;
  std::string bytes;
  bool operator==(const Entry& o) const { return folder == o.folder && readOnly == o.readOnly && bytes == o.bytes; }
};
using Tree = std::map<std::wstring, Entry>;

// Relative paths carry a leading backslash so that they can be appended to the root, and lose it
// in the key: "\sub\Zelva.ini" is stored as "sub\Zelva.ini", the form Case::written uses.
void Collect(const std::wstring& root, const std::wstring& relative, Tree& tree) {
  test_files::ForEachEntry(root + relative, [&](const WIN32_FIND_DATAW& data) {
    const std::wstring path = relative + L"\\" + data.cFileName;
    Entry& entry = tree[path.substr(1)];
    entry.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    // A folder gets an entry of its own with no bytes, so an empty one that appears or vanishes
    // shows as a difference.
    if (entry.folder) {
      Collect(root, path, tree);
    } else {
      entry.bytes = ReadBytes(root + path);
    }
  });
}

Tree Snapshot(const std::wstring& root) {
  Tree tree;
  Collect(root, L"", tree);
  return tree;
}

// Keeps texts of up to 120 bytes whole; a longer one becomes 40 bytes, three dots and the last 77,
// which is 120 again.
std::string Narrow(const std::wstring& text) {
  const std::string out = test_text::Utf8(text);
  // Both ends: a long path differs from another mostly at its end.
  return out.size() > 120 ? out.substr(0, 40) + "..." + out.substr(out.size() - 77) : out;
}

// Readable differences only: the trees may hold files of tens of megabytes.
std::vector<std::string> Differences(const Tree& want, const Tree& got) {
  std::vector<std::string> found;
  for (const auto& [name, entry] : want) {
    auto it = got.find(name);
    if (it == got.end()) {
      found.push_back("missing: " + Narrow(name));
    } else if (!(it->second == entry)) {
      // Equal sizes in this message mean that the content, the read-only flag or the kind of entry
      // differs.
      found.push_back("changed: " + Narrow(name) + " (" + std::to_string(entry.bytes.size()) + " bytes wanted, " +
                      std::to_string(it->second.bytes.size()) + " found)");
    }
  }
  // Names in both trees were compared above, so this pass looks just for those nobody wanted, such
  // as a temporary file left behind.
  for (const auto& [name, entry] : got)
    if (!want.count(name)) found.push_back("unexpected: " + Narrow(name));
  return found;
}

// With Either, the box's title decides which result the text and the disk are then held to.
enum class Outcome { Written, Refused, Either };

// One row, once its folder exists: the texts typed, what must happen and, when written, where
// (relative to the folder) and with which bytes.
struct Case {
  std::wstring directory;
  std::wstring name;
  Outcome outcome;
  std::wstring written;
  // The bytes of a file written from the startup choices where none stood before; rows with an
  // existing file set their own.
  std::string bytes = kStartupFile;
  // Makes the test keep Zelva.ini open with no sharing during the press.
  bool heldWithoutSharing = false;
};

// A row holds a function and not a finished Case, because the folder's path is known only when the
// test runs. The function also makes the fixtures, so it must run before the first snapshot.
struct Row {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::function<Case(const std::wstring& folder)> prepare;
};

// GoogleTest finds this by the argument's type and prints the row's name; without it a failure
// would show the row's raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

void MakeFolder(const std::wstring& path) {
  if (!CreateDirectoryW(path.c_str(), nullptr)) throw std::runtime_error("cannot make a fixture folder");
}

std::wstring Repeat(wchar_t c, size_t count) { return std::wstring(count, c); }

// A folder under the given one whose path is exactly this long, and the name that, with "\"
// and ".ini", makes the composed path that long.
std::wstring FolderOfLength(const std::wstring& folder, size_t length) {
  // For length 200 and a folder path of 40 characters this gives 159 times "d": 40 + 1 + 159. The
  // folder's path must be at least two characters shorter than the length, to leave room for the
  // separator and a name.
  const std::wstring path = folder + L"\\" + Repeat(L'd', length - folder.size() - 1);
  MakeFolder(path);
  return path;
}

// The empty last field is never used as a file name: nothing is added to the expected tree when
// the box reports an error.
Case Refused(const std::wstring& directory, const std::wstring& name) { return Case{directory, name, Outcome::Refused, L""}; }

// Puts the file in place while the row is prepared, so the first snapshot holds the old bytes and
// the test replaces that entry with the new ones.
Case ExistingFile(const std::wstring& folder, const std::string& before, const std::string& after) {
  WriteBytes(folder + L"\\Zelva.ini", before);
  Case c{folder, L"Zelva", Outcome::Written, L"Zelva.ini"};
  c.bytes = after;
  return c;
}

// Greek, Chinese and an emoji that takes two wchar_t units, so a conversion through a one-byte
// code page could not keep the text.
const wchar_t kWideText[] = L"Ωμέγα 漢字 \U0001F600";

// clang-format off
const Row kRows[] = {
  {"MissingDirectory", [](const std::wstring& f) { return Refused(f + L"\\absent", L"Zelva"); }},
  {"DirectoryEndingInSeparator", [](const std::wstring& f) { return Case{f + L"\\", L"Zelva", Outcome::Written, L"Zelva.ini"}; }},
  {"EmptyName", [](const std::wstring& f) { return Case{f, L"", Outcome::Written, L".ini"}; }},
  {"LessThanInName", [](const std::wstring& f) { return Refused(f, L"Zel<va"); }},
  {"GreaterThanInName", [](const std::wstring& f) { return Refused(f, L"Zel>va"); }},
  {"BarInName", [](const std::wstring& f) { return Refused(f, L"Zel|va"); }},
  {"QuoteInName", [](const std::wstring& f) { return Refused(f, L"Zel\"va"); }},
  {"StarInName", [](const std::wstring& f) { return Refused(f, L"Zel*va"); }},
  {"QuestionMarkInName", [](const std::wstring& f) { return Refused(f, L"Zel?va"); }},
  {"ColonInName", [](const std::wstring& f) { return Refused(f, L"Zel:va"); }},
  {"ControlCharacterInName", [](const std::wstring& f) { return Refused(f, L"Zel\x01va"); }},
  {"BarInDirectory", [](const std::wstring& f) { return Refused(f + L"\\a|b", L"Zelva"); }},
  {"Con", [](const std::wstring& f) { return Refused(f, L"CON"); }},
  {"Nul", [](const std::wstring& f) { return Refused(f, L"NUL"); }},
  {"Aux", [](const std::wstring& f) { return Refused(f, L"AUX"); }},
  {"Com1", [](const std::wstring& f) { return Refused(f, L"COM1"); }},
  {"Lpt1", [](const std::wstring& f) { return Refused(f, L"LPT1"); }},
  {"ConDotIni", [](const std::wstring& f) { return Refused(f, L"CON.ini"); }},
  {"NulDotIni", [](const std::wstring& f) { return Refused(f, L"nul.ini"); }},
  {"AuxDotIni", [](const std::wstring& f) { return Refused(f, L"Aux.ini"); }},
  {"Com1DotIni", [](const std::wstring& f) { return Refused(f, L"com1.ini"); }},
  {"Lpt1DotIni", [](const std::wstring& f) { return Refused(f, L"LPT1.INI"); }},
  {"NameClimbsToTheParent", [](const std::wstring& f) {
     MakeFolder(f + L"\\sub");
     // The composed path sub\..\Zelva.ini resolves to Zelva.ini beside sub, and sub must stay
     // empty.
     return Case{f + L"\\sub", L"..\\Zelva", Outcome::Written, L"Zelva.ini"}; }},
  {"NameInASubfolder", [](const std::wstring& f) {
     MakeFolder(f + L"\\sub");
     return Case{f, L"sub\\Zelva", Outcome::Written, L"sub\\Zelva.ini"}; }},
  {"NameInAMissingSubfolder", [](const std::wstring& f) { return Refused(f, L"absent\\Zelva"); }},
  {"DirectoryIsAFile", [](const std::wstring& f) {
     // A file stands where the directory should be; its bytes are in the snapshot, so it must also
     // come through unchanged.
     WriteBytes(f + L"\\plain", "[setup]\r\nwm=6\r\n");
     return Refused(f + L"\\plain", L"Zelva"); }},
  {"NameIsADirectory", [](const std::wstring& f) {
     // The target name is taken by a folder, which must still be there, and empty, after the error
     // box.
     MakeFolder(f + L"\\Zelva.ini");
     return Refused(f, L"Zelva"); }},
  {"PathJustUnderTheLimit", [](const std::wstring& f) {
     const std::wstring d = FolderOfLength(f, 200);
     // With a folder path of 200 the name gets 260 - 1 - 200 - 1 - 4 = 54 characters. The whole
     // path is then 259, which with its terminator just fills MAX_PATH.
     const std::wstring name = Repeat(L'n', MAX_PATH - 1 - d.size() - 1 - 4);
     return Case{d, name, Outcome::Written, d.substr(f.size() + 1) + L"\\" + name + L".ini"}; }},
  // Windows refuses a path this long, Wine takes it: either way the box must tell the truth.
  {"PathJustOverTheLimit", [](const std::wstring& f) {
     const std::wstring d = FolderOfLength(f, 200);
     // One character more, 55, makes the path 260 long and leaves no room for the terminator
     // within MAX_PATH.
     const std::wstring name = Repeat(L'n', MAX_PATH - d.size() - 1 - 4);
     return Case{d, name, Outcome::Either, d.substr(f.size() + 1) + L"\\" + name + L".ini"}; }},
  {"HugeName", [](const std::wstring& f) { return Refused(f, Repeat(L'x', 30000)); }},
  {"HugeDirectory", [](const std::wstring& f) { return Refused(f + L"\\" + Repeat(L'y', 30000), L"Zelva"); }},
  {"CharactersOutsideWindows1252", [](const std::wstring& f) {
     MakeFolder(f + L"\\" + kWideText);
     const std::wstring name = std::wstring(L"Zelva ") + kWideText;
     return Case{f + L"\\" + kWideText, name, Outcome::Written, std::wstring(kWideText) + L"\\" + name + L".ini"}; }},
  {"ReadOnlyFile", [](const std::wstring& f) {
     WriteBytes(f + L"\\Zelva.ini", "[setup]\r\nwm=6\r\n");
     // The snapshot records this flag, so clearing it counts as damage even if the bytes stay the
     // same.
     SetFileAttributesW((f + L"\\Zelva.ini").c_str(), FILE_ATTRIBUTE_READONLY);
     return Refused(f, L"Zelva"); }},
  {"FileHeldWithoutSharing", [](const std::wstring& f) {
     WriteBytes(f + L"\\Zelva.ini", "[setup]\r\nwm=6\r\n");
     Case c = Refused(f, L"Zelva");
     // The file is not locked here: the test still has to read it for the first snapshot.
     c.heldWithoutSharing = true;
     return c; }},
  {"FileOf50MB", [](const std::wstring& f) {
     // The section sits between two large parts that must both come through byte for byte. Its
     // three keys keep their places, wm, grmode, grmf, and just their values change.
     const std::string head = OtherSections(25u << 20, "a"), tail = OtherSections(25u << 20, "z");
     return ExistingFile(f, head + "[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=67\r\n" + tail,
                         head + "[setup]\r\nwm=134\r\ngrmode=1\r\ngrmf=4\r\n" + tail); }},
  {"Utf16File", [](const std::wstring& f) {
     // The result must still be UTF-16 with the accented and Chinese text intact. wm is replaced
     // where it stands, and the two missing keys follow it, grmf before grmode.
     return ExistingFile(f, Utf16File(u"[autre]\r\nnom=\u00E9t\u00E9 \u6F22\r\n[setup]\r\nwm=6\r\n"),
                         Utf16File(u"[autre]\r\nnom=\u00E9t\u00E9 \u6F22\r\n[setup]\r\nwm=134\r\ngrmf=4\r\ngrmode=1\r\n")); }},
  {"BinaryFileOfNulsAndCrs", [](const std::wstring& f) {
     std::string junk;
     // The product wraps at 32 bits and its top three bits are zero for about one index in eight,
     // which becomes a CR. The mix is the same on every run.
     for (unsigned i = 0; i < 65536; ++i) junk.push_back((i * 2654435761u) >> 29 == 0 ? '\r' : '\0');
     // Ends the junk without a line break, so the expected file needs the added "\r\n" before its
     // new section.
     junk.back() = '\0';
     return ExistingFile(f, junk, junk + "\r\n" + kStartupFile); }},
  {"TenThousandSectionsAndTwoSetups", [](const std::wstring& f) {
     std::string before, after;
     for (int i = 0; i < 10000; ++i) {
       const std::string s = "[s" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
       before += s;
       after += s;
       if (i == 3000) { before += "[setup]\r\nwm=1\r\n"; after += kStartupFile; }
       // The second section differs from the first just in case. It is expected back unchanged,
       // since the first match is the one to be rewritten.
       if (i == 7000) { before += "[SETUP]\r\nwm=2\r\ngrmf=2\r\ngrmode=2\r\n"; after += "[SETUP]\r\nwm=2\r\ngrmf=2\r\ngrmode=2\r\n"; }
     }
     return ExistingFile(f, before, after); }},
};
// clang-format on

class HostileInput : public testing::TestWithParam<Row> {};

TEST_P(HostileInput, GivesTheRightFileOrTheErrorBoxAlone) {
  TempFolder folder;
  const Case c = GetParam().prepare(folder.Path());
  // Taken after the fixtures are made and before the program starts, so anything the program does
  // to the folder at startup shows as well.
  const Tree before = Snapshot(folder.Path());
  Program program;
  HWND main = program.Main();
  HWND directory = Control(main, IDC_EDITOPTIONS1), name = Control(main, IDC_EDITOPTIONS2);
  SetText(directory, c.directory);
  SetText(name, c.name);

  UniqueFile held;
  if (c.heldWithoutSharing) {
    // Opened after the first snapshot, which had to read the file. Share mode 0 refuses any other
    // open until the handle is closed.
    held = UniqueFile(CreateFileW(folder.File(L"Zelva.ini").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held) << "cannot hold the file";
  }
  Click(Control(main, IDC_BTNCONF));
  HWND box = program.WaitForBox();
  ASSERT_NE(box, nullptr) << "no box: the program hung or ended";
  // From here on the box's own claim is what the message text and the disk are checked against.
  const bool written = Title(box) == L"Information";
  if (c.outcome != Outcome::Either) {
    EXPECT_EQ(written, c.outcome == Outcome::Written) << "the box says " << Narrow(Title(box));
  }
  // A program still busy freeing a large file may let the first read of the text time out.
  WaitUntil([&] { return !Text(GetDlgItem(box, 0xFFFF)).empty(); });
  EXPECT_EQ(Text(GetDlgItem(box, 0xFFFF)), written ? kStartupConfirmation : expected::kWriteFailed);
  Click(GetDlgItem(box, IDOK));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); })) << "the box stayed";
  // The program must have answered before the next check, or a second box still on its way could
  // be missed.
  ASSERT_TRUE(program.Settled()) << "the program stopped answering";
  EXPECT_EQ(program.Box(), nullptr) << "a second box";
  // Lets go of the file before the second snapshot, which has to read it.
  held.reset();

  // Typed texts stay as typed, whatever happened.
  EXPECT_TRUE(Text(directory) == c.directory) << "the directory field changed";
  EXPECT_TRUE(Text(name) == c.name) << "the name field changed";

  // The folder may differ from the first snapshot in one entry at most: the file written, added or
  // replaced, and not read-only.
  Tree expected = before;
  if (written) expected[c.written] = Entry{false, false, c.bytes};
  // Compares the list of differences with an empty one, so a failure prints names and sizes and
  // not whole files.
  EXPECT_EQ(Differences(expected, Snapshot(folder.Path())), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// An empty directory field gives "\Zelva.ini": the root of the drive the program works on,
// here the throwaway prefix's own drive.
TEST(HostileInputAtTheRoot, AnEmptyDirectoryWritesAtTheRootOfTheCurrentDrive) {
  TempFolder folder;
  // The first two characters are the drive, so a folder under "C:\" gives "C:\Zelva.ini".
  const std::wstring atRoot = folder.Path().substr(0, 2) + L"\\Zelva.ini";
  // Stops before the press if the file exists, since this test would overwrite it and then delete
  // it.
  ASSERT_FALSE(Exists(atRoot)) << "left over from an earlier run";
  // Working in the temporary folder sets the program's current drive to the one that atRoot names.
  Program program(folder.Path());
  HWND main = program.Main();
  SetText(Control(main, IDC_EDITOPTIONS1), L"");
  Click(Control(main, IDC_BTNCONF));
  HWND box = program.WaitForBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Title(box), L"Information");
  Click(GetDlgItem(box, IDOK));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
  EXPECT_EQ(ReadBytes(atRoot), kStartupFile);
  // The working folder must stay empty: the path starts with a backslash, so it leads to the
  // drive's root and not here.
  EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{});
  // The root is outside the temporary folder, so the file is removed here; left behind, it would
  // stop the next run at the check above.
  DeleteFileW(atRoot.c_str());
}

}  // namespace
}  // namespace e2e
