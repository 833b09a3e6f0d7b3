/*
 * Makes an exception from a format and its cause; without a %s the argument is dropped.
 */
#include "sys/Exception.h"

namespace tarvelle::sys {

Exception FormatException(const wchar_t* format, const std::wstring& argument, Cause cause) {
  std::wstring text(format);
  const auto at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, argument);
  return Exception(std::move(text), std::move(cause));
}

}  // namespace tarvelle::sys
