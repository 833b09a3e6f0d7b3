/*
 * Fills a format's first %s with the argument, whose own percent signs stay plain text.
 */
#include "profile/SysUtils.h"

namespace win {

Exception FormatException(const wchar_t* format, const std::wstring& argument) {
  std::wstring text(format);
  const auto at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, argument);
  return Exception(std::move(text));
}

}  // namespace win
