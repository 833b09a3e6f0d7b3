// The bytes of a UTF-16LE profile file as Windows' editors save one: the mark, then two bytes
// per unit, low byte first.
#pragma once
#include <string>
#include <string_view>

inline std::string Utf16File(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t u : text) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}
