// The platform's exception family: what the writers catch. Anything else passes to the
// application's last-chance handler.
#pragma once
#include <exception>
#include <string>

namespace tarvelle::sys {

// Which step failed, in the user's words, and the system's error code it met there.
struct Cause {
  std::wstring step;
  unsigned long error = 0;
};

class Exception : public std::exception {
 public:
  explicit Exception(std::wstring message, Cause cause = {})
      : message_(std::move(message)), cause_(std::move(cause)) {}
  // The fixed text a window shows.
  const std::wstring& Message() const noexcept { return message_; }
  // Empty where nothing more is known.
  const Cause& Why() const noexcept { return cause_; }
  const char* what() const noexcept override { return "tarvelle::sys::Exception"; }
 private:
  std::wstring message_;
  Cause cause_;
};

// Exception whose message is a format with one %s replaced.
Exception FormatException(const wchar_t* format, const std::wstring& argument, Cause cause = {});

}  // namespace tarvelle::sys
