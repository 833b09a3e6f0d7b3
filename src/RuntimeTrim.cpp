// Smaller stand-ins for parts of the C++ run-time, linked into Tarvelle.exe alone: the tests
// and the console companion keep the library's own.
#include <windows.h>

#include <cxxabi.h>

#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

#include "config/Failure.h"

// The C++ run-time's terminate handler names the exception's type on stderr, and links the
// demangler and the C library's whole printf for that alone: some 77 KB of the 32-bit
// executable. This one says the same without the type's name, then aborts as the library's
// does.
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

namespace {

// The text of a formatted message. The library's formats use %s, %zu and %lu (and %u, %%);
// anything else is copied as written, and the text is cut short at the buffer's end.
class Message {
 public:
  const char* Fill(const char* format, va_list args) {
    used_ = 0;
    for (const char* p = format; *p; ++p) {
      if (*p != '%') {
        Put(*p);
      } else if (p[1] == 's') {
        const char* s = va_arg(args, const char*);
        Put(s ? s : "(null)");
        p += 1;
      } else if (p[1] == 'u') {
        PutNumber(va_arg(args, unsigned));
        p += 1;
      } else if (p[1] == 'l' && p[2] == 'u') {
        PutNumber(va_arg(args, unsigned long));
        p += 2;
      } else if (p[1] == 'z' && p[2] == 'u') {
        PutNumber(va_arg(args, std::size_t));
        p += 2;
      } else if (p[1] == '%') {
        Put('%');
        p += 1;
      } else {
        Put('%');
      }
    }
    text_[used_] = '\0';
    return text_;
  }

 private:
  void Put(char c) {
    if (used_ + 1 < sizeof text_) text_[used_++] = c;
  }
  void Put(const char* s) {
    while (*s) Put(*s++);
  }
  // An unsigned long is no wider than a size_t on Windows; a 64-bit division would link
  // libgcc's helper into the 32-bit executable.
  void PutNumber(std::size_t n) {
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n);
    while (count) Put(digits[--count]);
  }

  char text_[256];
  std::size_t used_;
};

// Failure keeps a pointer, not a copy, so the text lives here; the handler that catches it
// is done with one before the next can be raised.
Message outOfRange;

}  // namespace

// The helpers the library's containers call on impossible sizes and positions raise
// std::length_error and its kin, whose message is a reference-counted string: a second whole
// string implementation, the same code that tarvelle::Failure keeps out of the program's own
// throws, and either alone links all of it: without these stand-ins the 32-bit executable grows
// by 54 272 bytes, without them and Failure by 54 784. Nothing in the program catches
// those types; like any unexpected exception they end at Guarded's std::exception handler,
// so tarvelle::Failure with the same message shows the user the same box. Out of memory
// still raises std::bad_alloc, which the profile accessor catches. Should a newer library call
// a helper missing here, its own file is linked again and the duplicates fail the link.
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
void __throw_out_of_range_fmt(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = outOfRange.Fill(format, args);
  va_end(args);
  throw tarvelle::Failure(text);
}
void __throw_runtime_error(const char* what) { throw tarvelle::Failure(what); }
void __throw_range_error(const char* what) { throw tarvelle::Failure(what); }
void __throw_overflow_error(const char* what) { throw tarvelle::Failure(what); }
void __throw_underflow_error(const char* what) { throw tarvelle::Failure(what); }

}  // namespace std
