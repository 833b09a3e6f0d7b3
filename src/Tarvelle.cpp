// The entry routine. The program takes nothing from outside: no command line, no settings.
#include <windows.h>

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "config/Failure.h"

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

// The helpers the library's containers call on impossible sizes and positions raise
// std::length_error and its kin, whose message is a reference-counted string: a second whole
// string implementation, about 57 KB, linked for them alone. Nothing in the program catches
// those types; like any unexpected exception they end at Guarded's std::exception handler,
// so tarvelle::Failure with the same message (a format's placeholders left unfilled) shows
// the user the same box. Out of memory still raises std::bad_alloc, which the profile
// accessor catches. Should a newer library call a helper missing here, its own file is linked
// again and the duplicates fail the link.
namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }
void __throw_logic_error(const char* what) { throw tarvelle::Failure(what); }
void __throw_domain_error(const char* what) { throw tarvelle::Failure(what); }
void __throw_invalid_argument(const char* what) { throw tarvelle::Failure(what); }
void __throw_length_error(const char* what) { throw tarvelle::Failure(what); }
void __throw_out_of_range(const char* what) { throw tarvelle::Failure(what); }
void __throw_out_of_range_fmt(const char* format, ...) { throw tarvelle::Failure(format); }
void __throw_runtime_error(const char* what) { throw tarvelle::Failure(what); }
void __throw_range_error(const char* what) { throw tarvelle::Failure(what); }
void __throw_overflow_error(const char* what) { throw tarvelle::Failure(what); }
void __throw_underflow_error(const char* what) { throw tarvelle::Failure(what); }

}  // namespace std
