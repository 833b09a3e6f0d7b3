// What the console companion was asked to do, read from its arguments.
#pragma once
#include <string>
#include <vector>

#include "config/Options.h"

namespace tarvelle::cli {

// 0 also when --show names the configuration; 3 only for --show. An unexpected failure ends
// with 1, as a file that can't be written does: neither leaves the configuration asked for.
enum ExitCode { kDone = 0, kFileFailed = 1, kUnexpectedFailure = 1, kBadUsage = 2, kNoConfiguration = 3 };

struct Choice {
  Edition edition;
  Driver driver;
  Colours colours;  // already what the rule table leaves for the driver
};

struct Command {
  enum Kind { Run, Show, Help, Version, Refused } kind;
  Choice choice;  // Run only
  std::wstring directory;
  std::wstring name;
  std::wstring problem;  // Refused: one French line saying what is wrong
};

// args: the arguments after the program's name, exactly as received.
Command ParseCommand(const std::vector<std::wstring>& args);

std::wstring UsageText();
std::wstring SeeHelpText();
std::wstring VersionText();

}  // namespace tarvelle::cli
