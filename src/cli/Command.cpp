#include "cli/Command.h"

#include <optional>
#include <string_view>

#include "config/Ascii.h"
#include "config/Rules.h"
#include "version.h"

namespace tarvelle::cli {
namespace {

constexpr wchar_t kProgram[] = L"Tarvelle-cli";

template <class T>
struct Named {
  T value;
  const wchar_t* name;
};
constexpr Named<Edition> kEditionNames[] = {{Edition::Bits16, L"16"}, {Edition::Bits32, L"32"}};
constexpr Named<Colours> kColourNames[] = {{Colours::C256, L"256"}, {Colours::C32K, L"32768"}, {Colours::C16M, L"16m"}};
// The first driver is named by its caption in the rule table; only these two are fixed here.
constexpr Named<Driver> kOtherDriverNames[] = {{Driver::Standard, L"standard"}, {Driver::WinG, L"wing"}};

// Values are taken in any case: "DirectDraw" is as likely to be typed as "directdraw".
bool SameWord(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// The caption may one day carry an accelerator mark; the name typed never does.
std::wstring WithoutMark(std::wstring_view caption) {
  std::wstring name;
  for (wchar_t c : caption)
    if (c != L'&') name += c;
  return name;
}

template <class T, std::size_t N>
const Named<T>* Find(const Named<T> (&names)[N], std::wstring_view typed) {
  for (const Named<T>& n : names)
    if (SameWord(typed, n.name)) return &n;
  return nullptr;
}

template <class T, std::size_t N>
const wchar_t* NameOf(const Named<T> (&names)[N], T value) {
  for (const Named<T>& n : names)
    if (n.value == value) return n.name;
  return L"?";
}

// A forced colour is the only one a press can end with, whatever else the rule leaves enabled.
bool Allowed(const ColourRule& rule, Colours colours) {
  return rule.forces ? colours == rule.forced : rule.enabled[Index(colours)];
}

std::wstring AllowedColours(const ColourRule& rule) {
  std::wstring list;
  for (Colours c : kColours) {
    if (!Allowed(rule, c)) continue;
    if (!list.empty()) list += L", ";
    list += NameOf(kColourNames, c);
  }
  return L"Couleurs possibles avec ce choix : " + list;
}

enum Option { kEdition, kDriver, kColours, kDirectory, kName, kShow, kOptionCount };
struct OptionName {
  const wchar_t* name;
  bool takesValue;
};
constexpr OptionName kOptions[kOptionCount] = {{L"--edition", true}, {L"--driver", true}, {L"--colours", true},
                                               {L"--dir", true},     {L"--name", true},   {L"--show", false}};
// Other spellings of an option; messages name an option as it was typed.
struct OtherSpelling {
  const wchar_t* name;
  Option option;
};
constexpr OtherSpelling kOtherSpellings[] = {{L"--colors", kColours}};
// What a reading has no use for: it names the configuration, it is not given one.
constexpr Option kChoiceOptions[] = {kEdition, kDriver, kColours};
// Empty, they name a file nobody meant: "\Zelva.ini" at the root of the current drive, or ".ini".
constexpr Option kPathOptions[] = {kDirectory, kName};
constexpr std::wstring_view kExtension = L".ini";

int OptionNamed(std::wstring_view typed) {
  for (int o = 0; o < kOptionCount; ++o)
    if (typed == kOptions[o].name) return o;
  for (const OtherSpelling& other : kOtherSpellings)
    if (typed == other.name) return other.option;
  return -1;
}

// The extension is added whatever the name holds; given twice, it would make "Zelva.ini.ini".
bool EndsWithExtension(std::wstring_view name) {
  return name.size() >= kExtension.size() && SameWord(name.substr(name.size() - kExtension.size()), kExtension);
}

Command Refuse(std::wstring problem) { return {Command::Refused, {}, {}, {}, std::move(problem)}; }

// No file or folder name holds a quote. One in a value comes from Windows' rule for splitting a
// command line: a \ just before a closing quote makes it part of the value, and the rest of the
// line with it, so "C:\Zelvane\" (or "%~dp0" in a batch file) ends nothing.
std::wstring QuoteProblem(const std::wstring& option, const std::wstring& value, bool isDirectory) {
  const std::wstring before = value.substr(0, value.find(L'"'));
  const std::wstring folder = isDirectory && !before.empty() ? before : L"C:\\Zelvane";
  return L"Guillemet dans la valeur de " + option + L" : " + value +
         L". Aucun nom de fichier ne contient de guillemet : dans une commande Windows, \\\" est un guillemet "
         L"qui fait partie de la valeur, et la suite de la ligne y entre aussi. Pour un répertoire qui finit par "
         L"\\, doublez ce dernier \\ : --dir \"" + folder + L"\\\\\" (dans un fichier de commandes, \"%~dp0\\\").";
}

}  // namespace

Command ParseCommand(const std::vector<std::wstring>& args) {
  std::optional<std::wstring> values[kOptionCount];
  std::wstring spelled[kOptionCount];  // each option as it was typed
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::wstring& arg = args[i];
    if (arg == L"--help" || arg == L"-h" || arg == L"/?") return {Command::Help, {}, {}, {}, {}};
    if (arg == L"--version") return {Command::Version, {}, {}, {}, {}};
    const std::size_t equals = arg.find(L'=');
    const std::wstring_view option = std::wstring_view(arg).substr(0, arg.rfind(L"--", 0) == 0 ? equals : 0);
    const int found = OptionNamed(option);
    if (found < 0) {
      if (arg.rfind(L"-", 0) == 0) return Refuse(L"Option inconnue : " + arg);
      return Refuse(L"Argument inattendu : " + arg);
    }
    const std::wstring name(option);
    if (values[found]) return Refuse(L"Option donnée deux fois : " + name);
    spelled[found] = name;
    if (!kOptions[found].takesValue) {
      if (equals != std::wstring::npos) return Refuse(L"L'option " + name + L" ne prend pas de valeur");
      values[found] = std::wstring();
    } else if (equals != std::wstring::npos) {
      values[found] = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // Taken as it is, even when it starts with "-": a folder may well be called so.
      values[found] = args[++i];
    } else {
      return Refuse(L"Valeur manquante après " + arg);
    }
    if (values[found]->find(L'"') != std::wstring::npos)
      return Refuse(QuoteProblem(name, *values[found], found == kDirectory));
  }
  for (Option o : kPathOptions)
    if (values[o] && values[o]->empty()) return Refuse(L"L'option " + spelled[o] + L" ne peut pas être vide");
  if (values[kName] && EndsWithExtension(*values[kName]))
    return Refuse(spelled[kName] + L" " + *values[kName] + L" : l'extension " + std::wstring(kExtension) +
                  L" est ajoutée automatiquement, donnez le nom sans elle");
  const std::wstring directory = values[kDirectory] ? *values[kDirectory] : kDefaultDirectory;
  const std::wstring name = values[kName] ? *values[kName] : kDefaultName;

  if (values[kShow]) {
    for (Option o : kChoiceOptions)
      if (values[o]) return Refuse(L"--show ne va pas avec " + spelled[o]);
    return {Command::Show, {}, directory, name, {}};
  }

  for (Option required : {kEdition, kDriver})
    if (!values[required]) return Refuse(L"Option obligatoire manquante : " + std::wstring(kOptions[required].name));

  Choice choice{};
  const Named<Edition>* edition = Find(kEditionNames, *values[kEdition]);
  if (!edition) return Refuse(L"Version inconnue : " + *values[kEdition] + L" (16 ou 32)");
  choice.edition = edition->value;

  if (const Named<Driver>* other = Find(kOtherDriverNames, *values[kDriver])) {
    choice.driver = other->value;
  } else {
    bool known = false;
    for (Edition e : kEditions) {
      if (!SameWord(*values[kDriver], WithoutMark(RuleFor(e, Driver::First).firstDriverCaption))) continue;
      if (e != choice.edition)
        return Refuse(L"Le gestionnaire " + *values[kDriver] + L" ne va qu'avec --edition " + NameOf(kEditionNames, e));
      known = true;
    }
    if (!known) return Refuse(L"Gestionnaire inconnu : " + *values[kDriver]);
    choice.driver = Driver::First;
  }

  const ColourRule& rule = RuleFor(choice.edition, choice.driver);
  if (values[kColours]) {
    const Named<Colours>* colours = Find(kColourNames, *values[kColours]);
    if (!colours) return Refuse(L"Couleurs inconnues : " + *values[kColours] + L". " + AllowedColours(rule));
    if (!Allowed(rule, colours->value))
      return Refuse(spelled[kColours] + L" " + *values[kColours] + L" ne va pas avec " + spelled[kEdition] + L" " +
                    *values[kEdition] + L" " + spelled[kDriver] + L" " + *values[kDriver] + L". " +
                    AllowedColours(rule));
    choice.colours = colours->value;
  } else if (rule.forces) {
    choice.colours = rule.forced;
  } else {
    // The window starts on 256 but "Défaut" picks 16 millions: neither is the obvious choice.
    return Refuse(L"L'option --colours est obligatoire avec ce choix. " + AllowedColours(rule));
  }
  return {Command::Run, choice, directory, name, {}};
}

std::wstring UsageText() {
  const std::wstring program = kProgram;
  return L"Utilisation : " + program + L" --edition 16|32 --driver zelvane|directdraw|standard|wing\r\n"
         L"                           [--colours 256|32768|16m] [--dir RÉPERTOIRE] [--name NOM]\r\n"
         L"              " + program + L" --show [--dir RÉPERTOIRE] [--name NOM]\r\n"
         L"              " + program + L" --help | --version\r\n"
         L"Écrit dans RÉPERTOIRE\\NOM.ini ce que le bouton Configurer de Tarvelle écrirait pour ce choix,\r\n"
         L"  affiche le message de la fenêtre, puis « Fichier : » et le chemin complet du fichier écrit.\r\n"
         L"  zelvane ne va qu'avec la version 16 bits, directdraw qu'avec la version 32 bits.\r\n"
         L"  --colours (ou --colors) peut être omis quand le gestionnaire impose les couleurs ; il est\r\n"
         L"  obligatoire en 32 bits avec standard, seul choix qui les laisse libres.\r\n"
         L"  NOM se donne sans .ini, extension ajoutée automatiquement. RÉPERTOIRE et NOM ne\r\n"
         L"  peuvent pas être vides. Par défaut : --dir " + kDefaultDirectory + L" --name " + kDefaultName + L"\r\n"
         L"  Dans une commande Windows, un RÉPERTOIRE qui finit par \\ s'écrit avec ce \\ doublé\r\n"
         L"  devant le guillemet : --dir \"C:\\Zelvane\\\\\", ou \"%~dp0\\\" dans un fichier de commandes.\r\n"
         L"--show lit RÉPERTOIRE\\NOM.ini sans rien y changer et dit quelle configuration il contient,\r\n"
         L"  dans les mots de la fenêtre, ou ce qu'il y a trouvé, puis « Fichier : » et le chemin\r\n"
         L"  complet du fichier lu.\r\n"
         L"Chaque ligne affichée se termine par CR LF, comme sous Windows ; dans un shell Unix,\r\n"
         L"  tr -d '\\r' retire les CR.\r\n"
         L"Codes de sortie :\r\n"
         L"  0  le fichier est écrit ; avec --show, il contient l'une des configurations ;\r\n"
         L"  1  le fichier ne peut pas être écrit ou lu (une écriture qui échoue le laisse tel\r\n"
         L"     qu'il était), ou une erreur inattendue est survenue ;\r\n"
         L"  2  la commande est incorrecte, et rien n'est écrit ;\r\n"
         L"  3  avec --show : pas de fichier, pas de section [setup], ou des valeurs qui ne\r\n"
         L"     correspondent à aucune configuration.\r\n";
}

// A refused command says what was wrong in one line, then this one, not the whole usage.
std::wstring SeeHelpText() { return L"Pour en savoir plus : " + std::wstring(kProgram) + L" --help\r\n"; }

std::wstring VersionText() {
  return std::wstring(kProgram) + L" " + TARVELLE_WIDE(TARVELLE_PRODUCT_VERSION) + L"\r\n";
}

}  // namespace tarvelle::cli
