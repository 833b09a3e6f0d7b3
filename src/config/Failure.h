// A fault of the program itself, such as a table or layout out of step with the code that reads
// it, or a window Windows would not create. The standard logic_error and runtime_error keep
// their message in a reference-counted string, a second string implementation of the library's:
// throwing them here would link it into the 32-bit executable, 53 760 bytes more. The stand-ins
// in RuntimeTrim.cpp keep the library's own throws of that family from linking the same code.
#pragma once
#include <exception>

namespace tarvelle {

class Failure : public std::exception {
 public:
  explicit Failure(const char* what) noexcept : what_(what) {}
  const char* what() const noexcept override { return what_; }

 private:
  const char* what_;
};

}  // namespace tarvelle
