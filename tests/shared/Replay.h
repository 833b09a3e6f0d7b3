// Random choices a run can replay: where they started is printed, and the environment variable
// named in the line makes another run start there.
#pragma once
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace replay {

// `variable` is plain ASCII, such as "TARVELLE_KILL_START"; `what` names the choices in the line.
inline std::mt19937 Random(const char* variable, const char* what) {
  const std::string name = variable;
  wchar_t text[32] = L"";
  const DWORD length = GetEnvironmentVariableW(std::wstring(name.begin(), name.end()).c_str(), text, 32);
  const unsigned start = length > 0 && length < 32 ? static_cast<unsigned>(_wtoi64(text)) : std::random_device{}();
  std::printf("%s from %s=%u\n", what, variable, start);
  std::fflush(stdout);
  return std::mt19937(start);
}

}  // namespace replay
