// Runs the real Tarvelle-cli.exe, found beside the test program, as a child process.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "../shared/Text.h"
#include "sys/Handles.h"

namespace cli_testing {

using Args = std::vector<std::wstring>;
inline Args operator+(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What the companion prints on stderr, after its message and the file, when a step failed: the
// step in its words, and the system's error with what the system says of it.
std::string CauseLine(const wchar_t* step, DWORD error);

struct Outcome {
  DWORD exitCode;
  std::string out;  // the bytes as they arrived
  std::string err;
};

// Standard output and error go to pipes, or both to `console` when one is given.
Outcome RunCli(const std::vector<std::wstring>& args, HANDLE console = nullptr);

// Runs it as its debugger, and makes the first allocation it asks for after its first call of
// its own (SetErrorMode) return nothing, as when memory has run out; the later ones succeed.
// `memoryRanOut` says whether that was done: false when the child never got there, or its DLLs
// are not where this process has them.
Outcome RunCliOutOfMemory(const std::vector<std::wstring>& args, bool& memoryRanOut);

using test_text::Utf8;

class Captured;

// The companion, or where TARVELLE_CLI names another build of it beside the tests (the one
// that plays Windows XP), that one; and the other program the tests play beside it
// (tests/cli/saver).
inline constexpr wchar_t kCli[] = L"Tarvelle-cli.exe";
inline constexpr wchar_t kSaver[] = L"profile-saver.exe";

// A child left to run while the test goes on: presses at the same moment, kills at any moment.
// Its output goes nowhere; it is killed on the way out if it still runs.
class Started {
 public:
  explicit Started(const std::vector<std::wstring>& args, const wchar_t* program = kCli);
  ~Started();
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  // Its exit code once it has ended; 99 and a test failure when it did not end in time.
  DWORD Wait();
  bool Running() const;
  void Kill();

 private:
  tarvelle::sys::UniqueFile nowhere_;  // where its output goes
  std::unique_ptr<Captured> child_;
};

}  // namespace cli_testing
