// What the console companion was asked to do, read from its arguments.
#pragma once
#include <string>
#include <vector>

#include "config/Options.h"

namespace tarvelle::cli {

enum ExitCode { kWritten = 0, kWriteFailed = 1, kBadUsage = 2 };

struct Choice {
  Edition edition;
  Driver driver;
  Colours colours;  // already what the rule table leaves for the driver
  std::wstring directory;
  std::wstring name;
};

struct Command {
  enum Kind { Run, Help, Version, Refused } kind;
  Choice choice;
  std::wstring problem;  // Refused: one French line saying what is wrong
};

// args: the arguments after the program's name, exactly as received.
Command ParseCommand(const std::vector<std::wstring>& args);

std::wstring UsageText();
std::wstring VersionText();

}  // namespace tarvelle::cli
