// The console companion: the window's "&Configurer" press, with the choice taken from the
// command line. The rules, the writes and the file editing are the window's own.
#include <windows.h>

#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/Console.h"
#include "config/Paths.h"
#include "win/Configure.h"
#include "win/IniFiles.h"

using namespace tarvelle;

int wmain(int argc, wchar_t* argv[]) {
  // Unattended runs must not stop on a "no disk in drive" box nobody will answer.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);

  const cli::Command command = cli::ParseCommand(std::vector<std::wstring>(argv + 1, argv + argc));
  switch (command.kind) {
    case cli::Command::Help:
      cli::WriteText(out, cli::UsageText());
      return cli::kWritten;
    case cli::Command::Version:
      cli::WriteText(out, cli::VersionText());
      return cli::kWritten;
    case cli::Command::Refused:
      cli::WriteText(err, command.problem + L"\r\n" + cli::UsageText());
      return cli::kBadUsage;
    case cli::Command::Run:
      break;
  }

  const cli::Choice& choice = command.choice;
  win::TIniFile file(paths::ComposeIniPath(choice.directory, choice.name));
  const win::Configured outcome = win::Configure(file, choice.edition, choice.driver, choice.colours);
  if (!outcome.written) {
    cli::WriteText(err, std::wstring(outcome.text) + L"\r\n" + file.FileName() + L"\r\n");
    return cli::kWriteFailed;
  }
  cli::WriteText(out, std::wstring(outcome.text) + L"\r\n");
  return cli::kWritten;
}
