// Tarvelle-cli.exe's command line: bad commands refused without writing, help and version, and
// text that reaches a console as Unicode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../shared/ExpectedVersion.h"
#include "Child.h"
#include "Support.h"
#include "sys/Handles.h"

using namespace cli_testing;
using namespace tarvelle;
using testing_support::TempDir;

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

const char kUsage[] = "Usage : Tarvelle-cli --edition";
const char kSeeHelp[] = "Pour en savoir plus : Tarvelle-cli --help\r\n";

bool GivesFolder(const Args& args) {
  for (const std::wstring& a : args)
    if (a == L"--dir" || a.rfind(L"--dir=", 0) == 0) return true;
  return false;
}

struct RefusedRow {
  Args args;
  const char* problem;  // standard error's first line, whole
};

const RefusedRow kRefusedRows[] = {
    {{}, "Option obligatoire manquante : --edition"},
    {{L"--driver", L"standard"}, "Option obligatoire manquante : --edition"},
    {{L"--edition", L"16"}, "Option obligatoire manquante : --driver"},
    {{L"--edition", L"64", L"--driver", L"standard"}, "\xC3\x89" "dition inconnue : 64 (16 ou 32)"},
    {{L"--edition", L"32", L"--driver", L"zelvane"}, "Le driver zelvane ne va qu'avec --edition 16"},
    {{L"--edition", L"16", L"--driver", L"directdraw"}, "Le driver directdraw ne va qu'avec --edition 32"},
    {{L"--edition", L"16", L"--driver", L"vesa"}, "Driver inconnu : vesa"},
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
    EXPECT_EQ(o.err, std::string(row.problem) + "\r\n" + kSeeHelp);
    EXPECT_TRUE(dir.Entries().empty());
  }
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
// leaves, whole as printed.
const wchar_t* const kHelpLines[] = {
    L"  affiche le message de la fenêtre, puis « Fichier : » et le chemin complet du fichier écrit.",
    L"  --colours (ou --colors) peut être omis quand le driver impose les couleurs ; il est",
    L"  NOM se donne sans .ini, extension ajoutée automatiquement. RÉPERTOIRE et NOM ne",
    L"  peuvent pas être vides. Par défaut : --dir C:\\Windows --name Zelva",
    L"  dans les mots de la fenêtre, ou ce qu'il y a trouvé, puis « Fichier : » et le chemin",
    L"Sortie : 0 écrit, ou configuration reconnue ; 1 fichier impossible à écrire ou à lire (une",
    L"écriture qui échoue le laisse tel qu'il était), ou erreur inattendue ; 2 commande incorrecte,",
};

TEST(CliUsage, HelpSaysWhatIsPrintedRefusedAndLeft) {
  const Outcome o = RunCli({L"--help"});
  EXPECT_EQ(o.exitCode, 0u);
  for (const wchar_t* line : kHelpLines)
    EXPECT_NE(o.out.find("\r\n" + Utf8(line) + "\r\n"), std::string::npos) << Utf8(line);
  EXPECT_EQ(o.out.find(Utf8(L"déjà écrites")), std::string::npos) << o.out;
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
