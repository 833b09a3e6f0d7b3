// Runs the real Tarvelle-cli.exe, found beside the test program, as a child process.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace cli_testing {

struct Outcome {
  DWORD exitCode;
  std::string out;  // the bytes as they arrived
  std::string err;
};

// Standard output and error go to pipes, or both to `console` when one is given.
Outcome RunCli(const std::vector<std::wstring>& args, HANDLE console = nullptr);

std::string Utf8(const std::wstring& text);

}  // namespace cli_testing
