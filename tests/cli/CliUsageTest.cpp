// Tarvelle-cli.exe's command line: bad commands refused without writing, help and version, and
// text that reaches a console as Unicode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../shared/ExpectedVersion.h"
#include "../shared/Start.h"
#include "../shared/TestFiles.h"
#include "Child.h"
#include "Support.h"
#include "sys/Handles.h"

using namespace cli_testing;
using namespace tarvelle;
using testing_support::TempDir;

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

const char kUsage[] = "Utilisation : Tarvelle-cli --edition";
const char kSeeHelp[] = "Pour en savoir plus : Tarvelle-cli --help\r\n";

bool GivesFolder(const Args& args) {
  for (const std::wstring& a : args)
    if (a == L"--dir" || a.rfind(L"--dir=", 0) == 0) return true;
  return false;
}

struct RefusedRow {
  Args args;
  std::string problem;  // standard error's first line, whole
};

// What a refusal of a quote says after the value, up to the folder it shows, and after it.
const std::string kQuoteRule =
    " Aucun nom de fichier ne contient de guillemet : dans une commande Windows, \\\" est un guillemet qui fait "
    "partie de la valeur, et la suite de la ligne y entre aussi. Pour un r\xC3\xA9pertoire qui finit par \\, doublez "
    "ce dernier \\ : --dir ";
const std::string kInBatchFiles = " (dans un fichier de commandes, \"%~dp0\\\").";

const RefusedRow kRefusedRows[] = {
    {{}, "Option obligatoire manquante : --edition"},
    {{L"--driver", L"standard"}, "Option obligatoire manquante : --edition"},
    {{L"--edition", L"16"}, "Option obligatoire manquante : --driver"},
    {{L"--edition", L"64", L"--driver", L"standard"}, "Version inconnue : 64 (16 ou 32)"},
    {{L"--edition", L"32", L"--driver", L"zelvane"}, "Le gestionnaire zelvane ne va qu'avec --edition 16"},
    {{L"--edition", L"16", L"--driver", L"directdraw"}, "Le gestionnaire directdraw ne va qu'avec --edition 32"},
    {{L"--edition", L"16", L"--driver", L"vesa"}, "Gestionnaire inconnu : vesa"},
    {{L"--edition", L"16", L"--driver", L"zelvane", L"--colours", L"256"},
     "--colours 256 ne va pas avec --edition 16 --driver zelvane. Couleurs possibles avec ce choix : 32768"},
    {{L"--edition", L"16", L"--driver", L"standard", L"--colours", L"16m"},
     "--colours 16m ne va pas avec --edition 16 --driver standard. Couleurs possibles avec ce choix : 256"},
    {{L"--edition", L"16", L"--driver", L"WinG", L"--colours", L"16M"},
     "--colours 16M ne va pas avec --edition 16 --driver WinG. Couleurs possibles avec ce choix : 256"},
    {{L"--edition=32", L"--driver", L"wing", L"--colors", L"32768"},
     "--colors 32768 ne va pas avec --edition 32 --driver wing. Couleurs possibles avec ce choix : 256"},
    {{L"--edition", L"32", L"--driver", L"standard"},
     "L'option --colours est obligatoire avec ce choix. Couleurs possibles avec ce choix : 256, 32768, 16m"},
    {{L"--edition", L"32", L"--driver", L"standard", L"--colours", L"65536"},
     "Couleurs inconnues : 65536. Couleurs possibles avec ce choix : 256, 32768, 16m"},
    {{L"--edition", L"32", L"--driver", L"standard", L"--colors=many"},
     "Couleurs inconnues : many. Couleurs possibles avec ce choix : 256, 32768, 16m"},
    {{L"--edition", L"16", L"--driver", L"standard", L"--verbose"}, "Option inconnue : --verbose"},
    {{L"--edition", L"16", L"--driver", L"standard", L"--colour", L"256"}, "Option inconnue : --colour"},
    {{L"--edition", L"16", L"--driver", L"standard", L"extra"}, "Argument inattendu : extra"},
    {{L"--edition", L"16", L"--edition", L"32", L"--driver", L"standard"},
     "Option donn\xC3\xA9" "e deux fois : --edition"},
    {{L"--edition", L"32", L"--driver", L"standard", L"--colours", L"256", L"--colors", L"256"},
     "Option donn\xC3\xA9" "e deux fois : --colors"},
    {{L"--edition", L"16", L"--driver", L"standard", L"--name"}, "Valeur manquante apr\xC3\xA8s --name"},
    {{L"--show", L"--edition", L"16"}, "--show ne va pas avec --edition"},
    {{L"--driver", L"standard", L"--show"}, "--show ne va pas avec --driver"},
    {{L"--show", L"--colours", L"256", L"--name", L"Zelva"}, "--show ne va pas avec --colours"},
    {{L"--colors", L"256", L"--show"}, "--show ne va pas avec --colors"},
    {{L"--show=oui"}, "L'option --show ne prend pas de valeur"},
    {{L"--show", L"--show"}, "Option donn\xC3\xA9" "e deux fois : --show"},
    {{L"--show", L"--name"}, "Valeur manquante apr\xC3\xA8s --name"},
    // An empty folder or name, and a name that already has the extension the companion adds.
    {{L"--edition", L"16", L"--driver", L"standard", L"--dir", L""}, "L'option --dir ne peut pas \xC3\xAAtre vide"},
    {{L"--dir=", L"--edition", L"16", L"--driver", L"standard"}, "L'option --dir ne peut pas \xC3\xAAtre vide"},
    {{L"--show", L"--dir", L""}, "L'option --dir ne peut pas \xC3\xAAtre vide"},
    {{L"--edition", L"16", L"--driver", L"standard", L"--name", L""}, "L'option --name ne peut pas \xC3\xAAtre vide"},
    {{L"--show", L"--name="}, "L'option --name ne peut pas \xC3\xAAtre vide"},
    {{L"--edition", L"16", L"--driver", L"standard", L"--name", L"Zelva.ini"},
     "--name Zelva.ini : l'extension .ini est ajout\xC3\xA9" "e automatiquement, donnez le nom sans elle"},
    {{L"--edition", L"16", L"--driver", L"standard", L"--name=ZELVA.INI"},
     "--name ZELVA.INI : l'extension .ini est ajout\xC3\xA9" "e automatiquement, donnez le nom sans elle"},
    {{L"--show", L"--name", L"a b.Ini"},
     "--name a b.Ini : l'extension .ini est ajout\xC3\xA9" "e automatiquement, donnez le nom sans elle"},
    {{L"--edition", L"16", L"--driver", L"standard", L"--name", L".ini"},
     "--name .ini : l'extension .ini est ajout\xC3\xA9" "e automatiquement, donnez le nom sans elle"},
    // A quote in a value, as Windows' rule for splitting a command line leaves it where a \ stands
    // just before a closing quote: the quote stays in the value, and the rest of the line with it.
    // Refused before what the rest would have said.
    // --dir "C:\windows\" --name Zelva
    {{L"--edition", L"16", L"--driver", L"standard", L"--dir", L"C:\\windows\" --name Zelva"},
     "Guillemet dans la valeur de --dir : C:\\windows\" --name Zelva." + kQuoteRule + "\"C:\\windows\\\\\"" +
         kInBatchFiles},
    // --dir="%~dp0" --edition 16 --driver standard, in a batch file in C:\Zelvane
    {{L"--dir=C:\\Zelvane\" --edition 16 --driver standard"},
     "Guillemet dans la valeur de --dir : C:\\Zelvane\" --edition 16 --driver standard." + kQuoteRule +
         "\"C:\\Zelvane\\\\\"" + kInBatchFiles},
    // --show --dir "C:\": the root, whose backslash doubled is the one that stays.
    {{L"--show", L"--dir", L"C:\""}, "Guillemet dans la valeur de --dir : C:\"." + kQuoteRule + "\"C:\\\\\"" + kInBatchFiles},
    // A name gets the same rule, and a folder to show it with.
    {{L"--edition", L"16", L"--driver", L"wing", L"--name", L"Zelva\" --dir C:\\Zelvane"},
     "Guillemet dans la valeur de --name : Zelva\" --dir C:\\Zelvane." + kQuoteRule + "\"C:\\Zelvane\\\\\"" +
         kInBatchFiles},
};

// One line saying what is wrong, one pointing to --help, nothing on standard output, and no file.
TEST(CliUsage, RefusesBadCommandsWithoutWriting) {
  for (const RefusedRow& row : kRefusedRows) {
    SCOPED_TRACE(row.problem);
    TempDir dir;
    // A row with a folder of its own gets a name whose folder is nowhere: had the folder been
    // taken, the write would fail, not land at the root of a drive.
    const std::wstring leaf = dir.Path().substr(dir.Path().find_last_of(L'\\') + 1);
    const Args where = GivesFolder(row.args) ? Args{L"--name", leaf + L"\\Zelva"} : Args{L"--dir", dir.Path()};
    const Outcome o = RunCli(where + row.args);
    EXPECT_EQ(o.exitCode, 2u);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, row.problem + "\r\n" + kSeeHelp);
    EXPECT_TRUE(dir.Entries().empty());
  }
}

// The companion beside this program, as the batch file names it.
std::wstring CliBeside() {
  wchar_t self[MAX_PATH] = L"";
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring path(self, length);
  return path.substr(0, path.find_last_of(L'\\') + 1) + kCli;
}

// The batch file's own folder, as "%~dp0" gives it (ending with a backslash), handed to --dir
// the way a script would: quoted, it swallows the rest of the line and is refused; with its last
// backslash doubled, it writes there. The command line is split by the companion's own run-time,
// as cmd.exe hands it over.
TEST(CliUsage, ABatchFilesFolderIsRefusedQuotedAsItIsAndWrittenWithItsBackslashDoubled) {
  TempDir dir;
  const std::string cli = Utf8(CliBeside());
  testing_support::WriteBytes(dir.File(L"t.bat"),
                              "@\"" + cli + "\" --dir \"%~dp0\" --edition 16 --driver standard>\"%~dp0out1\" 2>\"%~dp0err1\"\r\n"
                              "@>\"%~dp0code1\" echo %errorlevel%\r\n"
                              "@\"" + cli + "\" --edition 16 --driver standard --dir \"%~dp0\\\">\"%~dp0out2\" 2>\"%~dp0err2\"\r\n"
                              "@>\"%~dp0code2\" echo %errorlevel%\r\n");
  std::wstring commandLine = L"cmd.exe /c \"" + dir.File(L"t.bat") + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(test_start::Started(
      [&] {
        return CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                              nullptr, &startup, &info) != FALSE;
      },
      Utf8(commandLine)))
      << test_text::SystemError(GetLastError());
  const sys::UniqueHandle process(info.hProcess), thread(info.hThread);
  ASSERT_EQ(WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);

  const std::string folder = Utf8(dir.Path());
  EXPECT_EQ(testing_support::ReadBytes(dir.File(L"code1")), "2\r\n");
  EXPECT_EQ(testing_support::ReadBytes(dir.File(L"out1")), "");
  // The value runs to the end of the line, less the redirections, where cmd.exe leaves blanks.
  const std::string err1 = testing_support::ReadBytes(dir.File(L"err1"));
  const std::string value = "Guillemet dans la valeur de --dir : " + folder + "\" --edition 16 --driver standard";
  const std::string rest = "." + kQuoteRule + "\"" + folder + "\\\\\"" + kInBatchFiles + "\r\n" + kSeeHelp;
  ASSERT_GE(err1.size(), value.size() + rest.size()) << err1;
  EXPECT_EQ(err1.substr(0, value.size()), value) << err1;
  EXPECT_EQ(err1.substr(err1.size() - rest.size()), rest) << err1;
  EXPECT_EQ(err1.substr(value.size(), err1.size() - value.size() - rest.size()).find_first_not_of(' '),
            std::string::npos)
      << err1;
  EXPECT_EQ(testing_support::ReadBytes(dir.File(L"code2")), "0\r\n");
  EXPECT_EQ(testing_support::ReadBytes(dir.File(L"err2")), "");
  const std::string out2 = testing_support::ReadBytes(dir.File(L"out2"));
  EXPECT_NE(out2.find("\r\nFichier : " + folder + "\\Zelva.ini\r\n"), std::string::npos) << out2;
  EXPECT_TRUE(testing_support::Exists(dir.File(L"Zelva.ini")));
}

struct InformationRow {
  Args args;
  std::string out;
  bool whole;  // else what the output starts with
};

const InformationRow kInformationRows[] = {
    {{L"--help"}, kUsage, false},
    {{L"--edition", L"16", L"/?"}, kUsage, false},
    {{L"--version"}, "Tarvelle-cli " + expected::Version() + "\r\n", true},
};

TEST(CliUsage, HelpAndVersionGoToStandardOutput) {
  for (const InformationRow& row : kInformationRows) {
    SCOPED_TRACE(row.out);
    const Outcome o = RunCli(row.args);
    EXPECT_EQ(o.exitCode, 0u);
    EXPECT_EQ(o.err, "");
    if (row.whole)
      EXPECT_EQ(o.out, row.out);
    else
      EXPECT_TRUE(StartsWith(o.out, row.out)) << o.out;
  }
}

// The lines of --help that say what the companion prints, what it refuses and what a failure
// leaves, whole as printed, in the words of the window and of LISEZMOI: "version" for the
// edition, "gestionnaire" for the driver.
const wchar_t* const kHelpLines[] = {
    L"  affiche le message de la fenêtre, puis « Fichier : » et le chemin complet du fichier écrit.",
    L"  zelvane ne va qu'avec la version 16 bits, directdraw qu'avec la version 32 bits.",
    L"  --colours (ou --colors) peut être omis quand le gestionnaire impose les couleurs ; il est",
    L"  NOM se donne sans .ini, extension ajoutée automatiquement. RÉPERTOIRE et NOM ne",
    L"  peuvent pas être vides. Par défaut : --dir C:\\Windows --name Zelva",
    L"  Dans une commande Windows, un RÉPERTOIRE qui finit par \\ s'écrit avec ce \\ doublé",
    L"  devant le guillemet : --dir \"C:\\Zelvane\\\\\", ou \"%~dp0\\\" dans un fichier de commandes.",
    L"  dans les mots de la fenêtre, ou ce qu'il y a trouvé, puis « Fichier : » et le chemin",
    L"Chaque ligne affichée se termine par CR LF, comme sous Windows ; dans un shell Unix,",
    L"  tr -d '\\r' retire les CR.",
    L"Codes de sortie :",
    L"  0  le fichier est écrit ; avec --show, il contient l'une des configurations ;",
    L"  1  le fichier ne peut pas être écrit ou lu (une écriture qui échoue le laisse tel",
    L"     qu'il était), ou une erreur inattendue est survenue ;",
    L"  2  la commande est incorrecte, et rien n'est écrit ;",
    L"  3  avec --show : pas de fichier, pas de section [setup], ou des valeurs qui ne",
    L"     correspondent à aucune configuration.",
};

TEST(CliUsage, HelpSaysWhatIsPrintedRefusedAndLeft) {
  const Outcome o = RunCli({L"--help"});
  EXPECT_EQ(o.exitCode, 0u);
  for (const wchar_t* line : kHelpLines)
    EXPECT_NE(o.out.find("\r\n" + Utf8(line) + "\r\n"), std::string::npos) << Utf8(line);
  EXPECT_EQ(o.out.find(Utf8(L"déjà écrites")), std::string::npos) << o.out;
  // Its own words, where the window and LISEZMOI have others; the options keep their names.
  std::string words = o.out;
  for (const std::string option : {"--edition", "--driver"})
    for (std::size_t at; (at = words.find(option)) != std::string::npos;) words.erase(at, option.size());
  for (const char* word : {"driver", "dition", "Usage", "Sortie :", "d'aucune"})
    EXPECT_EQ(words.find(word), std::string::npos) << word << " in:\n" << o.out;
}

std::wstring ScreenText(HANDLE buffer) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(buffer, &info)) return {};
  std::wstring text(static_cast<std::size_t>(info.dwSize.X) * info.dwSize.Y, L' ');
  DWORD read = 0;
  ReadConsoleOutputCharacterW(buffer, &text[0], static_cast<DWORD>(text.size()), COORD{0, 0}, &read);
  text.resize(read);
  return text;
}

// A console of the test's own: the one it was started with may be one that cannot hold a second
// screen buffer, as a Unix terminal under Wine.
class OwnConsole {
 public:
  OwnConsole() {
    FreeConsole();
    AllocConsole();
  }
  ~OwnConsole() {
    FreeConsole();
    AttachConsole(ATTACH_PARENT_PROCESS);
  }
  OwnConsole(const OwnConsole&) = delete;
  OwnConsole& operator=(const OwnConsole&) = delete;
};

TEST(CliConsole, TextReachesAConsoleAsUnicode) {
  OwnConsole console;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  sys::UniqueFile screen(CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                   &sa, CONSOLE_TEXTMODE_BUFFER, nullptr));
  ASSERT_TRUE(screen);
  SetConsoleScreenBufferSize(screen.get(), COORD{400, 40});
  TempDir dir;
  // Characters no console code page holds: bytes would arrive as something else.
  const std::wstring missing = dir.File(L"\u65E5\u672C \u03A9");
  const std::wstring present = dir.File(L"\u03A9 \u65E5");
  ASSERT_TRUE(CreateDirectoryW(present.c_str(), nullptr));
  const Outcome failed = RunCli({L"--edition", L"16", L"--driver", L"wing", L"--dir", missing}, screen.get());
  const Outcome written = RunCli({L"--edition", L"16", L"--driver", L"wing", L"--dir", present}, screen.get());
  const std::wstring text = ScreenText(screen.get());
  EXPECT_EQ(failed.exitCode, 1u);
  EXPECT_EQ(written.exitCode, 0u);
  EXPECT_NE(text.find(missing + L"\\Zelva.ini"), std::wstring::npos) << Utf8(text);
  EXPECT_NE(text.find(L"est configur\u00E9 pour"), std::wstring::npos) << Utf8(text);
  EXPECT_NE(text.find(L"Fichier : " + present + L"\\Zelva.ini"), std::wstring::npos) << Utf8(text);
}

}  // namespace
