// The console companion: the window's "&Configurer" press with the choice taken from the command
// line, and the reading back of what a file holds. The rules, the writes and the file handling
// are the window's own.
#include <windows.h>

#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/Console.h"
#include "config/Paths.h"
#include "config/Writes.h"
#include "profile/Configure.h"
#include "profile/IniFiles.h"
#include "sys/Exception.h"

using namespace tarvelle;

namespace {

const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);

// The name the command gave, made absolute as the system makes it before opening: the name a
// script passes on to the product, the same whether the file was written, read or not found.
// Where a link leads stays the system's business, as it is the product's when it reads there.
std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length == 0) return path;
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);  // the size it needs, its terminator counted
  }
}

// Said last whenever the file was written or read, whatever was found: one line a script can take.
std::wstring FileLine(const profile::TIniFile& file) { return L"Fichier : " + FullPath(file.FileName()) + L"\r\n"; }

// What the system says of an error, on one line.
std::wstring SystemText(unsigned long error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring said = length && text ? std::wstring(text, length) : std::wstring();
  LocalFree(text);
  for (wchar_t& c : said)
    if (c == L'\r' || c == L'\n') c = L' ';
  while (!said.empty() && said.back() == L' ') said.pop_back();
  return said;
}

// After the window's message and the file, the step that failed and the system's error, for
// whoever has to find out why: "Étape : remplacement du fichier ; erreur système 32 : ...".
int FileFailed(const profile::TIniFile& file, const sys::Cause& why) {
  std::wstring text = std::wstring(kWriteFailedMessage) + L"\r\n" + file.FileName() + L"\r\n";
  if (why.error) {
    const std::wstring said = SystemText(why.error);
    if (!why.step.empty()) text += L"Étape : " + why.step + L" ; ";
    text += L"erreur système " + std::to_wstring(why.error) + (said.empty() ? L"" : L" : " + said) + L"\r\n";
  }
  cli::WriteText(err, text);
  return cli::kFileFailed;
}

int Write(const cli::Choice& choice, profile::TIniFile& file) {
  const profile::Configured outcome = profile::Configure(file, choice.edition, choice.driver, choice.colours);
  if (!outcome.written) return FileFailed(file, outcome.why);
  cli::WriteText(out, std::wstring(outcome.text) + L"\r\n" + FileLine(file));
  return cli::kDone;
}

int Show(const profile::TIniFile& file) {
  const std::vector<std::wstring> keys(std::begin(kConfigurationKeys), std::end(kConfigurationKeys));
  profile::TIniFile::Reading reading;
  try {
    reading = file.ReadStrings(kSection, keys);
  } catch (const sys::Exception& e) {
    return FileFailed(file, e.Why());
  }
  const std::wstring section = L"[" + std::wstring(kSection) + L"]";
  if (!reading.fileFound) {
    cli::WriteText(out, L"Le fichier n'existe pas.\r\n" + FileLine(file));
    return cli::kNoConfiguration;
  }
  if (!reading.sectionFound) {
    cli::WriteText(out, L"Le fichier n'a pas de section " + section + L".\r\n" + FileLine(file));
    return cli::kNoConfiguration;
  }
  const std::optional<std::wstring> values[3] = {reading.values[0], reading.values[1], reading.values[2]};
  if (const Configuration* configuration = ConfigurationWithValues(values)) {
    cli::WriteText(out, std::wstring(configuration->message) + L"\r\n" + FileLine(file));
    return cli::kDone;
  }
  std::wstring found;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (k) found += L", ";
    found += values[k] ? keys[k] + L"=" + *values[k] : keys[k] + L" absente";
  }
  cli::WriteText(out, L"Valeurs de " + section + L" : " + found + L".\r\n" +
                          L"Elles ne correspondent à aucune configuration.\r\n" + FileLine(file));
  return cli::kNoConfiguration;
}

int Run(int argc, wchar_t* argv[]) {
  // Unattended runs must not stop on a "no disk in drive" box nobody will answer.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

  const cli::Command command = cli::ParseCommand(std::vector<std::wstring>(argv + 1, argv + argc));
  profile::TIniFile file(paths::ComposeIniPath(command.directory, command.name));
  switch (command.kind) {
    case cli::Command::Help:
      cli::WriteText(out, cli::UsageText());
      return cli::kDone;
    case cli::Command::Version:
      cli::WriteText(out, cli::VersionText());
      return cli::kDone;
    case cli::Command::Refused:
      cli::WriteText(err, command.problem + L"\r\n" + cli::SeeHelpText());
      return cli::kBadUsage;
    case cli::Command::Run:
      return Write(command.choice, file);
    case cli::Command::Show:
      return Show(file);
  }
  return cli::kBadUsage;
}

}  // namespace

// The companion's own boundary: whatever escapes what it was asked to do (memory running out, a
// fault of its own) ends it here with a line on stderr and 1, never with the run-time's abort,
// whose 3 would read as "no configuration".
int wmain(int argc, wchar_t* argv[]) {
  try {
    return Run(argc, argv);
  } catch (...) {
    cli::WriteText(err, L"Tarvelle-cli : erreur inattendue, la commande n'a pas abouti.\r\n");
    return cli::kUnexpectedFailure;
  }
}
