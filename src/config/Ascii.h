// ASCII letters in one case, as the profile reader, the file system and the companion's
// options compare names: other characters, accented letters among them, stay as they are.
#pragma once

namespace tarvelle {

template <class Char>
constexpr Char FoldAscii(Char c) {
  return (c >= Char('a') && c <= Char('z')) ? static_cast<Char>(c - ('a' - 'A')) : c;
}

}  // namespace tarvelle
