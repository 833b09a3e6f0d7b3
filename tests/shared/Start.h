// Starting a program under test. Under load, Wine now and then fails a CreateProcessW with
// ERROR_INTERNAL_ERROR: the new process ended inside Wine's own start-up, before any of the
// program ran, with no exit code of its own. Such a start is made again, a few times, and said
// on stderr; any other refusal, and a third such failure, is the caller's to report.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

#include "Text.h"

namespace test_start {

template <class Create>
bool Started(Create&& create, const std::string& what) {
  constexpr int kTries = 3;
  for (int attempt = 1;; ++attempt) {
    if (create()) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == kTries) {
      SetLastError(error);
      return false;
    }
    std::fprintf(stderr, "%s: %s before the program ran; starting it again\n", what.c_str(),
                 test_text::SystemError(error).c_str());
    Sleep(100);
  }
}

}  // namespace test_start
