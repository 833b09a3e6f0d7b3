// The entry routine. The program takes nothing from outside: no command line, no settings.
#include <windows.h>

#include <cxxabi.h>

#include <cstdlib>
#include <exception>

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  win::TApplication application;
  win::Guarded([&] {
    application.Initialize();
    application.SetTitle(L"Tarvelle 1.1");
    application.CreateForm(FormPrincipal);
    application.CreateForm(FormAide);
    application.CreateForm(FormAbout);
    application.Run();
  });
  return 0;
}

// The C++ run-time's terminate handler names the exception's type on stderr, and links the
// demangler and the C library's whole printf for that alone: some 77 KB of the 32-bit
// executable. This one says the same without the type's name, then aborts as the library's
// does. It is defined here so that only the windowed program replaces the library's: the
// tests and the console companion keep theirs.
namespace __gnu_cxx {

void __verbose_terminate_handler() {
  static bool terminating = false;
  const char* text = "terminate called recursively\n";
  const char* what = nullptr;
  if (!terminating) {
    terminating = true;
    text = "terminate called without an active exception\n";
    if (abi::__cxa_current_exception_type()) {
      text = "terminate called after throwing an exception\n";
      try {
        throw;
      } catch (const std::exception& error) {
        what = error.what();
      } catch (...) {
      }
    }
  }
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (err && err != INVALID_HANDLE_VALUE) {
    WriteFile(err, text, lstrlenA(text), &written, nullptr);
    if (what) {
      WriteFile(err, "  what():  ", 11, &written, nullptr);
      WriteFile(err, what, lstrlenA(what), &written, nullptr);
      WriteFile(err, "\n", 1, &written, nullptr);
    }
  }
  std::abort();
}

}  // namespace __gnu_cxx
