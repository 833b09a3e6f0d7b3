// The platform's exception family: what the writers catch. Anything else passes to the
// application's last-chance handler.
#pragma once
#include <exception>
#include <string>

namespace tarvelle::sys {

class Exception : public std::exception {
 public:
  explicit Exception(std::wstring message) : message_(std::move(message)) {}
  const std::wstring& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return "tarvelle::sys::Exception"; }
 private:
  std::wstring message_;
};

// Exception whose message is a format with one %s replaced.
Exception FormatException(const wchar_t* format, const std::wstring& argument);

}  // namespace tarvelle::sys
